// The File Manager's whole drawing: its area with the two pane frames and the swap button
// between them, and the one modal layer above it.
#pragma once

#include <optional>
#include <utility>

#include "vessmer-file-manager/src/views/blocks.hpp"

namespace view {

// Whether the File Manager draws its own menu bar: only in its own window, while shown.
[[nodiscard]] bool menu_bar_shown(const app::FileManager& fm);
// The dialog the state opens, by priority: the close-while-busy dialog, then the dialogs of
// the picker, the mutation and the overlay; none while none is open or its view is not built.
[[nodiscard]] std::optional<Element> dialog_layer(const app::FileManager& fm);

struct Root {
  Element base;
  std::optional<Element> overlay;
};
Root root(const app::FileManager& fm);

}  // namespace view

namespace app {
// What the host draws at every view pass: the root view.
[[nodiscard]] inline view::Root view(const FileManager& fm) {
  return view::root(fm);
}
}  // namespace app

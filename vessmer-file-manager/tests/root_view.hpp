// The File Manager's window as its view tests draw it: the root view's base, with its overlay,
// when there is one, stacked above.
#pragma once

#include <utility>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/views/root.hpp"

namespace root_view {

inline toolkit::Element<app::FileManagerMessage> drawn(const app::FileManager& fm) {
  toolkit::testing::ensure_gui();
  view::Root r = view::root(fm);
  auto layers = toolkit::stack<app::FileManagerMessage>().push(std::move(r.base));
  if (r.overlay) layers = std::move(layers).push(std::move(*r.overlay));
  return layers;
}

}  // namespace root_view

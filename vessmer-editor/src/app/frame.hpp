// The pieces of the update frame that tests and the dispatcher reach directly.
#pragma once

#include <optional>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

struct FrameNote {
  std::optional<std::size_t> strip_position;
  std::size_t tab_count = 0;
  std::size_t active_index = 0;
  std::optional<TabId> active_id;
};

FrameNote note_frame(const EditorApp& app);
// Whether the strip must reveal the active tab after the message: not when only other tabs
// closed around it.
bool strip_must_reveal(const FrameNote& before, const EditorApp& app);
void prune_pending_for_closed_panes(EditorApp& app);
void queue_explorer_listings(EditorApp& app);
void refresh_tree_folds(EditorApp& app);

}  // namespace editor_app

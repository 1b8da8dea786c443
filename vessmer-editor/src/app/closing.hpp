// Closing panes and tabs: a close request first decides whether the close may happen now,
// becomes closing the window, goes to the host, or must ask about unsaved work; closing then
// changes the tab list and pane trees and lets go of documents nothing shows any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The entry point of every close command.
Task request_close(EditorApp& app, CloseTarget target);
// Closes without asking.
Task close_pane(EditorApp& app, CloseTarget target);
// Removes the tab at `index`; the last tab closes a standalone window and leaves an embedded
// one a "Start Page" tab. The caller releases the tab's documents.
Task close_tab(EditorApp& app, std::size_t index);

// The documents only the target's panes show, in the order first met, each once.
std::vector<DocumentId> orphaned_documents(const EditorApp& app, const CloseTarget& target);

// Kind 1: a group id of the group list; any other kind: a tab id of the tab list.
bool tab_or_group_exists(const EditorApp& app, std::uint8_t kind, std::uint64_t id);
// The document of that tab's focused pane; nothing for no such tab or no document leaf.
std::optional<DocumentId> focused_document_of_tab(const EditorApp& app, TabId tab);
bool tree_has_pane(const PaneTree& tree, PaneId pane);
// The colour slot of a group (kind 1) or a tab, when one is set.
std::optional<unsigned> colour_slot_of(const EditorApp& app, std::uint8_t kind, std::uint64_t id);

}  // namespace editor_app

// The sidebar's messages: the workspace chooser and rename field, the root toolbar, the
// Explorer tree and the bookmark list. Creating, switching and renaming workspaces and changing
// their roots are the host's: the editor only posts requests for them.
#pragma once

#include <string_view>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The sidebar's text field for the workspace's new name.
inline constexpr const char* kWorkspaceRenameField = "editor-workspace-rename";

// True, after telling the user, while a save is still being written.
bool refuse_while_saving(EditorApp& app, std::string_view verb);
// Opens the selected bookmark's file as a nailed tab, or reveals its folder in the tree.
void open_selected_bookmark(EditorApp& app);
// Pins the selected tree row's item, or unpins it when it has a bookmark.
void pin_selected_row(EditorApp& app);
// Removes the selected bookmark.
void unpin_selected_bookmark(EditorApp& app);

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::ExplorerPoll& x);
Task handle(EditorApp& app, message::SwitchWorkspace& x);
Task handle(EditorApp& app, message::NewWorkspace& x);
Task handle(EditorApp& app, message::BeginWorkspaceRename& x);
Task handle(EditorApp& app, message::WorkspaceRenameInput& x);
Task handle(EditorApp& app, message::CommitWorkspaceRename& x);
Task handle(EditorApp& app, message::PickRootFolder& x);
Task handle(EditorApp& app, message::RootFolderPicked& x);
Task handle(EditorApp& app, message::DetachRoot& x);
Task handle(EditorApp& app, message::MoveRoot& x);
Task handle(EditorApp& app, message::ExplorerPreview& x);
Task handle(EditorApp& app, message::ExplorerOpen& x);
Task handle(EditorApp& app, message::ExplorerMoveSelection& x);
Task handle(EditorApp& app, message::ExplorerPage& x);
Task handle(EditorApp& app, message::ExplorerExpandSelected& x);
Task handle(EditorApp& app, message::ExplorerCollapseSelected& x);
Task handle(EditorApp& app, message::ExplorerOpenSelected& x);
Task handle(EditorApp& app, message::RefreshExplorer& x);
Task handle(EditorApp& app, message::ExplorerToggleFolder& x);
Task handle(EditorApp& app, message::RevealActiveFile& x);
Task handle(EditorApp& app, message::ExplorerScrolled& x);
Task handle(EditorApp& app, message::StopListing& x);
Task handle(EditorApp& app, message::BookmarkSelect& x);
Task handle(EditorApp& app, message::BookmarkOpen& x);
Task handle(EditorApp& app, message::ToggleBookmark& x);
Task handle(EditorApp& app, message::BookmarkRemove& x);
Task handle(EditorApp& app, message::BookmarkMove& x);

}  // namespace editor_app::arms

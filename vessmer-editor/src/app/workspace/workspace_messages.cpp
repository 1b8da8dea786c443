/*
 * Carries out the messages of the workspace sidebar: choosing and renaming workspaces, managing
 * roots, walking the tree and keeping bookmarks. Creating, renaming and root changes are only
 * posted as a host request in the app, while tree and bookmark messages act on the bound workspace
 * through the explorer functions. Switching and creating first pass the guards for running saves
 * and unsaved work. Adding or removing a bookmark is followed by `fit_explorer_rows`, so that the
 * rows are fitted to the changed list.
 */
#include "vessmer-editor/src/app/workspace/workspace_messages.hpp"

#include <algorithm>
#include <string>

#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/explorer/reveal.hpp"
#include "zqm-core/src/unicode.hpp"

namespace editor_app {
namespace {

namespace m = message;

constexpr std::uint8_t kSectionBookmarks = 0;
constexpr std::uint32_t kNoticePlain = 0;
constexpr std::uint32_t kNoticeAttention = 1;

// The arms that change nothing while no workspace is bound.
template <class Act>
Task with_workspace(EditorApp& app, Act act) {
  if (app.workspace) act(*app.workspace);
  return Task::none();
}

// The save and unsaved-work guards in front of a workspace change; `ask` is the question the
// window raises for unsaved work and `post` the request once nothing stands in the way.
template <class Ask, class Post>
void guarded_workspace_change(EditorApp& app, std::string_view verb, Ask ask, Post post) {
  // Running saves are checked before unsaved work, so while one is in flight the change is refused
  // outright and no question is raised.
  if (refuse_while_saving(app, verb)) return;
  if (has_unsaved_changes(app)) {
    // The question takes the place of the request: `post` does not run on this path.
    app.pending_close = ask();
    return;
  }
  post();
}

void select_bookmark_row(Workspace& ws, std::uint64_t row, EditorApp& app) {
  const std::size_t count = ws.bookmarks.entries.size();
  // A row past the end selects the last bookmark: with 3 entries, row 7 gives 2. The empty list is
  // handled apart because count - 1 would wrap, and the minimum is taken in 64 bits so that a
  // large row is not cut short first.
  ws.selected_bookmark = count == 0 ? 0
                                    : static_cast<std::size_t>(std::min<std::uint64_t>(
                                          row, static_cast<std::uint64_t>(count - 1)));
  app.sidebar_section = kSectionBookmarks;
}

// Trims the white space Unicode knows around a name.
std::string trimmed(std::string_view text) {
  return std::string(zqm::unicode::trim(text));
}

}  // namespace

// True tells the caller to give up, with the reason already on the status line. The verb is placed
// inside the sentence, so "switching" reads as "try switching again".
bool refuse_while_saving(EditorApp& app, std::string_view verb) {
  if (app.pending_saves.empty()) return false;
  app.status = StatusLine{
      "A save is still running \u2014 try " + std::string(verb) + " again once it has finished",
      kToneAttention};
  return true;
}

void open_selected_bookmark(EditorApp& app) {
  if (!app.workspace) return;
  Workspace& ws = *app.workspace;
  // An empty list still has selection 0, so the index is checked before use.
  if (ws.selected_bookmark >= ws.bookmarks.entries.size()) return;
  // A copy, so the kind and id stay valid whatever the calls below do to the list.
  const bookmarks::Bookmark bookmark = ws.bookmarks.entries[ws.selected_bookmark];
  const auto path = explorer::resolve_bookmark(ws, bookmark.id);
  // Told on the status line: the Explorer's notice is the tree's own.
  if (!path) {
    app.status = StatusLine{"That bookmark's root is unavailable", kToneAttention};
    return;
  }
  if (bookmark.kind == bookmarks::BookmarkKind::Folder) {
    // A folder bookmark is only shown in the tree; nothing is opened for it.
    if (!explorer::reveal_path(ws, *path)) {
      app.status = StatusLine{"That folder is no longer in this workspace", kToneAttention};
    }
    return;
  }
  // The workspace is looked up again after this call instead of through `ws`, so the reveal does
  // not depend on the open leaving it bound.
  open_file(app, *path);
  // The tree shows where the file lies; a file outside the roots is opened all the same.
  if (app.workspace) (void)explorer::reveal_path(*app.workspace, *path);
}

void pin_selected_row(EditorApp& app) {
  if (!app.workspace) return;
  Workspace& ws = *app.workspace;
  if (ws.tree.selected >= ws.tree.rows.size()) return;
  const tree_list::TreeRow& row = ws.tree.rows[ws.tree.selected];
  const auto path = explorer::item_path(*ws.shared, row);
  if (!path) return;
  // Works as a toggle: a path that already has a bookmark loses it, and any other gets one of the
  // row's kind.
  if (const auto pinned = explorer::bookmark_for_path(ws, *path)) {
    explorer::remove_bookmark(ws, *pinned);
  } else {
    explorer::add_bookmark(
        ws, *path, row.is_folder ? bookmarks::BookmarkKind::Folder : bookmarks::BookmarkKind::File);
  }
  fit_explorer_rows(app);
}

void unpin_selected_bookmark(EditorApp& app) {
  if (!app.workspace) return;
  Workspace& ws = *app.workspace;
  if (ws.selected_bookmark >= ws.bookmarks.entries.size()) return;
  explorer::remove_bookmark(ws, ws.bookmarks.entries[ws.selected_bookmark].id);
  fit_explorer_rows(app);
}

}  // namespace editor_app

namespace editor_app::arms {

// --- choosing and renaming workspaces ------------------------------------------------------

Task handle(EditorApp& app, message::ExplorerPoll&) {
  return with_workspace(app, [](Workspace& ws) { (void)explorer::tick(ws); });
}

Task handle(EditorApp& app, message::SwitchWorkspace& x) {
  // Choosing the workspace already bound ends here, ahead of the guards, so it brings up neither a
  // refusal nor a question.
  if (app.workspace && app.workspace->id == x.workspace) return Task::none();
  const std::uint64_t id = x.workspace;
  guarded_workspace_change(
      app, "switching", [id] { return PendingQuestion{pending_question::Switch{id}}; },
      [&app, id] { request_workspace_switch(app, id); });
  return Task::none();
}

Task handle(EditorApp& app, message::NewWorkspace&) {
  guarded_workspace_change(
      app, "creating a workspace", [] { return PendingQuestion{pending_question::Create{}}; },
      [&app] { app.host_request = host_request::NewWorkspace{}; });
  return Task::none();
}

Task handle(EditorApp& app, message::BeginWorkspaceRename&) {
  if (!app.workspace) {
    // With nothing to rename, a draft left from before is dropped too.
    app.workspace_rename.reset();
    return Task::none();
  }
  app.workspace_rename = app.workspace->name;
  // Selecting the whole name lets the first typed character replace it.
  return toolkit::task::focus<EditorMessage>(kWorkspaceRenameField)
      .and_also(toolkit::task::select_all<EditorMessage>(kWorkspaceRenameField));
}

Task handle(EditorApp& app, message::WorkspaceRenameInput& x) {
  app.workspace_rename = std::move(x.text);
  return Task::none();
}

Task handle(EditorApp& app, message::CommitWorkspaceRename&) {
  if (!app.workspace_rename) return Task::none();
  const std::string name = trimmed(*app.workspace_rename);
  // `name` is a string of its own, so the draft can go before it is used. The draft goes for a
  // blank name as well: "  notes " posts "notes", while three spaces end the rename and post
  // nothing.
  app.workspace_rename.reset();
  if (!name.empty()) app.host_request = host_request::RenameWorkspace{name};
  return Task::none();
}

// --- roots ----------------------------------------------------------------------------------

Task handle(EditorApp&, message::PickRootFolder&) {
  return toolkit::task::pick_folder("Attach a folder")
      .map([](std::optional<std::filesystem::path> folder) {
        // An empty result is passed on as it is; the `RootFolderPicked` arm then posts no request.
        return EditorMessage{m::RootFolderPicked{std::move(folder)}};
      });
}

Task handle(EditorApp& app, message::RootFolderPicked& x) {
  if (x.path) app.host_request = host_request::AttachRoot{std::move(*x.path)};
  return Task::none();
}

Task handle(EditorApp& app, message::DetachRoot& x) {
  app.host_request = host_request::DetachRoot{x.root};
  return Task::none();
}

Task handle(EditorApp& app, message::MoveRoot& x) {
  // The step is handed over as received, without the clamping that `BookmarkMove` does.
  app.host_request = host_request::MoveRoot{x.root, x.step};
  return Task::none();
}

// --- the tree -------------------------------------------------------------------------------

Task handle(EditorApp& app, message::ExplorerPreview& x) {
  // The sidebar takes the focus even when no workspace is bound or the key yields no file.
  app.sidebar_focused = true;
  if (!app.workspace) return Task::none();
  if (const auto file = explorer::select_key(*app.workspace, x.key)) open_file_preview(app, *file);
  return Task::none();
}

Task handle(EditorApp& app, message::ExplorerOpen& x) {
  if (!app.workspace) return Task::none();
  Workspace& ws = *app.workspace;
  // The press before the double-click already toggled a folder; only a file opens here.
  if (!tree_list::select_path(ws.tree, x.key)) return Task::none();
  explorer::scroll_to_selection(ws);
  ws.touched = true;
  // There is no bounds check because `select_path` has just succeeded, which is what makes the
  // selected index usable.
  const tree_list::TreeRow& row = ws.tree.rows[ws.tree.selected];
  if (row.is_folder) return Task::none();
  if (const auto file = explorer::item_path(*ws.shared, row)) open_file(app, *file);
  return Task::none();
}

Task handle(EditorApp& app, message::ExplorerMoveSelection& x) {
  return with_workspace(app, [step = x.step](Workspace& ws) {
    // Only the sign of the step counts: -3 makes one move up, and 0 goes down like any positive
    // step.
    step < 0 ? explorer::select_previous(ws) : explorer::select_next(ws);
  });
}

Task handle(EditorApp& app, message::ExplorerPage& x) {
  return with_workspace(app, [step = x.step](Workspace& ws) {
    // Reads the step as the single move does: one page at a time, with zero counting as down.
    step < 0 ? explorer::page_up(ws) : explorer::page_down(ws);
  });
}

Task handle(EditorApp& app, message::ExplorerExpandSelected&) {
  return with_workspace(app, [](Workspace& ws) { explorer::expand_selected(ws); });
}

Task handle(EditorApp& app, message::ExplorerCollapseSelected&) {
  return with_workspace(app, [](Workspace& ws) { explorer::collapse_or_parent(ws); });
}

Task handle(EditorApp& app, message::ExplorerOpenSelected&) {
  if (!app.workspace) return Task::none();
  if (const auto file = explorer::activate_selected(*app.workspace)) open_file(app, *file);
  return Task::none();
}

Task handle(EditorApp& app, message::RefreshExplorer&) {
  // Whether or not a workspace is bound: a helper that kept failing is given another chance.
  app.forget_read_failure = true;
  return with_workspace(app, [](Workspace& ws) { explorer::refresh(ws); });
}

Task handle(EditorApp& app, message::ExplorerToggleFolder& x) {
  return with_workspace(app, [&x](Workspace& ws) {
    // The message names a path while rows are found by tree key, so the path is translated first.
    const std::string key = explorer::tree_key(*ws.shared, explorer::Path(x.path));
    const auto& rows = ws.tree.rows;
    const bool folder_row = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
      return row.path == key && row.is_folder;
    });
    // A file's key, or one that has no row, stops here, so this message never changes the
    // selection for anything but a folder in the tree.
    if (!folder_row) return;
    (void)explorer::select_key(ws, key);
  });
}

Task handle(EditorApp& app, message::RevealActiveFile&) {
  const auto path = focused_document_path(app);
  if (!path || !app.workspace) return Task::none();
  if (!explorer::reveal_path(*app.workspace, *path)) {
    // Told in the Explorer's own notice, since the message concerns the tree, unlike the status
    // line used for bookmarks.
    explorer::set_notice(*app.workspace, "The active file is outside this workspace", kNoticePlain);
  }
  return Task::none();
}

Task handle(EditorApp& app, message::ExplorerScrolled& x) {
  return with_workspace(app, [rows = x.rows](Workspace& ws) {
    explorer::scroll_by(ws, rows);
    ws.touched = true;
  });
}

Task handle(EditorApp& app, message::StopListing& x) {
  return with_workspace(app, [&x](Workspace& ws) { explorer::stop_listing(ws, x.folder); });
}

// --- bookmarks ------------------------------------------------------------------------------

Task handle(EditorApp& app, message::BookmarkSelect& x) {
  app.sidebar_focused = true;
  return with_workspace(app, [&](Workspace& ws) { select_bookmark_row(ws, x.row, app); });
}

Task handle(EditorApp& app, message::BookmarkOpen& x) {
  if (!app.workspace) return Task::none();
  // Must come first: `open_selected_bookmark` takes no row and reads the selection set here. A row
  // past the end therefore opens the last bookmark.
  select_bookmark_row(*app.workspace, x.row, app);
  open_selected_bookmark(app);
  return Task::none();
}

Task handle(EditorApp& app, message::ToggleBookmark&) {
  const auto path = focused_document_path(app);
  if (!path || !app.workspace) return Task::none();
  Workspace& ws = *app.workspace;
  // The same toggle as `pin_selected_row`, but for the focused document, so a new bookmark is
  // always of the File kind.
  if (const auto pinned = explorer::bookmark_for_path(ws, *path)) {
    explorer::remove_bookmark(ws, *pinned);
  } else {
    explorer::add_bookmark(ws, *path, bookmarks::BookmarkKind::File);
  }
  fit_explorer_rows(app);
  return Task::none();
}

Task handle(EditorApp& app, message::BookmarkRemove& x) {
  if (!app.workspace) return Task::none();
  explorer::remove_bookmark(*app.workspace, x.bookmark);
  fit_explorer_rows(app);
  return Task::none();
}

Task handle(EditorApp& app, message::BookmarkMove& x) {
  return with_workspace(app, [&x](Workspace& ws) {
    const auto& entries = ws.bookmarks.entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& b) { return b.id == x.bookmark; });
    // An unknown id changes nothing. Past this point the list has at least one entry, so `last` is
    // not negative and the clamp has valid bounds.
    if (found == entries.end()) return;
    const auto last = static_cast<std::int64_t>(entries.size()) - 1;
    // Signed arithmetic lets the target fall below zero before it is clamped. In a list of 4,
    // index 1 with step 5 gives 6 and lands on 3; with step -3 it gives -2 and lands on 0.
    const std::int64_t at = std::clamp(found - entries.begin() + x.step, std::int64_t{0}, last);
    explorer::move_bookmark_to(ws, x.bookmark, static_cast<std::size_t>(at));
  });
}

}  // namespace editor_app::arms

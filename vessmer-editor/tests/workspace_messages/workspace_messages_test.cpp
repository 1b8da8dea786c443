// The sidebar's messages and keys over a bound workspace: the guards in front of workspace
// changes, the rename field, root commands and host requests, the tree, the bookmark list and
// the keyboard of each sidebar section.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/workspace/workspace_messages.hpp"
#include "vessmer-editor/src/explorer/reveal.hpp"
#include "vessmer-editor/tests/explorer/explorer_support.hpp"
#include "vessmer-editor/tests/keys/keys_fixture.hpp"

namespace workspace_messages_test {

using namespace keys_test;
using bookmarks::BookmarkKind;
using explorer_test::Entry;

// A window over /w/a.txt with the workspace "Demo" bound: roots /w and /v, /w and /w/src listed.
struct World {
  EditorApp app = keys_test::window();

  // The order matters: the roots are set before the tree is rebuilt from them, the listings arrive
  // after that, and the rows are fitted last, once the window height and the tree are in place.
  World() {
    app.window_height = 900;
    app.workspace = Workspace{};
    Workspace& w = ws();
    w.id = 5;
    w.name = "Demo";
    w.roots = {{1, "/w"}, {2, "/v"}};
    explorer::rebuild(w);
    list("/w", {{"src", 'd'}, {"a.txt"}, {"b.s"}});
    list("/w/src", {{"lib.s"}});
    // The bound workspace, 5, sits in the middle, so it has a neighbour on either side.
    app.workspace_list = {{"One", 4}, {"Demo", 5}, {"Three", 6}};
    fit_explorer_rows(app);
  }
  // Dereferences the optional unchecked. A test that resets app.workspace must not call this, or
  // the helpers built on it, afterwards.
  Workspace& ws() { return *app.workspace; }
  // The folder shown open with its listing arrived.
  void list(const Path& folder, const std::vector<Entry>& entries) {
    // The folder is marked expanded under its tree key, not its path, before the listing is
    // delivered.
    ws().tree.expanded.insert(explorer::tree_key(*ws().shared, folder));
    explorer::listing_arrived(ws(), folder, explorer_test::listing_of(folder, entries));
  }
  void select(const Path& path) {
    // An assertion in a helper returns from the helper alone: the calling test is marked failed
    // but runs on with the old selection.
    ASSERT_TRUE(tree_list::select_path(ws().tree, explorer::tree_key(*ws().shared, path))) << path;
  }
  std::optional<Path> selected_path() {
    // at() throws if the selected index has run past the rows, instead of reading beyond them.
    return explorer::item_path(*ws().shared, ws().tree.rows.at(ws().tree.selected));
  }
  // The rows are fitted again because the bookmark list takes its room from the tree.
  void pin(const Path& path, BookmarkKind kind = BookmarkKind::File) {
    explorer::add_bookmark(ws(), path, kind);
    fit_explorer_rows(app);
  }
  std::vector<Path> bookmark_paths() {
    std::vector<Path> out;
    // A bookmark that doesn't resolve is listed as "?", so the others keep their positions in the
    // result.
    for (const auto& b : ws().bookmarks.entries)
      out.push_back(explorer::resolve_bookmark(ws(), b.id).value_or("?"));
    return out;
  }
  void dirty() { app_fixture::edit(app, focused_leaf(app).document); }
  // Nothing ever completes this entry, so the save counts as running until the test clears the
  // map.
  void saving() { app.pending_saves[99] = PendingSave{}; }
  // An empty string stands for no status at all, which lets the tables write "" for silence.
  std::string status() { return app.status ? app.status->text : ""; }
  std::string notice() { return ws().notice ? ws().notice->text : ""; }
};

// The world is a base of the fixture, so tests use its members directly and each test starts from
// a new one.
struct Sidebar : testing::Test, World {};

// Null means either no request or one of another kind. The pointer looks into app.host_request, so
// it must not be kept across a message that replaces it.
template <class Request>
const Request* request_of(const EditorApp& app) {
  return app.host_request ? std::get_if<Request>(&*app.host_request) : nullptr;
}

// --- switching and creating -----------------------------------------------------------------

TEST_F(Sidebar, SwitchingIsGuardedBySavesAndUnsavedWork) {
  struct Case {
    const char* name;
    std::uint64_t to;
    bool dirty, saving;
    const char* status;
    bool asks, posts;
  };
  // The rows fix the order of the guards. The bound workspace comes first and is silent even with
  // a save and edits pending; then the running save, which reports and doesn't ask; then unsaved
  // work, which asks; and only then is the request posted.
  const Case cases[] = {
      {"the bound workspace", 5, true, true, "", false, false},
      {"a save running", 6, true, true,
       "A save is still running \u2014 try switching again once it has finished", false, false},
      {"unsaved work", 6, true, false, "", true, false},
      {"nothing in the way", 6, false, false, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, used in place of the fixture's own, so edits and saves from one
    // case can't reach the next.
    World s;
    if (c.dirty) s.dirty();
    if (c.saving) s.saving();
    run(s.app, message::SwitchWorkspace{c.to});
    EXPECT_EQ(s.status(), c.status);
    EXPECT_EQ(s.app.pending_close.has_value(), c.asks);
    if (c.asks) {
      const auto* q = std::get_if<pending_question::Switch>(&*s.app.pending_close);
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(q->workspace, 6u);
    }
    const auto* posted = request_of<host_request::SwitchWorkspace>(s.app);
    EXPECT_EQ(posted != nullptr, c.posts);
    if (posted) {
      EXPECT_EQ(posted->id, 6u);
    }
  }
}

// Both obstacles are present at first, and the save must win: a message, but neither a question
// nor a request.
TEST_F(Sidebar, CreatingReportsARunningSaveBeforeUnsavedWork) {
  dirty();
  saving();
  run(app, message::NewWorkspace{});
  EXPECT_EQ(status(),
            "A save is still running \u2014 try creating a workspace again once it has finished");
  EXPECT_FALSE(app.pending_close);
  EXPECT_FALSE(app.host_request);

  // With the save gone the document is still edited, so the same message now gets as far as the
  // question.
  app.pending_saves.clear();
  run(app, message::NewWorkspace{});
  EXPECT_TRUE(app.pending_close &&
              std::holds_alternative<pending_question::Create>(*app.pending_close));
  run(app, message::PromptDiscard{});
  EXPECT_NE(request_of<host_request::NewWorkspace>(app), nullptr) << "Don't Save carries on";
}

TEST_F(Sidebar, RenameCommitsTheTrimmedName) {
  run(app, message::BeginWorkspaceRename{});
  // The field opens with the current name in it, ready to be edited.
  EXPECT_EQ(app.workspace_rename, std::optional<std::string>("Demo"));
  run(app, message::WorkspaceRenameInput{"  Games  "});
  run(app, message::CommitWorkspaceRename{});
  EXPECT_FALSE(app.workspace_rename) << "the field closes";
  const auto* renamed = request_of<host_request::RenameWorkspace>(app);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->name, "Games");

  // Cleared so that the check for no request below can't be met or broken by the rename just
  // posted.
  app.host_request.reset();
  run(app, message::BeginWorkspaceRename{});
  run(app, message::WorkspaceRenameInput{" \t "});
  run(app, message::CommitWorkspaceRename{});
  EXPECT_FALSE(app.workspace_rename);
  EXPECT_FALSE(app.host_request) << "a blank name keeps the old one";

  app.workspace.reset();
  // Text left in the field from before: beginning a rename with no workspace has to clear it, not
  // merely do nothing.
  app.workspace_rename = "x";
  run(app, message::BeginWorkspaceRename{});
  EXPECT_FALSE(app.workspace_rename) << "nothing to rename without a workspace";
}

// --- roots and the workspace menu -----------------------------------------------------------

TEST_F(Sidebar, RootMessagesBecomeHostRequests) {
  // An empty optional is the picker closed without a choice.
  run(app, message::RootFolderPicked{std::nullopt});
  EXPECT_FALSE(app.host_request) << "a cancelled picker";
  run(app, message::RootFolderPicked{Path("/x")});
  ASSERT_NE(request_of<host_request::AttachRoot>(app), nullptr);
  EXPECT_EQ(request_of<host_request::AttachRoot>(app)->folder, Path("/x"));
  // Nothing clears the request between these messages, so each new one must replace the one before
  // it.
  run(app, message::DetachRoot{2});
  EXPECT_EQ(request_of<host_request::DetachRoot>(app)->root, 2u);
  run(app, message::MoveRoot{2, -1});
  EXPECT_EQ(request_of<host_request::MoveRoot>(app)->step, -1);
}

TEST_F(Sidebar, FolderCommandsOfTheMenuActOnlyOnASelectedRoot) {
  select("/w/a.txt");
  // As the checks below show, 11 detaches the selected root, 12 moves it up and 13 moves it down.
  // A file inside /w must not make them act on /w itself.
  for (std::uint8_t id : {11, 12, 13}) (void)run_menu_command(app, id);
  EXPECT_FALSE(app.host_request) << "a file row is not a root";

  select("/v");
  (void)run_menu_command(app, 11);
  EXPECT_EQ(request_of<host_request::DetachRoot>(app)->root, 2u);
  (void)run_menu_command(app, 12);
  EXPECT_EQ(request_of<host_request::MoveRoot>(app)->step, -1);
  (void)run_menu_command(app, 13);
  EXPECT_EQ(request_of<host_request::MoveRoot>(app)->root, 2u);
  // /v is already the last root, yet the step down is still posted: the command doesn't check the
  // ends of the list.
  EXPECT_EQ(request_of<host_request::MoveRoot>(app)->step, 1);
}

TEST_F(Sidebar, PreviousAndNextWorkspaceWrapRoundTheList) {
  struct Case {
    std::vector<WorkspaceChoice> list;
    std::uint64_t bound;
    std::uint8_t command;
    std::optional<std::uint64_t> to;
  };
  // Command 14 goes back and 15 forward. From 4, the first, back wraps to 6; from 6, the last,
  // forward wraps to 4. A list holding just the bound workspace has nowhere to go, and neither has
  // one in which the bound id 5 doesn't appear.
  const Case cases[] = {
      {{{"a", 4}, {"b", 5}, {"c", 6}}, 4, 14, 6},  {{{"a", 4}, {"b", 5}, {"c", 6}}, 6, 15, 4},
      {{{"a", 4}, {"b", 5}, {"c", 6}}, 5, 15, 6},  {{{"b", 5}}, 5, 15, std::nullopt},
      {{{"a", 4}, {"c", 6}}, 5, 14, std::nullopt},
  };
  for (const Case& c : cases) {
    World s;
    s.app.workspace_list = c.list;
    s.ws().id = c.bound;
    (void)run_menu_command(s.app, c.command);
    const auto* posted = request_of<host_request::SwitchWorkspace>(s.app);
    // The pointer is turned into an optional id, so no request and a wrong target are both caught
    // by one comparison.
    EXPECT_EQ(posted ? std::optional(posted->id) : std::nullopt, c.to)
        << "bound " << c.bound << ", command " << int(c.command);
  }
}

// --- the tree -------------------------------------------------------------------------------

TEST_F(Sidebar, PressingAFileRowPreviewsItAndDoubleClickingNailsIt) {
  // Messages name a row by its tree key, so paths are converted first.
  const auto key = [&](const char* path) { return explorer::tree_key(*ws().shared, Path(path)); };
  run(app, message::ExplorerPreview{key("/w/b.s")});
  EXPECT_TRUE(app.sidebar_focused);
  EXPECT_EQ(selected_path(), Path("/w/b.s"));
  EXPECT_EQ(focused_document_path(app), Path("/w/b.s"));
  EXPECT_FALSE(app.tabs.active_tab().content.nailed) << "a preview tab";

  // Cleared so the next check shows that opening, unlike previewing, leaves the keyboard out of
  // the sidebar.
  app.sidebar_focused = false;
  run(app, message::ExplorerOpen{key("/w/b.s")});
  EXPECT_FALSE(app.sidebar_focused);
  EXPECT_EQ(focused_document_path(app), Path("/w/b.s"));
  EXPECT_TRUE(app.tabs.active_tab().content.nailed);

  const std::size_t tabs = app.tabs.tabs.size();
  run(app, message::ExplorerOpen{key("/w/src")});
  EXPECT_EQ(selected_path(), Path("/w/src"));
  EXPECT_EQ(app.tabs.tabs.size(), tabs) << "a folder opens no tab";
}

TEST_F(Sidebar, AStatusRowPressedIsSelectedAndTakesTheKeyboard) {
  // A refused listing puts a status row in the tree. It is then found by its kind, so the test
  // needn't know its key.
  explorer::listing_refused(ws(), Path("/w/src"), "Permission denied");
  const auto& rows = ws().tree.rows;
  const auto status = std::find_if(rows.begin(), rows.end(), [](const tree_list::TreeRow& row) {
    return explorer::status_row_kind(row).has_value();
  });
  ASSERT_NE(status, rows.end());
  // Copied, because handling the message may rebuild the rows and leave the iterator dangling.
  const std::string key = status->path;
  const std::size_t tabs = app.tabs.tabs.size();
  run(app, message::ExplorerPreview{key});
  EXPECT_TRUE(app.sidebar_focused);
  EXPECT_EQ(ws().tree.rows[ws().tree.selected].path, key);
  EXPECT_EQ(app.tabs.tabs.size(), tabs) << "a status row opens nothing";
}

TEST_F(Sidebar, SelectionMovesStopAtTheEnds) {
  const std::size_t last = ws().tree.rows.size() - 1;
  ws().tree.selected = 0;
  run(app, message::ExplorerMoveSelection{-1});
  EXPECT_EQ(ws().tree.selected, 0u);
  ws().tree.selected = last;
  run(app, message::ExplorerMoveSelection{1});
  EXPECT_EQ(ws().tree.selected, last);

  // A page of two rows is set by hand, so there is something to scroll whatever the window height.
  ws().explorer_visible_rows = 2;
  ws().explorer_first_row = 0;
  // Two wheel steps between frames both count.
  run(app, message::ExplorerScrolled{3});
  run(app, message::ExplorerScrolled{3});
  // Two steps of 3 add up to 6, unless the last full page begins sooner.
  EXPECT_EQ(ws().explorer_first_row, std::min<std::size_t>(6, ws().tree.rows.size() - 2));
  // 400 steps of 3 ask for 1200 rows, far past the end, and the first row must still stop two
  // short of the row count.
  for (int i = 0; i < 400; ++i) run(app, message::ExplorerScrolled{3});
  EXPECT_EQ(ws().explorer_first_row, ws().tree.rows.size() - 2) << "the last page stays full";
  // Going back further than the start must stop at 0 and not wrap, as the index is unsigned.
  run(app, message::ExplorerScrolled{-3000});
  EXPECT_EQ(ws().explorer_first_row, 0u);
}

TEST_F(Sidebar, TheCaretOfAFolderRowTogglesIt) {
  const auto shown = [&] { return ws().tree.rows.size(); };
  const std::size_t open = shown();
  run(app, message::ExplorerToggleFolder{"/w/src"});
  // /w/src holds a single entry, so closing it removes exactly one row. Opening it again brings
  // the row back at once, with no new listing delivered.
  EXPECT_EQ(shown(), open - 1) << "lib.s hidden";
  run(app, message::ExplorerToggleFolder{"/w/src"});
  EXPECT_EQ(shown(), open);
  run(app, message::ExplorerToggleFolder{"/w/a.txt"});
  EXPECT_EQ(shown(), open) << "a file is no folder";
}

TEST_F(Sidebar, RefreshForgetsTheHelpersFailureEvenWithoutAWorkspace) {
  app.workspace.reset();
  run(app, message::RefreshExplorer{});
  // The flag lives on the app, not on the workspace, so it can be set with none bound.
  EXPECT_TRUE(app.forget_read_failure);
}

TEST_F(Sidebar, RevealingTheActiveFile) {
  run(app, message::RevealActiveFile{});
  EXPECT_EQ(selected_path(), Path("/w/a.txt"));
  EXPECT_FALSE(ws().notice);

  // A file under neither root becomes the active one: it can't be revealed, and the tree's notice
  // says so.
  app_fixture::open_tab(app, app_fixture::add_document(app, Path("/elsewhere/x.s")));
  run(app, message::RevealActiveFile{});
  EXPECT_EQ(notice(), "The active file is outside this workspace");

  // The earlier notice is removed first, so silence for a document without a path can be told from
  // a leftover.
  ws().notice.reset();
  app_fixture::open_tab(app, app_fixture::add_document(app, std::nullopt));
  run(app, message::RevealActiveFile{});
  EXPECT_FALSE(ws().notice) << "an unnamed buffer";
  EXPECT_FALSE(app.status);
}

// --- bookmarks ------------------------------------------------------------------------------

TEST_F(Sidebar, BookmarkMovesAreClampedToTheList) {
  pin("/w/a.txt");
  pin("/w/b.s");
  pin("/w/src/lib.s");
  // Moves name a bookmark by id while selecting and opening use its position, so the id is kept
  // here before the order changes.
  const std::uint64_t third = ws().bookmarks.entries[2].id;
  // From position 2 a step of -5 is cut to the top, and the other two slide down one in their old
  // order.
  run(app, message::BookmarkMove{third, -5});
  EXPECT_EQ(bookmark_paths(), (std::vector<Path>{"/w/src/lib.s", "/w/a.txt", "/w/b.s"}));
  run(app, message::BookmarkMove{third, -1});
  EXPECT_EQ(ws().bookmarks.entries[0].id, third) << "the first stays first";
  // An unknown id changes nothing.
  run(app, message::BookmarkMove{12345, 1});
  EXPECT_EQ(ws().bookmarks.entries[0].id, third);

  // Position 99 is cut to the last one, 2. Selecting also switches to the bookmark section and
  // gives the sidebar the keyboard.
  run(app, message::BookmarkSelect{99});
  EXPECT_EQ(ws().selected_bookmark, 2u);
  EXPECT_EQ(app.sidebar_section, 0u);
  EXPECT_TRUE(app.sidebar_focused);
}

TEST_F(Sidebar, ToggleBookmarkPinsTheFocusedFileAndRemeasuresTheTree) {
  // Rows are compared before and after, so the test doesn't depend on row heights.
  const std::size_t rows = ws().explorer_visible_rows;
  run(app, message::ToggleBookmark{});
  ASSERT_EQ(bookmark_paths(), (std::vector<Path>{"/w/a.txt"}));
  EXPECT_LT(ws().explorer_visible_rows, rows) << "the bookmark list takes room";
  run(app, message::ToggleBookmark{});
  EXPECT_TRUE(ws().bookmarks.entries.empty());
  EXPECT_EQ(ws().explorer_visible_rows, rows);
}

TEST_F(Sidebar, OpeningBookmarks) {
  // The order of the pins gives the positions used below: 0 a file, 1 a folder in the tree, 2 a
  // file under /v, 3 a folder under neither root.
  pin("/w/b.s");
  pin("/w/src", BookmarkKind::Folder);
  pin("/v/gone.s");
  pin("/outside", BookmarkKind::Folder);

  run(app, message::BookmarkOpen{0});
  EXPECT_EQ(focused_document_path(app), Path("/w/b.s"));
  EXPECT_TRUE(app.tabs.active_tab().content.nailed);
  const std::size_t tabs = app.tabs.tabs.size();
  run(app, message::BookmarkOpen{0});
  EXPECT_EQ(app.tabs.tabs.size(), tabs) << "an open file is focused, not opened twice";

  // Moved away first, so the selection on /w/src can come only from the reveal.
  ws().tree.selected = 0;
  run(app, message::BookmarkOpen{1});
  EXPECT_EQ(selected_path(), Path("/w/src")) << "a folder is revealed";

  ws().roots.erase(ws().roots.begin() + 1);  // /v detached
  // Changing the roots doesn't update the tree by itself, so it is rebuilt before the bookmark is
  // tried.
  explorer::rebuild(ws());
  // Said on the status line; the Explorer's notice stays the tree's.
  const auto before = ws().notice;
  run(app, message::BookmarkOpen{2});
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->text, "That bookmark's root is unavailable");
  EXPECT_EQ(app.tabs.tabs.size(), tabs);

  run(app, message::BookmarkOpen{3});
  EXPECT_EQ(app.status->text, "That folder is no longer in this workspace");
  EXPECT_EQ(ws().notice, before);
}

// --- the keyboard of the sidebar ------------------------------------------------------------

TEST_F(Sidebar, F6AndEscapeMoveTheKeyboardInAndOut) {
  (void)key(app, named_key(NamedKey::F6));
  EXPECT_TRUE(app.sidebar_focused);
  (void)key(app, named_key(NamedKey::F6));
  EXPECT_FALSE(app.sidebar_focused);
  (void)key(app, named_key(NamedKey::F6));
  (void)key(app, named_key(NamedKey::Escape));
  EXPECT_FALSE(app.sidebar_focused);
  app.workspace.reset();
  (void)key(app, named_key(NamedKey::F6));
  EXPECT_FALSE(app.sidebar_focused) << "no sidebar without a workspace";
}

TEST_F(Sidebar, FilesKeysPinFoldersAndFilesAndTabStaysWithoutOtherSections) {
  app.sidebar_focused = true;
  (void)key(app, named_key(NamedKey::Tab));
  // Tab skips sections with nothing in them, and here that leaves the files, section 1, as the
  // only stop.
  EXPECT_EQ(app.sidebar_section, 1u) << "no bookmarks and no comparison";

  (void)key(app, named_key(NamedKey::End));
  EXPECT_EQ(ws().tree.selected, ws().tree.rows.size() - 1);
  (void)key(app, named_key(NamedKey::Home));
  EXPECT_EQ(ws().tree.selected, 0u);

  select("/w/src");
  (void)key(app, char_key("p"));
  ASSERT_EQ(ws().bookmarks.entries.size(), 1u);
  EXPECT_EQ(ws().bookmarks.entries[0].kind, BookmarkKind::Folder);
  (void)key(app, char_key("P"));
  EXPECT_TRUE(ws().bookmarks.entries.empty()) << "p again removes the pin";
  // The letter goes to the sidebar and must not reach the focused document as well.
  EXPECT_EQ(app_fixture::text(app, focused_leaf(app).document), "alpha beta") << "nothing typed";

  select("/w/b.s");
  (void)key(app, char_key("p"));
  ASSERT_EQ(ws().bookmarks.entries.size(), 1u);
  EXPECT_EQ(ws().bookmarks.entries[0].kind, BookmarkKind::File);
  (void)key(app, named_key(NamedKey::Tab));
  // The pin just made gives section 0 something to show, so the same key now goes there.
  EXPECT_EQ(app.sidebar_section, 0u) << "on to the bookmarks";
}

TEST_F(Sidebar, BookmarkKeysSelectMoveAndUnpin) {
  pin("/w/a.txt");
  pin("/w/b.s");
  pin("/w/src/lib.s");
  app.sidebar_focused = true;
  app.sidebar_section = 0;
  ws().selected_bookmark = 0;
  const std::uint64_t first = ws().bookmarks.entries[0].id;

  (void)key(app, named_key(NamedKey::ArrowDown));
  EXPECT_EQ(ws().selected_bookmark, 1u);
  EXPECT_EQ(ws().bookmarks.entries[0].id, first) << "Down alone only selects";
  (void)key(app, named_key(NamedKey::ArrowUp));
  (void)key(app, named_key(NamedKey::ArrowUp));
  // The second Up is pressed at the top and must stay there.
  EXPECT_EQ(ws().selected_bookmark, 0u);
  (void)key(app, named_key(NamedKey::ArrowDown, kAlt));
  EXPECT_EQ(ws().bookmarks.entries[1].id, first) << "Alt+Down moves it";
  // The selection follows the moved bookmark, so the key can be repeated on the same one.
  EXPECT_EQ(ws().selected_bookmark, 1u);

  const std::size_t rows = ws().explorer_visible_rows;
  (void)key(app, char_key("p"));
  // The order was b.s, a.txt, lib.s with position 1 selected, so a.txt goes.
  EXPECT_EQ(bookmark_paths(), (std::vector<Path>{"/w/b.s", "/w/src/lib.s"}));
  EXPECT_GT(ws().explorer_visible_rows, rows) << "one bookmark fewer leaves more tree rows";

  (void)key(app, named_key(NamedKey::Enter));
  // After the removal position 1 holds lib.s, and that is what Enter opens: the selection keeps
  // its place in the list.
  EXPECT_EQ(focused_document_path(app), Path("/w/src/lib.s"));
  (void)key(app, named_key(NamedKey::Tab));
  EXPECT_EQ(app.sidebar_section, 1u) << "without a comparison, back to the files";
}

TEST_F(Sidebar, ChangesWithoutAComparisonUseTheFilesKeys) {
  app.sidebar_focused = true;
  // Section 2 can still be current with no comparison to show, and its keys must then move the
  // tree's selection.
  app.sidebar_section = 2;
  ws().tree.selected = 0;
  (void)key(app, named_key(NamedKey::ArrowDown));
  EXPECT_EQ(ws().tree.selected, 1u);
}

}  // namespace workspace_messages_test

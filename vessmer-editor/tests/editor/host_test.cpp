// What a host asks and hands over, its own tabs, and the frame every message passes through.
#include "vessmer-editor/tests/editor/support.hpp"

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/frame.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"

namespace editor_test {
namespace {

// One condition at a time is set and taken back, so every answer has a single cause. An open host
// tab is no modal state by itself; a host command line is.
TEST(HostQueries, ModalState) {
  EditorApp app = window();
  EXPECT_FALSE(has_modal_state(app));
  app.documents.at(1).changed_on_disk = true;
  EXPECT_TRUE(has_modal_state(app)) << "waiting for Reload or Keep Mine";
  app.documents.at(1).changed_on_disk = false;
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  EXPECT_FALSE(has_modal_state(app));
  app.host_command_line = "w";
  EXPECT_TRUE(has_modal_state(app));
  app.host_command_line.reset();
  // Each setter gets a window of its own, so each state must be enough alone. What counts is that
  // a value is present, not what it is: index 0 for the legal dialog is an open dialog.
  for (auto set : std::vector<void (*)(EditorApp&)>{
           [](EditorApp& a) { a.settings_open = true; }, [](EditorApp& a) { a.help_open = true; },
           [](EditorApp& a) { a.legal_dialog = 0; }, [](EditorApp& a) { a.rename = RenameState{}; },
           [](EditorApp& a) { a.workspace_rename = ""; },
           [](EditorApp& a) { a.menu = menu::Open{}; },
           [](EditorApp& a) { a.pending_close = pending_question::Create{}; }}) {
    EditorApp other = window();
    set(other);
    EXPECT_TRUE(has_modal_state(other));
  }
}

TEST(HostQueries, BlankWindow) {
  EditorApp app = window();
  EXPECT_TRUE(is_blank(app));
  run(app, message::NewTab{});
  EXPECT_FALSE(is_blank(app)) << "an ordinary empty buffer in a second tab";
  // Blankness depends on what the active tab shows, not on the number of tabs: the earlier ones
  // are still there when the start pane makes the window blank again.
  new_untitled_tab(app);
  EXPECT_TRUE(is_blank(app)) << "a start pane";
  run(app, message::PasteText{"x"});
  EXPECT_FALSE(is_blank(app));

  EditorApp named = window("", Path("/w/a"));
  EXPECT_FALSE(is_blank(named));
  EditorApp split = window();
  run(split, message::MenuAction{kSplitLeftRight});
  EXPECT_FALSE(is_blank(split));
}

TEST(HostQueries, PendingReadsAndReadWanted) {
  EditorApp app = window("x", Path("/w/a"));
  EXPECT_FALSE(has_pending_reads(app));
  // The returned id is the key in pending_reads, and the whole life of a read hangs on that entry:
  // once it is erased, the read is neither pending nor wanted.
  const auto id = queue_path_read(app, "/w/a", read_purpose::ReloadDocument{1});
  EXPECT_TRUE(has_pending_reads(app));
  EXPECT_TRUE(read_wanted(app, id));
  app.pending_reads.erase(id);  // answered
  EXPECT_FALSE(read_wanted(app, id));
  EXPECT_FALSE(has_pending_reads(app));
  app.workspace = Workspace{};
  // A folder still loading in the workspace counts as a pending read even though pending_reads is
  // empty at this point.
  app.workspace->loading_levels["/w"] = 0;  // a folder being listed
  EXPECT_TRUE(has_pending_reads(app));

  const auto into_gone_pane =
      queue_path_read(app, "/w/b", read_purpose::IntoPane{false, "/w/b", 42});
  // Pane 42 does not exist, so the answer would have nowhere to go. The question itself removes
  // nothing; the entry goes with the next message, whatever that message is.
  EXPECT_FALSE(read_wanted(app, into_gone_pane));
  run(app, message::ResetZoom{});
  EXPECT_FALSE(app.pending_reads.contains(into_gone_pane)) << "pruned after the update";
}

TEST(HostQueries, MachineAndPreferredLanguage) {
  EditorApp app = window();
  // The answer is the name now in force, or nothing if the name was turned down. A refused name
  // leaves the earlier machine in place, as the check after "vic20" shows.
  EXPECT_EQ(set_machine(app, "mega65"), std::optional<std::string>("mega65"));
  EXPECT_EQ(set_machine(app, "vic20"), std::nullopt);
  EXPECT_EQ(app.machine, "mega65");
  set_preferred_language(app, "basic");
  ASSERT_NE(app.preferred_language, nullptr);
  EXPECT_EQ(app.preferred_language->id, "basic");
  // An unknown language is ignored in the same way: the earlier choice stays and is not cleared.
  set_preferred_language(app, "cobol");
  EXPECT_EQ(app.preferred_language->id, "basic");
  set_preferred_language(app, "");
  EXPECT_EQ(app.preferred_language, nullptr);
}

// Three tabs test three reasons: the first is under the folder and unedited, so it closes; the
// second is under it but edited, so it stays; the third is in "/w/dirt", which shares only its
// first letters with "/w/dir", so it stays too.
TEST(HostQueries, ClosingUneditedFilesUnderAFolder) {
  EditorApp app = window("clean", Path("/w/dir/clean.txt"));
  run(app, message::MenuAction{kNewTab});
  const DocumentId edited = load_into_focused_pane(app, "edited", Path("/w/dir/sub/edited.txt"));
  edit(app, edited, "!");
  run(app, message::MenuAction{kNewTab});
  load_into_focused_pane(app, "other", Path("/w/dirt/other.txt"));
  static_cast<void>(close_unedited_files_under(app, "/w/dir"));
  ASSERT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_FALSE(app.documents.contains(1));
  EXPECT_TRUE(app.documents.contains(edited));
}

TEST(HostTabs, OpenTwiceActivatesOneTab) {
  EditorApp app = window();
  // The key identifies a host tab, not its title or place. The second call below finds the key
  // already in use and activates tab 1 instead of adding a third tab.
  static_cast<void>(open_host_tab(app, "tollix-file-manager", "File Manager"));
  ASSERT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_EQ(active_host_tab(app), std::optional<std::string>("tollix-file-manager"));
  // While a host tab is active there is no focused document, so questions about its path or lease
  // have to answer without one.
  EXPECT_EQ(focused_document_path(app), std::nullopt);
  EXPECT_FALSE(focused_document_leased(app));
  run(app, message::SelectTab{0});
  EXPECT_EQ(active_host_tab(app), std::nullopt);
  static_cast<void>(open_host_tab(app, "tollix-file-manager", "File Manager"));
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_EQ(app.tabs.active, 1u);
  EXPECT_EQ(host_tab_index(app, "tollix-file-manager"), std::optional<std::size_t>(1));
  // One letter short of the real key finds nothing: keys are compared whole, not by prefix.
  EXPECT_EQ(host_tab_index(app, "tollix-file-manage"), std::nullopt);
}

TEST(HostTabs, ActivatingAGroupedHostTabRecordsIt) {
  EditorApp app = window();
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  // The group remembers its last active tab by id, so the id is taken here rather than the index.
  const TabId host = app.tabs.tabs[1].id;
  app.tabs.groups.push_back(tabs::TabGroup{std::nullopt, "G", 5, 0, false});
  app.tabs.tabs[0].group = 5;
  app.tabs.tabs[1].group = 5;
  // Moves the activity to the other member of the group first, so that reopening the host tab is a
  // real change that the group has to record.
  run(app, message::SelectTab{0});
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  EXPECT_EQ(app.tabs.find_group(5)->last_active, std::optional<TabId>(host));
}

TEST(HostTabs, ClosingTheOnlyHostTabOfAnEmbeddedWindow) {
  EditorApp app = window();
  app.embedded = true;
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  // Closes the ordinary tab, which leaves the host tab as the only one.
  run(app, message::CloseTab{0});
  ASSERT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_TRUE(app.host_tabs.size() == 1);
  // An unknown key changes nothing and gives back an empty task.
  EXPECT_TRUE(close_host_tab(app, "never").is_none());
  // The window must keep at least one tab, so closing the last one puts a start page in its place
  // and the count stays at 1.
  static_cast<void>(close_host_tab(app, "fm"));
  ASSERT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_TRUE(app.host_tabs.empty());
  EXPECT_EQ(app.tabs.tabs[0].content.title, "Start Page");
  EXPECT_TRUE(is_blank(app));
}

TEST(HostTabs, UsersCloseOnlyAsksTheHost) {
  EditorApp app = window();
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  // The user's close leaves only a request with the tab's key. The tab itself stays until the host
  // calls close_host_tab, as in the test above.
  run(app, message::CloseTab{1});
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  ASSERT_TRUE(app.host_request.has_value());
  EXPECT_EQ(std::get<host_request::CloseHostTab>(*app.host_request).key, "fm");
  EXPECT_EQ(host_tab_index(app, "fm"), std::optional<std::size_t>(1));
}

TEST(Frame, HostTabDropsDocumentMessagesButRoutesTabs) {
  EditorApp app = window("abc");
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  // Leaves a press and a drag selection from document 1 behind, which must not live on once a host
  // tab is in front.
  app.pointer_press = PointerPress{1, 0, 0};
  app.drag_selecting = true;
  run(app, message::PasteText{"X"});
  run(app, message::SetSyntax{syntax_choice::Plain{}});
  run(app, message::FindStep{true});
  EXPECT_EQ(text(app, 1), "abc");
  EXPECT_FALSE(app.pointer_press.has_value()) << "cleared after every message on a host tab";
  EXPECT_FALSE(app.drag_selecting);
  run(app, message::SelectTab{0});
  // Set while a document tab is active: the host's command line does not survive the next message,
  // even one unrelated to it.
  app.host_command_line = "q";
  run(app, message::ResetZoom{});
  EXPECT_FALSE(app.host_command_line.has_value());
}

TEST(Frame, RevealFollowsTheActiveTabsStripPosition) {
  EditorApp app = window();
  run(app, message::NewTab{});
  run(app, message::NewTab{});
  run(app, message::SelectTab{2});
  // Cleared so that the answers below come from comparing the note with the state after the
  // change, not from a reveal already waiting.
  app.tabs.reveal_pending = false;

  FrameNote before = note_frame(app);
  // The active tab goes from index 2 to 1, yet no reveal is wanted, because only a tab before it
  // went away.
  static_cast<void>(close_tab(app, 0));  // an earlier tab: the active one moved in the strip
  EXPECT_FALSE(strip_must_reveal(before, app));

  before = note_frame(app);
  open_blank_tab(app);
  EXPECT_TRUE(strip_must_reveal(before, app));

  before = note_frame(app);
  EXPECT_FALSE(strip_must_reveal(before, app)) << "nothing moved";

  // Grouped tabs before the active one: collapsing them moves it in the strip, though it keeps
  // its place among the tabs; opening the group again moves it back.
  app.tabs.update(tabs::message::GroupTabs{app.tabs.tabs[0].id, app.tabs.tabs[1].id});
  // The active tab is the third, outside the group, and keeps index 2 through both rounds. Its
  // index alone therefore cannot show the move; the first round folds the group and the second
  // unfolds it.
  app.tabs.activate(2);
  const tabs::GroupId group = app.tabs.groups.at(0).id;
  for (int fold = 0; fold < 2; ++fold) {
    before = note_frame(app);
    run(app, message::ToggleGroupCollapsed{group});
    EXPECT_TRUE(strip_must_reveal(before, app)) << fold;
  }
  before = note_frame(app);
  run(app, message::ResetZoom{});
  EXPECT_FALSE(strip_must_reveal(before, app)) << "nothing moved among groups";
}

TEST(Frame, ClosingTheLastTabOfAStandaloneWindowClosesIt) {
  EditorApp app = window("x");
  app.host_closes_window = true;  // the host, not the editor's own exit, closes the window
  run(app, message::CloseTab{0});
  ASSERT_TRUE(app.host_request.has_value());
  EXPECT_TRUE(std::holds_alternative<host_request::CloseWindow>(*app.host_request));
  EXPECT_EQ(app.tabs.tabs.size(), 1u) << "the state stays valid until the window goes";
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

TEST(HostQueries, TypingBelongsToModalSurfacesAndTheImeFollows) {
  const struct {
    const char* name;
    void (*set)(EditorApp&);
    // Not the same question as has_modal_state: a rename counts as modal state there, but here it
    // does not take typing away through a modal surface.
    bool modal_owns;
    // Not simply the opposite of modal_owns: with the find bar, a rename, a lease, a host that
    // took the keyboard or the vim command line, both are false.
    bool ime;
  } cases[] = {
      {"nothing open", [](EditorApp&) {}, false, true},
      {"changed on disk", [](EditorApp& a) { a.documents.at(1).changed_on_disk = true; }, true,
       false},
      {"prompt", [](EditorApp& a) { a.pending_close = pending_question::Create{}; }, true, false},
      {"settings", [](EditorApp& a) { a.settings_open = true; }, true, false},
      {"reference picker", [](EditorApp& a) { a.reference_picker = ReferencePicker{}; }, true,
       false},
      {"find bar", [](EditorApp& a) { a.find_bar = FindBar{}; }, false, false},
      {"rename", [](EditorApp& a) { a.rename = RenameState{}; }, false, false},
      {"keyboard taken by the host", [](EditorApp& a) { a.owns_keyboard = false; }, false, false},
      {"vim command line", [](EditorApp& a) { focused_leaf_mut(a).mode = kModeCommand; }, false,
       false},
      {"standard keymap, command mode byte",
       [](EditorApp& a) {
         // Under profile 0 the mode byte must be ignored, so a pane left in command mode still
         // asks for the IME. The row above has the same byte without this profile and does not.
         a.keymap_profile = 0;
         focused_leaf_mut(a).mode = kModeCommand;
       },
       false, true},
      {"leased", [](EditorApp& a) { a.leases = {Path("/w")}; }, false, false},
  };
  for (const auto& c : cases) {
    EditorApp app = window("x", Path("/w/a"));
    c.set(app);
    EXPECT_EQ(modal_owns_typing(app), c.modal_owns) << c.name;
    EXPECT_EQ(ime_requested(app), c.ime) << c.name;
  }
}

}  // namespace
}  // namespace editor_test

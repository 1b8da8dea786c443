// The editor's door: what the workbench does with each request the editor leaves, the keys
// its reads are admitted under, and the quit flow's snapshot rule.
#include "tollix/src/app/bridge.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/files/host_info.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace bridge_test {

namespace fs = std::filesystem;

using fs_agent::HelperRequestKind;
using fs_agent::OwnerKey;
using fs_agent::RequestBody;
namespace hr = editor_app::host_request;

TEST(AdmissionKey, APathReadGoesUnderTheDeepestRootHoldingIt) {
  const std::vector<tollix_app::ExplorerRoot> roots = {
      {"/p", 0}, {"/p/libs", 1}, {"/q", 2}, {"/q", 3}};
  const OwnerKey own{5, 9};
  const auto root = [](std::uint64_t n) { return OwnerKey{tollix_app::kRootKeyFirst, n}; };
  const auto at = [](HelperRequestKind kind, const char* path) {
    return RequestBody::for_path(kind, wire_path::from_path(path));
  };
  struct Case {
    RequestBody body;
    OwnerKey key;
  };
  const Case cases[] = {
      {at(HelperRequestKind::Read, "/p/libs/x.inc"), root(1)},
      {at(HelperRequestKind::Read, "/p/src/main.asm"), root(0)},
      {at(HelperRequestKind::Read, "/p/libs/../main.asm"), root(0)},
      {at(HelperRequestKind::List, "/p/libs"), root(1)},
      {at(HelperRequestKind::List, "/p/libs/"), root(1)},
      {at(HelperRequestKind::Metadata, "/p/libsx/a"), root(0)},
      // Of two equally deep roots the later one.
      {at(HelperRequestKind::Read, "/q/a.s"), root(3)},
      {at(HelperRequestKind::Read, "/elsewhere/a.s"), own},
      // Kinds that read nothing inside a root keep the window's key.
      {at(HelperRequestKind::Canonicalize, "/p/a"), own},
      {at(HelperRequestKind::RepoRoot, "/p/a"), own},
      {RequestBody::compare({}), own},
  };
  for (const Case& c : cases) {
    const OwnerKey got = tollix_app::admission_key(roots, c.body, own);
    EXPECT_EQ(got, c.key) << (c.body.path() ? wire_path::into_path(*c.body.path()) : "compare");
  }
  EXPECT_EQ(tollix_app::admission_key({}, at(HelperRequestKind::Read, "/p/a"), own), own);
}

class Bridge : public tollix_test::WorkbenchTest {
 protected:
  // The editor leaves `request`; a message that changes nothing carries it through the door.
  tollix_app::Task through(editor_app::HostRequest request) {
    wb().editor->host_request = std::move(request);
    return tollix_app::update_editor(wb(), editor_app::message::PanePointerLeft{});
  }
};

TEST_F(Bridge, SavesOfTheWaitingBuildAreMatchedByNumber) {
  wb().build_save_wait = 4;
  static_cast<void>(runner_.run(through(hr::SaveAllFinished{true, 3, "disk full"})));
  EXPECT_EQ(wb().build_save_wait, 4u) << "an older request leaves the wait";
  EXPECT_FALSE(wb().status);

  static_cast<void>(runner_.run(through(hr::SaveAllFinished{true, 4, "disk full"})));
  EXPECT_FALSE(wb().build_save_wait);
  EXPECT_EQ(wb().status,
            (tollix_app::StatusLine{"not built: the save failed (disk full)", tollix_app::kError}));
  EXPECT_FALSE(wb().editor->host_request) << "the slot is emptied";

  wb().status.reset();
  wb().build_save_wait = 5;
  static_cast<void>(runner_.run(through(hr::SaveAllFinished{false, 5, ""})));
  EXPECT_FALSE(wb().build_save_wait);
  EXPECT_TRUE(wb().status->text.starts_with("open a project first"))
      << "the build starts, and asks for its target: " << wb().status->text;
}

TEST_F(Bridge, RequestsTheWorkbenchDoesNotTakeChangeNothing) {
  for (editor_app::HostRequest request :
       {editor_app::HostRequest{hr::NewWindow{}}, editor_app::HostRequest{hr::NewWorkspace{}},
        editor_app::HostRequest{hr::SwitchWorkspace{2}},
        editor_app::HostRequest{hr::CloseHostTab{"another-host"}}}) {
    static_cast<void>(runner_.run(through(std::move(request))));
    EXPECT_FALSE(runner_.exited);
    EXPECT_FALSE(wb().status);
    EXPECT_FALSE(wb().pending_transition);
    EXPECT_FALSE(wb().editor->host_request);
  }
}

TEST_F(Bridge, TheFileManagerTabCloses) {
  static_cast<void>(runner_.run(tollix_app::lift(
      editor_app::open_host_tab(*wb().editor, "tollix-file-manager", "File Manager"))));
  ASSERT_TRUE(editor_app::host_tab_index(*wb().editor, tollix_app::kFileManagerKey));
  static_cast<void>(runner_.run(through(hr::CloseHostTab{"tollix-file-manager"})));
  EXPECT_FALSE(editor_app::host_tab_index(*wb().editor, tollix_app::kFileManagerKey));
}

TEST_F(Bridge, AThemeChosenInTheEditorIsMirroredOnceAndItsFailedSaveShownOnce) {
  const std::string failure = break_settings();
  auto theme = wb().editor->theme;
  theme.name = "another";
  editor_app::set_theme(*wb().editor, theme);
  static_cast<void>(
      runner_.run(tollix_app::update_editor(wb(), editor_app::message::PanePointerLeft{})));
  tollix_app::finish_session_saves(wb());
  EXPECT_EQ(wb().theme.name, "another");
  EXPECT_EQ(wb().status->text, failure);
  EXPECT_TRUE(wb().settings_problem);

  wb().status.reset();
  theme.name = "third";
  editor_app::set_theme(*wb().editor, theme);
  static_cast<void>(
      runner_.run(tollix_app::update_editor(wb(), editor_app::message::PanePointerLeft{})));
  tollix_app::finish_session_saves(wb());
  EXPECT_EQ(wb().theme.name, "third");
  EXPECT_FALSE(wb().status) << "the latch keeps a second failure quiet";
}

// A file that cannot be read, picked while the start page stands where the editor would be:
// the page stays, and what the editor says about it shows on the workbench's status line. Over
// a document the editor's own status bar says it, and the workbench's line is left alone.
TEST_F(Bridge, AFileThatCannotBeOpenedFromTheStartPageIsToldOnTheStatusLine) {
  // A folder by a file's name: reading it fails, whoever runs the test.
  const fs::path unreadable = home_ / "locked.asm";
  fs::create_directory(unreadable);
  const fs::path readable = home_ / "main.asm";
  std::ofstream(readable) << "rts\n";
  const auto open_picked = [&](const fs::path& path) {
    send(editor_app::message::OpenPicked{path});
    return drive_until([&] { return !editor_app::has_pending_reads(*wb().editor); });
  };
  const std::string refusal = "Could not open " + unreadable.string() + ": ";

  ASSERT_TRUE(tollix_app::start_page_shown(wb())) << "no project";
  ASSERT_TRUE(open_picked(unreadable));
  ASSERT_TRUE(wb().status);
  EXPECT_TRUE(wb().status->text.starts_with(refusal)) << wb().status->text;
  EXPECT_EQ(wb().status->level, tollix_app::kError);
  EXPECT_TRUE(tollix_app::start_page_shown(wb())) << "the page keeps what it showed";

  // A project whose editor holds only its blank buffer shows the page too; the same refusal
  // again is seen again.
  wb().status.reset();
  wb().project = project::OpenProject{home_, project::ProjectManifest{}};
  tollix_app::set_explorer_roots(wb().files, {home_});
  ASSERT_TRUE(tollix_app::start_page_shown(wb()));
  ASSERT_TRUE(open_picked(unreadable));
  ASSERT_TRUE(wb().status);
  EXPECT_TRUE(wb().status->text.starts_with(refusal)) << wb().status->text;

  // Over a document the editor's bar is on show.
  ASSERT_TRUE(open_picked(readable));
  ASSERT_FALSE(tollix_app::start_page_shown(wb()));
  wb().status.reset();
  ASSERT_TRUE(open_picked(unreadable));
  ASSERT_TRUE(wb().editor->status);
  EXPECT_TRUE(wb().editor->status->text.starts_with(refusal)) << wb().editor->status->text;
  EXPECT_FALSE(wb().status);
}

TEST_F(Bridge, QuitWithNothingUnsavedEnds) {
  static_cast<void>(runner_.run(through(hr::Quit{})));
  EXPECT_TRUE(runner_.exited);
  EXPECT_FALSE(wb().pending_transition);
}

TEST_F(Bridge, ASessionSaveReturnsBeforeTheFileAndTheTickShowsItsFailureOnce) {
  const std::string failure = break_settings();
  tollix_config::hold_session_writes_for_tests(true);
  wb().sidebar_width = 300;
  tollix_app::save_session_now(wb());
  EXPECT_FALSE(wb().status) << "the save did not wait for the file";
  tollix_config::hold_session_writes_for_tests(false);
  tollix_config::session_writer().flush();
  EXPECT_FALSE(wb().status) << "written, not yet collected";
  static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
  EXPECT_EQ(wb().status, (tollix_app::StatusLine{failure, tollix_app::kError}));
  EXPECT_TRUE(wb().settings_problem);

  wb().status.reset();
  tollix_app::save_session_now(wb());
  tollix_config::session_writer().flush();
  static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
  EXPECT_FALSE(wb().status) << "a second failure in a row stays quiet";
}

TEST_F(Bridge, QuitRightAfterAChangeLeavesTheLatestSessionOnDisk) {
  tollix_app::save_session_now(wb());
  tollix_config::session_writer().flush();
  // The writer holds the save of one change; the next change is saved by the quit itself, and
  // the writer goes on only after the quit has begun.
  tollix_config::hold_session_writes_for_tests(true);
  wb().sidebar_width = 300;
  tollix_app::save_session_now(wb());
  wb().sidebar_width = 310;
  wb().output_visible = true;
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tollix_config::hold_session_writes_for_tests(false);
  });
  static_cast<void>(runner_.run(through(hr::Quit{})));
  release.join();
  EXPECT_TRUE(runner_.exited);
  // The bytes as they stand when the quit returns, read without waiting for the writer.
  std::ifstream in(settings_file(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto on_disk = tollix_config::parse_config(bytes);
  ASSERT_TRUE(on_disk) << bytes;
  EXPECT_EQ(on_disk->sidebar_width, 310.0f);
  EXPECT_EQ(on_disk->output_visible, true);
}

}  // namespace bridge_test

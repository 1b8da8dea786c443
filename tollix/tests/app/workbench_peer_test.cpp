// The workbench booted in a private home with its real file services: the helper process is
// this test program, the writes go through the save agent. A project set in memory opens its
// entry through the bridge and the routing, saves land byte for byte, a build's failed save is
// reported, quitting asks about unsaved work until the same work is confirmed, and a device's
// refusal run against a loopback C64 Ultimate reaches the status line as one line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/tests/writer_mid_save.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/files/host_info.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/session/config_file.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-run/tests/run/machine_fixtures.hpp"
#include "zqm-core/src/config.hpp"

namespace {

using tollix_app::StatusLine;

// The file is read in binary, so comparisons see the bytes on disk with no newline translation. A
// file that cannot be opened yields an empty string, so a missing file and an empty one look alike
// to the caller.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class WorkbenchPeer : public tollix_test::WorkbenchTest {
 protected:
  // The private home has to be in place before boot runs, since boot looks for its settings there.
  // Only the workbench is kept; the task that boot returns beside it is dropped.
  void SetUp() override {
    session_test::TempHome::SetUp();
    wb_.emplace(tollix_app::boot({"tollix"}).first);
  }

  // A project of one target whose entry is main.asm, set in memory as opening it would.
  void open_project(std::vector<std::pair<std::string, std::string>> files) {
    folder_ = home_ / "game";
    std::filesystem::create_directories(folder_);
    // Each stream is a temporary that closes at the end of its statement, so the text is fully on
    // disk before the editor asks for the file.
    for (const auto& [name, text] : files) std::ofstream(folder_ / name, std::ios::binary) << text;
    project::Target target;
    target.name = "c64-assembly";
    target.machine = "c64";
    target.language = "6502-assembly";
    target.dialect = "kickassembler";
    target.toolchain = "kickassembler";
    target.run_target = "vice-x64sc";
    target.entry = "main.asm";
    // The target's name has to agree in the manifest's active entry, in the call that builds the
    // editor and in active_target below.
    project::OpenProject open{folder_,
                              project::ProjectManifest{1, "game", "c64-assembly", {target}, {}}};
    *wb().editor = tollix_app::editor_for_project(open, "c64-assembly", std::nullopt, nullptr);
    // The project is moved into the workbench only after the editor has been built from it; the
    // other way round, the editor would be built from a moved-from project.
    wb().project = std::move(open);
    wb().active_target = "c64-assembly";
    explorer_folders::refresh_roots(wb());
    feed({});
  }
  // Finds a document by its full path under folder_, so folder_ must be set first. The pointer
  // leads into the editor's own documents and is good only while that entry stays there; nullptr
  // means no such document is open.
  const editor_app::EditorDocument* document(const std::string& name) const {
    for (const auto& [id, doc] : wb_->editor->documents)
      if (doc.path == folder_ / name) return &doc;
    return nullptr;
  }
  // Gives 0 when no document has that path. The tests wait for loaded() before they pass the
  // result on to an edit.
  editor_app::DocumentId id_of(const std::string& name) const {
    for (const auto& [id, doc] : wb_->editor->documents)
      if (doc.path == folder_ / name) return id;
    return 0;
  }
  // False both for a document that is not open yet and for one still being read, so it can be
  // polled with drive_until from the moment the project is set.
  bool loaded(const std::string& name) const {
    const auto* doc = document(name);
    return doc && std::holds_alternative<editor_app::load_state::Loaded>(doc->load_state);
  }

  // Empty until open_project sets it. A test that gets its project another way must assign it
  // before using document, id_of or loaded, which all build their paths from it.
  std::filesystem::path folder_;
};

TEST_F(WorkbenchPeer, BootsWithoutAProjectOnDefaults) {
  const tollix_app::Workbench& w = wb();
  EXPECT_FALSE(w.project);
  EXPECT_FALSE(w.active_target);
  EXPECT_TRUE(w.files.roots->empty());
  EXPECT_TRUE(tollix_app::file_services_idle(w.files));
  EXPECT_FALSE(w.status) << "no shared setup file: an empty one";
  EXPECT_FALSE(w.settings_problem);
  // An assertion and not an expectation, because the lines below dereference the chooser.
  ASSERT_TRUE(w.setup_chooser) << "a first start greets with the chooser";
  EXPECT_EQ(w.setup_chooser->kinds,
            (setup::ChooserKinds{{"c64", false}, {"mega65", false}, {"amiga", false}}));
  EXPECT_TRUE(w.setup_chooser->ready.empty());
  EXPECT_FALSE(w.setup_chooser->set_up_machines_title);
  EXPECT_EQ(w.theme.name, "neon-retro");
  EXPECT_EQ(w.editor->theme.name, w.theme.name);
  EXPECT_GT(w.cell_width, 0.0f);
  EXPECT_EQ(w.text_size, w.editor->font_size);
  EXPECT_EQ(w.sidebar_width, 240.0f);
  EXPECT_EQ(w.output_body_height, 180.0f);
  EXPECT_EQ(w.tool_rows, 12u);
  EXPECT_EQ(w.shortcut_category, "Project");
  EXPECT_FALSE(w.reveal_request);
  EXPECT_TRUE(w.editor->embedded);
  EXPECT_TRUE(w.editor->host_closes_window);
  EXPECT_FALSE(w.editor->show_menu_bar);
}

TEST_F(WorkbenchPeer, AProjectNamedOnTheCommandLineThatCannotOpenIsReported) {
  const auto broken = home_ / "broken";
  std::filesystem::create_directories(broken);
  // The JSON stops after its first pair, so the folder does hold a manifest but parsing it fails.
  // That is a different case from a folder with no manifest, which opens as a new project.
  std::ofstream(broken / "vessmer-project.json") << "{\"version\": 1,";
  testing::internal::CaptureStderr();
  auto [booted, task] = tollix_app::boot({"tollix", broken.string()});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(booted.project);
  ASSERT_TRUE(booted.status);
  EXPECT_EQ(booted.status->level, tollix_app::kError);
  EXPECT_TRUE(booted.status->text.starts_with("cannot parse manifest: "))
      << "the project's error outranks the shared setup's: " << booted.status->text;
  // The whole captured text is compared, so the start may print this one line and nothing more,
  // with the same words as the status line.
  EXPECT_EQ(err, "tollix: " + booted.status->text + "\n");
}

// Settings writes killed between their temporary file and its rename leave that file in the
// settings folders; the next start removes it, and leaves a running write's file and any other
// name alone.
TEST_F(WorkbenchPeer, AStartRemovesWhatKilledSettingsWritesLeft) {
  using platform::testing::exists;
  using platform::testing::WriterMidSave;
  namespace fs = std::filesystem;
  const fs::path workbench = settings_file();
  const fs::path editor = *config::config_file_path(session::kEditorAppId);
  const fs::path setup = setup_store::default_path();
  for (const fs::path& file : {workbench, editor, setup}) {
    fs::create_directories(file.parent_path());
  }
  // The writers do not share one naming pattern for their temporary files, but the names all
  // contain ".tmp", which is enough to spot one in its folder.
  const auto temporary = [](std::string_view name) { return name.find(".tmp") != name.npos; };
  tollix_config::TollixConfig record;
  // 2000 entries of 100 characters make 200,000 characters to write, which lengthens the time the
  // temporary file exists before its rename.
  record.recent_projects.assign(2000, std::string(100, 'r'));
  const auto save_workbench = [&] { (void)tollix_config::write_config_file(workbench, record); };
  // This writer does the same save in the same folder as killed_workbench but is not killed before
  // the boot. What sets the two files apart is whether their writer still runs.
  WriterMidSave live(workbench.parent_path(), temporary, save_workbench);
  WriterMidSave killed_workbench(workbench.parent_path(), temporary, save_workbench);
  WriterMidSave killed_editor(editor.parent_path(), temporary,
                              [] { (void)session::save_config(session::kEditorAppId, {}); });
  WriterMidSave killed_setup(setup.parent_path(), temporary,
                             [&] { (void)setup_store::write_atomically(setup, "{}\n"); });
  const WriterMidSave* killed[] = {&killed_workbench, &killed_editor, &killed_setup};
  for (WriterMidSave* writer : {&killed_workbench, &killed_editor, &killed_setup}) {
    writer->kill();
    // Checked before the boot, as otherwise a file that was already gone would pass for one the
    // start had removed.
    ASSERT_TRUE(exists(writer->temp())) << "a killed write left " << writer->temp();
  }
  // Names of one folder's writer put into another's, and names merely like them.
  const std::vector<fs::path> foreign = {
      workbench.parent_path() / "config.json.tmp-12-3",
      workbench.parent_path() / "config.json.tmp-12.bak",
      workbench.parent_path() / "other.json.tmp-12",
      editor.parent_path() / ".config.json.tmp-0123456789abcde",
      editor.parent_path() / "config.json.tmp-12",
      setup.parent_path() / "config.json.tmp-12",
      setup.parent_path() / ".config.json.tmp-0123456789abcdef",
  };
  // These are created only once the writers have been caught, because the predicate above would
  // match many of these names too. They are near misses: an extra "-3", a ".bak" ending, another
  // base name, 15 hex digits in one folder and 16 in another. Removal has to go by the full name
  // and its folder, not by ".tmp" alone.
  for (const fs::path& path : foreign) std::ofstream(path) << "kept";

  // The argument is evaluated first, so this boot runs while the workbench from SetUp still
  // exists; that one is destroyed only afterwards.
  wb_.emplace(tollix_app::boot({"tollix"}).first);
  for (const WriterMidSave* writer : killed) EXPECT_FALSE(exists(writer->temp())) << writer->temp();
  EXPECT_TRUE(exists(live.temp())) << "a running write's file stays";
  for (const fs::path& path : foreign) EXPECT_EQ(slurp(path), "kept") << path;
}

TEST_F(WorkbenchPeer, AFolderWithoutAProjectFileOpensAsANewProjectInMemory) {
  const auto folder = home_ / "demo";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "main.asm") << "rts\n";
  auto [booted, task] = tollix_app::boot({"tollix", folder.string()});
  wb_.emplace(std::move(booted));
  ASSERT_TRUE(wb().project);
  // With no manifest to read, the project takes its name from the folder, here "demo".
  EXPECT_EQ(wb().project->manifest.name, "demo");
  EXPECT_EQ(wb().active_target, "c64-assembly");
  EXPECT_TRUE(wb().reveal_request);
  EXPECT_EQ(wb().recent_projects.front(), folder);
  EXPECT_FALSE(std::filesystem::exists(folder / "vessmer-project.json")) << "nothing is written";
  EXPECT_EQ(wb().files.roots->size(), 1u);
  feed({});
  EXPECT_TRUE(drive_until([&] {
    // The path is compared first, so the load state is looked at only once the entry has the
    // focus; until then the condition is simply false.
    return editor_app::focused_document_path(*wb().editor) == folder / "main.asm" &&
           std::holds_alternative<editor_app::load_state::Loaded>(
               editor_app::focused_document(*wb().editor).load_state);
  })) << "the entry opens";
}

TEST_F(WorkbenchPeer, TheEntryLoadsAndASavedEditLandsByteForByte) {
  open_project({{"main.asm", "lda #1\nrts\n"}});
  ASSERT_EQ(wb().files.roots->size(), 1u);
  ASSERT_TRUE(drive_until([&] { return loaded("main.asm"); })) << "the entry never loaded";
  // The text is checked before the edit, so a wrong load is told apart from a wrong save further
  // down.
  EXPECT_EQ(app_fixture::text(*wb().editor, id_of("main.asm")), "lda #1\nrts\n");

  app_fixture::edit(*wb().editor, id_of("main.asm"), "; game\n");
  send(editor_app::message::MenuAction{4});  // Save
  // The file may be read only after the pending save has been answered, since the write happens in
  // the save agent and not in the call that asks for it.
  ASSERT_TRUE(drive_until([&] { return wb().editor->pending_saves.empty(); }));
  // The edit goes in at the start of the document: "; game\n" followed by the untouched "lda
  // #1\nrts\n".
  EXPECT_EQ(slurp(folder_ / "main.asm"), "; game\nlda #1\nrts\n");
  // Whatever the save set off (its answers arrive on their own threads) settles too.
  EXPECT_TRUE(drive_until([&] { return tollix_app::file_services_idle(wb().files); }));
}

TEST_F(WorkbenchPeer, BuildSavesFirstThenBuildsANewProjectWithTheRealAcme) {
  // A new C64 ACME project made through the New Project dialog, nothing set up.
  wb().shared_setup_path = home_ / "shared.json";
  // One full turn of the loop: update changes the workbench and returns a task, the runner carries
  // it out, and the messages that come of it are fed back in.
  const auto deliver = [&](tollix_app::WorkbenchMessage m) {
    feed(runner_.run(tollix_app::update(wb(), std::move(m))));
  };
  deliver(tollix_app::message::OpenNewProjectDialog{});
  // The dialog's state exists only after the open message, so the location can be set no earlier,
  // and it has to be set before CreateProject uses it.
  wb().new_project->location = home_;
  deliver(tollix_app::message::NewProjectNameEdited{"game"});
  deliver(tollix_app::message::SelectProjectTemplate{1});
  deliver(tollix_app::message::CreateProject{});
  ASSERT_TRUE(wb().project) << (wb().new_project && wb().new_project->message
                                    ? wb().new_project->message->text
                                    : "");
  // The dialog chose the folder, so it is taken from the project; loaded and id_of would otherwise
  // search under an empty path.
  folder_ = wb().project->folder;
  ASSERT_TRUE(drive_until([&] { return loaded("main.asm"); })) << "the entry never loaded";

  // Until the build has answered: the editor's file access, then the loop's tick.
  const auto build_until_done = [&] {
    // The limit keeps a hanging assembler from blocking the test. When it runs out the loop just
    // ends with the status still Running, and the caller's check of the status reports the
    // failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      // The build waits for its save, so the save's answer must come in before the tick can move
      // the build on. As the body runs before the status is tested, a build that is not yet
      // Running still gets its turn. A failed assertion here leaves only this lambda, not the
      // test.
      ASSERT_TRUE(drive_until([&] { return !wb().build_save_wait; }));
      deliver(tollix_app::message::Tick{});
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (wb().build.status == build::BuildStatus::Running &&
             std::chrono::steady_clock::now() < deadline);
  };

  // The edit is saved first and is what acme assembles: a byte more in the program.
  app_fixture::edit(*wb().editor, id_of("main.asm"), "        * = $0801\n");
  deliver(tollix_app::message::Build{});
  build_until_done();
  ASSERT_EQ(wb().build.status, build::BuildStatus::Succeeded)
      << (wb().status ? wb().status->text : "") << wb().build.output;
  // rfind with position 0 can match only at the start, so a result of 0 means that the file begins
  // with the inserted line.
  EXPECT_EQ(slurp(folder_ / "main.asm").rfind("        * = $0801\n", 0), 0u) << "saved first";
  const auto program = folder_ / "build" / "main.prg";
  ASSERT_TRUE(std::filesystem::exists(program));
  // A program file opens with its load address, low byte first: $0801 is stored as 01 08. The
  // address comes from the line just inserted, so these two bytes show that acme read the saved
  // edit.
  EXPECT_EQ(slurp(program).substr(0, 2), std::string("\x01\x08"));

  // A save that fails stops the build with its reason.
  app_fixture::edit(*wb().editor, id_of("main.asm"), "; more\n");
  std::filesystem::remove(folder_ / "main.asm");
  // A directory now holds the entry's name, so the save cannot put a file there, while the project
  // folder itself stays usable.
  std::filesystem::create_directory(folder_ / "main.asm");
  deliver(tollix_app::message::Build{});
  build_until_done();
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(wb().status->level, tollix_app::kError);
  EXPECT_TRUE(wb().status->text.starts_with("not built: the save failed (")) << wb().status->text;
}

TEST_F(WorkbenchPeer, AFinishedSaveRefreshesTheProjectsGitStatus) {
  open_project({{"main.asm", "lda #1\n"}});
  // Made after the project was opened, so the repository is still unknown at this point. An empty
  // .git folder is enough for the lookup to name folder_ as the root.
  std::filesystem::create_directories(folder_ / ".git");
  ASSERT_TRUE(drive_until([&] { return loaded("main.asm"); }));
  EXPECT_FALSE(wb().source_control.repository_root) << "not looked for yet";

  app_fixture::edit(*wb().editor, id_of("main.asm"), "; game\n");
  send(editor_app::message::MenuAction{4});  // Save
  // The save's answer is collected by the loop's tick, which then looks for the repository.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!wb().editor->pending_saves.empty() && std::chrono::steady_clock::now() < deadline) {
    static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The loop above also ends on its deadline, so this tells a save that never answered from one
  // that finished without starting a refresh.
  ASSERT_TRUE(wb().editor->pending_saves.empty());
  EXPECT_EQ(wb().source_control.repository_root, folder_);
  // The refresh may be running still or be done by now, depending on timing, so either trace of it
  // counts.
  EXPECT_TRUE(wb().source_control.job || wb().source_control.last_refresh)
      << "a status refresh was started";
}

TEST_F(WorkbenchPeer, ABuildWhoseSaveFailsIsNotStarted) {
  open_project({{"main.asm", "lda #1\n"}});
  ASSERT_TRUE(drive_until([&] { return loaded("main.asm"); }));
  app_fixture::edit(*wb().editor, id_of("main.asm"), "x");
  std::filesystem::remove_all(folder_);  // nowhere left to write

  // Puts the workbench in the state of a build that waits for its save. The counter is raised
  // first and the same number goes to host_save_all, which lets the save's answer be matched to
  // this wait.
  wb().build_save_wait = ++wb().save_request_counter;
  ASSERT_TRUE(editor_app::host_save_all(*wb().editor, *wb().build_save_wait));
  feed({});
  ASSERT_TRUE(drive_until([&] { return !wb().build_save_wait.has_value(); }));
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(wb().status->level, tollix_app::kError);
  EXPECT_TRUE(wb().status->text.starts_with("not built: the save failed (")) << wb().status->text;
  EXPECT_TRUE(wb().status->text.ends_with(")"));
}

TEST_F(WorkbenchPeer, QuittingAsksUntilTheSameUnsavedWorkIsConfirmed) {
  open_project({{"main.asm", "lda #1\n"}, {"b.asm", "rts\n"}});
  ASSERT_TRUE(drive_until([&] { return loaded("main.asm"); }));
  // Opening the project loads its entry only; the second file has to be opened by hand.
  editor_app::open_file(*wb().editor, folder_ / "b.asm");
  feed({});
  ASSERT_TRUE(drive_until([&] { return loaded("main.asm") && loaded("b.asm"); }));
  app_fixture::edit(*wb().editor, id_of("main.asm"), "x");
  app_fixture::edit(*wb().editor, id_of("b.asm"), "y");

  // The editor's Quit asks first.
  send(editor_app::message::MenuAction{7});
  EXPECT_TRUE(wb().editor->pending_close);
  EXPECT_FALSE(runner_.exited);
  // The snapshot records which documents are unsaved and at which revision. It is taken while both
  // edits are pending and used twice below, once while it still matches and once when it no longer
  // does.
  const tollix_app::UnsavedSnapshot asked = editor_app::unsaved_changes(*wb().editor);
  ASSERT_EQ(asked.size(), 2u);
  send(editor_app::message::PromptCancel{});

  // The same two documents with the same revisions: the program ends without saving them.
  static_cast<void>(runner_.run(tollix_app::confirm_leave(wb(), asked)));
  EXPECT_TRUE(runner_.exited);
  EXPECT_EQ(slurp(folder_ / "main.asm"), "lda #1\n");

  // One changed since: the question again, and the program goes on.
  runner_.exited = false;
  // The same two documents stay unsaved, but b.asm moves to a new revision. That alone makes the
  // earlier confirmation outdated.
  app_fixture::edit(*wb().editor, id_of("b.asm"), "z");
  feed(runner_.run(tollix_app::confirm_leave(wb(), asked)));
  EXPECT_FALSE(runner_.exited);
  EXPECT_TRUE(wb().editor->pending_close);

  // Leaving without saving from the question: the editor's quit request ends the program.
  send(editor_app::message::PromptDiscard{});
  EXPECT_TRUE(runner_.exited);
  // The disk still has the first text, with neither "y" nor "z" in it.
  EXPECT_EQ(slurp(folder_ / "b.asm"), "rts\n");
}

}  // namespace

namespace {

// Boots with settings handed in by the test in place of those in the settings file, and with no
// keychain. The shared setup is still read from its default path, so a test that needs one writes
// it there first.
tollix_app::Workbench booted(std::vector<std::string> arguments, tollix_config::ConfigRead read,
                             std::optional<shared_setup::Notice> adopted = std::nullopt) {
  return tollix_app::boot_with(arguments, std::move(read), std::move(adopted),
                               keychain::unsupported())
      .first;
}

TEST_F(WorkbenchPeer, StoredLayoutValuesAreCutToTheirRanges) {
  struct Case {
    std::optional<float> sidebar;
    std::optional<std::uint64_t> rows;
    std::optional<float> body;
    float want_sidebar;
    std::uint64_t want_rows;
    float want_body;
  };
  // Sidebar 100 rises to 220 and 1000 drops to 600, while 300 stays. Rows 0 and 1 both become 2.
  // Body 10 becomes 40, while 500 is kept. Values that were not stored give the defaults 240, 12
  // and 180.
  for (const Case& c :
       {Case{100, 0, 10, 220, 2, 40}, Case{1000, 1, 500, 600, 2, 500}, Case{300, 7, 40, 300, 7, 40},
        Case{std::nullopt, std::nullopt, std::nullopt, 240, 12, 180}}) {
    tollix_config::ConfigRead read;
    read.config.sidebar_width = c.sidebar;
    read.config.tool_rows = c.rows;
    read.config.output_body_height = c.body;
    read.config.tool_rows_before_maximize = 9;
    read.config.sidebar_visible = false;
    read.config.bottom_tab = 2;
    const auto w = booted({"tollix"}, std::move(read));
    EXPECT_EQ(w.sidebar_width, c.want_sidebar);
    EXPECT_EQ(w.tool_rows, c.want_rows);
    EXPECT_EQ(w.output_body_height, c.want_body);
    EXPECT_EQ(w.tool_rows_before_maximize, 9u);
    EXPECT_FALSE(w.sidebar_visible);
    EXPECT_EQ(w.bottom_tab, tollix_app::BottomTab::Search);
  }
}

// The blocks show the ranking pair by pair: a project that cannot open comes before an unreadable
// settings file, that before the adoption's notice, and the notice before an error in the shared
// setup. The latch in settings_problem is set apart from the message, so losing the status line
// does not lose it.
TEST_F(WorkbenchPeer, OneStartUpMessageByRankAndTheLatchForAnUnreadableSettingsFile) {
  const auto unreadable = [] {
    tollix_config::ConfigRead read;
    read.error = "Permission denied";
    return read;
  };
  {
    const auto w = booted({"tollix"}, unreadable(), shared_setup::Notice{"moved", 0});
    ASSERT_TRUE(w.status);
    EXPECT_TRUE(w.status->text.starts_with("settings file ")) << w.status->text;
    EXPECT_TRUE(
        w.status->text.ends_with(" is unreadable (Permission denied) \u2014 Tollix will "
                                 "not overwrite it; fix or move it, then relaunch"));
    EXPECT_TRUE(w.settings_problem);
  }
  {
    testing::internal::CaptureStderr();
    const auto broken = home_ / "broken";
    std::filesystem::create_directories(broken);
    std::ofstream(broken / "vessmer-project.json") << "[]";
    const auto w = booted({"tollix", broken.string()}, unreadable());
    // Ends the capture begun above; the text itself is not of interest, as the status line is what
    // this block checks.
    static_cast<void>(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(w.status->text.starts_with("cannot parse manifest: ")) << w.status->text;
    EXPECT_TRUE(w.settings_problem) << "set whatever message won";
  }
  const std::filesystem::path shared = setup_store::default_path();
  std::filesystem::create_directories(shared.parent_path());
  // "[]" is valid JSON, but its top level is an array, which gives the reason quoted in the last
  // block. The file stays for both blocks that follow.
  std::ofstream(shared) << "[]";
  {
    const auto w = booted({"tollix"}, {}, shared_setup::Notice{"moved to the shared setup", 0});
    EXPECT_EQ(w.status, (StatusLine{"moved to the shared setup", tollix_app::kInfo}))
        << "the adoption's notice outranks the shared setup's error";
    EXPECT_FALSE(w.settings_problem);
  }
  {
    const auto w = booted({"tollix"}, {});
    EXPECT_EQ(w.status, (StatusLine{"the setup file " + shared.string() +
                                        " cannot be read (the top level is not a JSON object); "
                                        "it is left untouched \u2014 fix or move it",
                                    tollix_app::kError}));
    EXPECT_FALSE(w.setup_chooser) << "the chooser needs a shared setup that was read";
  }
}

// Only a start with nothing set up and nothing opened before greets with the chooser.
TEST_F(WorkbenchPeer, TheChooserGreetsOnlyAFirstStart) {
  const struct {
    const char* what;
    std::vector<std::string> recent;
    std::optional<std::string> shared;  // the shared setup's text
    bool greets;
  } cases[] = {
      {"nothing at all", {}, std::nullopt, true},
      {"an empty shared setup", {}, "{}", true},
      {"a project opened before", {(home_ / "game").string()}, std::nullopt, false},
      {"a tool set up", {}, R"({"tools": {"acme": {"program": "/usr/bin/acme"}}})", false},
      {"a machine set up",
       {},
       R"({"machines": [{"id": "m1", "name": "Desk", "kind": "c64u", "address": "10.0.0.2"}],
           "defaults": {"c64u": "m1"}})",
       false},
  };
  const std::filesystem::path shared = setup_store::default_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one home, so the file of the case before must go. Removing a file that is
    // not there is no error.
    std::filesystem::remove(shared);
    if (c.shared) {
      std::filesystem::create_directories(shared.parent_path());
      std::ofstream(shared) << *c.shared;
    }
    tollix_config::ConfigRead read;
    read.config.recent_projects = c.recent;
    const auto w = booted({"tollix"}, std::move(read));
    // The text after << is evaluated only when the expectation fails, so the empty status is not
    // dereferenced when the check passes.
    EXPECT_FALSE(w.status) << w.status->text;
    EXPECT_EQ(w.setup_chooser.has_value(), c.greets);
  }
}

// What one run saves is what the next start finds: the layout, the project reopened with its
// active target, bookmarks, File Manager session and comparison repository.
TEST_F(WorkbenchPeer, ASavedSessionIsWhatTheNextStartRestores) {
  open_project({{"main.asm", "lda #1\n"}});
  // open_project sets the project in memory only; without a manifest on disk the next start could
  // not read this one back.
  ASSERT_TRUE(project::write_manifest(*wb().project));
  wb().window_width = 1200;
  wb().window_height = 700;
  wb().sidebar_width = 333;
  wb().bottom_tab = tollix_app::BottomTab::SourceControl;
  wb().recent_projects = {folder_};
  wb().bookmarks.entries.push_back({4, bookmarks::InRoot{bookmarks::kProjectRoot, "main.asm"},
                                    bookmarks::BookmarkKind::File, "entry"});
  wb().bookmarks.next_id = 4;
  wb().file_manager_session = tollix_config::FileManagerSession{
      tollix_config::Place{"local", home_.string()}, std::nullopt, false, {}};
  editor_app::set_compare_repository(*wb().editor, editor_app::CompareRepository{folder_, false});
  // Clears what earlier steps may have reported, so that a status after the save can only come
  // from the save.
  wb().status.reset();
  tollix_app::save_session_now(wb());
  EXPECT_FALSE(wb().status);

  const auto read = tollix_config::read_config_file(settings_file());
  ASSERT_FALSE(read.error) << *read.error;
  // last_project and the projects map both use the canonical path text as their key, whereas
  // recent_projects keeps the path as it was given.
  const std::string key = machine_settings::canonical_path_text(folder_);
  EXPECT_EQ(read.config.last_project, key);
  EXPECT_EQ(read.config.focus, tollix_config::FocusArea::Editor);
  EXPECT_EQ(read.config.recent_projects, std::vector<std::string>{folder_.string()});
  ASSERT_TRUE(read.config.projects.contains(key));
  EXPECT_TRUE(read.config.projects.at(key).editor_session);

  // booted takes its settings by value, so this passes a copy and the record can still be compared
  // after the last project has been cleared.
  const auto w = booted({"tollix"}, read);
  ASSERT_TRUE(w.project) << "the last project is opened again";
  EXPECT_EQ(w.active_target, "c64-assembly");
  EXPECT_EQ(w.sidebar_width, 333.0f);
  EXPECT_EQ(w.bottom_tab, tollix_app::BottomTab::SourceControl);
  EXPECT_EQ(w.bookmarks, wb().bookmarks);
  EXPECT_EQ(w.file_manager_session, wb().file_manager_session);
  ASSERT_TRUE(w.editor->compare_repository);
  EXPECT_EQ(w.editor->compare_repository->path, folder_);

  // Closing forgets the last project and nothing else.
  EXPECT_EQ(tollix_config::clear_last_project(), std::nullopt);
  const auto after = tollix_config::read_config_file(settings_file()).config;
  EXPECT_FALSE(after.last_project);
  EXPECT_EQ(after.projects, read.config.projects);
}

TEST_F(WorkbenchPeer, AStoredThemeThatCannotLoadFallsBackWithOneLine) {
  tollix_config::ConfigRead read;
  read.config.theme = "no-such-theme";
  testing::internal::CaptureStderr();
  const auto w = booted({"tollix"}, std::move(read));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.theme.name, "neon-retro");
  EXPECT_TRUE(err.starts_with("tollix: ")) << err;
  // Only the start and the end of the line are fixed; the reason the theme failed to load stands
  // between them.
  EXPECT_TRUE(err.ends_with("; using 'neon-retro'\n")) << err;
}

// A C64 Ultimate whose refusal holds an escape sequence and a line feed: the status line shows
// it as one line, so the sentence after the line feed cannot pass for a report of ours.
TEST_F(WorkbenchPeer, ADevicesRefusalReachesTheStatusLineAsOneLine) {
  const machine_test::UltimateServer server("", 0, {"--control-text"});
  ASSERT_EQ(server.failure(), "");
  // The machine is registered in the shared setup under the loopback server's host, which is how
  // the run finds its device.
  ASSERT_TRUE(setup_store::update(wb().shared_setup_path, [&](setup_store::SetupDocument& d) {
    return setup_store::add_machine(d, setup_store::MachineKind::c64u, "Desk", server.host());
  }));
  open_project({{"main.asm", "lda #1\n"}});
  // A reference into the workbench's own manifest, so the two changes below take effect for the
  // run without opening the project again.
  project::Target& target = wb().project->manifest.targets[0];
  target.toolchain = "acme";
  target.run_target = "c64-ultimate";
  std::filesystem::create_directories(folder_ / "build");
  // The program is put where the run looks for it, so no assembler is needed. The three bytes are
  // the load address $0801, low byte first, and one RTS instruction ($60).
  std::ofstream(folder_ / "build" / "main.prg", std::ios::binary) << "\x01\x08\x60";

  static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Run{})));
  ASSERT_EQ(wb().status, std::nullopt) << "the action went to its worker";
  // The worker's report is collected by the loop's tick.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!wb().status && std::chrono::steady_clock::now() < deadline) {
    static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(wb().status) << "no report within ten seconds";
  // The escape byte is replaced by U+FFFD, which leaves "[2K" as ordinary characters, and the line
  // feed turns into a space, so the device's whole answer stays behind the one prefix.
  EXPECT_EQ(wb().status->text, "C64 Ultimate: \uFFFD[2Kdrive busy program started");
  EXPECT_EQ(wb().status->level, tollix_app::kError);
  // Comparing the whole list also shows that the run was sent once and not repeated after the
  // refusal. The 3 equals the number of bytes in main.prg.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"POST /v1/runners:run_prg | 3"});
}

}  // namespace

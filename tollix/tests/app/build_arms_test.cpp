// The build commands: their refusals in order, what they leave queued behind a build, walking
// the diagnostics, sending assets, and the tick taking the answers of the build, the image and
// the asset transfer (a job that ended without answering included).
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/app/build/build_commands.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/fake_tools.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace build_arms_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using build::BuildStatus;
using tollix_app::AfterBuild;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;

// Drives the build, run, image and asset commands by sending messages through the app's update
// function, then checks the workbench state and status line they leave. A test either sends a
// message with run(), which also delivers the messages that follow from it, or plays the worker
// itself: it keeps the sending end of a channel and calls tick() to have the answer taken. Where
// real work is started, the test ticks inside drive_until until the pending job or the running
// flag clears. Some tables call SetUp() and TearDown() around each row so that every row gets its
// own workbench. The RunTargets tests at the end need no workbench; they check settings lookup and
// the contents of a run request.
class BuildCommands : public tollix_test::WorkbenchTest {
 public:
  // The tables' set-up steps reach the fixture through a reference.
  using WorkbenchTest::wb;
  // Delivers the message and then, first in first out, every message its effects give back, so on
  // return the whole chain has been handled. The loop goes by index because push_back may move the
  // queue's storage. The limit of 100 turns an endless chain into a failed expectation instead of
  // a hang; whatever is still queued by then is dropped.
  void run(WorkbenchMessage m) {
    std::vector<WorkbenchMessage> queue{std::move(m)};
    for (std::size_t i = 0; i < queue.size() && i < 100; ++i) {
      for (auto& next : runner_.run(tollix_app::update(wb(), std::move(queue[i]))))
        queue.push_back(std::move(next));
    }
  }
  // One tick takes only answers that have already arrived. Work that is still going on in the
  // background needs this called again, usually from within drive_until.
  void tick() { run(message::Tick{}); }
  // Puts a project into the workbench directly, without reading a project file. Its folder is
  // home_, and the default target, the only target and the active target all carry the name "c64",
  // so tests can change targets[0] and know that the commands will use it.
  void open_project() {
    project::ProjectManifest manifest;
    manifest.name = "Game";
    manifest.default_target = "c64";
    manifest.targets.resize(1);
    manifest.targets[0].name = "c64";
    manifest.targets[0].machine = "c64";
    wb().project = project::OpenProject{home_, manifest};
    wb().active_target = "c64";
    wb().window_width = 1000;
    wb().window_height = 800;
  }
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // path is returned. Parent folders are not created here: a name such as "build/main.prg" needs
  // its folder made first.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(home_ / name) << text;
    return home_ / name;
  }
  // A running build whose answer the test sends.
  jobs::Sender<build::ToolRunOutput> running_build() {
    // The workbench gets the receiving end, as if a worker had been started. The caller must keep
    // the returned sender alive for as long as the build should count as running, because a sender
    // dropped unsent reads as a worker that ended without answering.
    auto [sender, receiver] = jobs::channel<build::ToolRunOutput>();
    wb().build.status = BuildStatus::Running;
    wb().build.job = std::move(receiver);
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(sender);
  }
  // Empty when nothing has been said, which several tests expect as a result in its own right.
  std::optional<StatusLine> status() const { return wb_->status; }
  // The shortcut is rendered by the same function the app offers for it, so the expected text
  // follows however chords are displayed.
  static std::string open_first() {
    return "open a project first (" + shortcuts::display_for_chord("\u21E7\u2318O") + ")";
  }
};

// Each row sends one message and compares the whole status line, text and level. The order of the
// checks shows in the rows that meet two reasons to refuse: the busy rows open no project, yet
// must report the work in progress and not the missing project.
TEST_F(BuildCommands, RefusalsComeInTheOrderOfTheirChecks) {
  const std::string no_project = open_first();
  // Shared by two rows, since a running build and an image being written are refused with the same
  // words.
  const StatusLine busy_image{"a build or distribution image is already in progress",
                              tollix_app::kWarning};
  const struct {
    const char* what;
    std::function<void(BuildCommands&)> setup;
    WorkbenchMessage message;
    StatusLine status;
  } cases[] = {
      {"Build without a project",
       [](auto&) {},
       message::Build{},
       {no_project, tollix_app::kWarning}},
      {"Run without a project", [](auto&) {}, message::Run{}, {no_project, tollix_app::kWarning}},
      {"Build and Run without a project",
       [](auto&) {},
       message::BuildAndRun{},
       {no_project, tollix_app::kWarning}},
      {"image without a project",
       [](auto&) {},
       message::CreateDistributionImage{},
       {no_project, tollix_app::kWarning}},
      {"assets without a project",
       [](auto&) {},
       message::PutAssetsOnMega65{},
       {no_project, tollix_app::kWarning}},
      {"Build with a project whose shared setup cannot be read (a folder)",
       [](auto& t) {
         t.open_project();
         // The root folder exists but cannot be read as a file, so the read fails with "Is a
         // directory" whatever rights the test runs with.
         t.wb().shared_setup_path = "/";
       },
       message::Build{},
       {"the setup file / cannot be read (Is a directory); it is left untouched \u2014 fix or "
        "move it",
        tollix_app::kError}},
      {"image while an image is written, before the project check",
       [](auto& t) { t.wb().distribution_image = jobs::channel<build_jobs::ImageAnswer>().second; },
       message::CreateDistributionImage{}, busy_image},
      {"image while a build runs", [](auto& t) { t.wb().build.status = BuildStatus::Running; },
       message::CreateDistributionImage{}, busy_image},
      {"assets while assets are on their way, before the project check",
       [](auto& t) {
         // Keeping only the receiving end is enough to count as a transfer under way. The sender
         // is gone at once, but this row sends no tick that would notice it.
         t.wb().mega65_assets = jobs::channel<machine_jobs::AssetTransferAnswer>().second;
       },
       message::PutAssetsOnMega65{},
       {"assets are already on their way to the MEGA65", tollix_app::kWarning}},
  };
  for (const auto& c : cases) {
    // The test framework has already called SetUp once before the body and calls TearDown once
    // after it, so both have to bear being repeated.
    SetUp();
    c.setup(*this);
    run(c.message);
    EXPECT_EQ(status(), c.status) << c.what;
    TearDown();
  }
}

// No project is open in this test, so no build really starts and only the step queued in
// after_build changes.
TEST_F(BuildCommands, WhatWaitsBehindARunningBuild) {
  // Build drops what was queued, before it refuses.
  wb().build.status = BuildStatus::Running;
  // A queued step set by hand, so that its disappearance can only come from the Build message.
  wb().after_build = AfterBuild::RunLastArtifact;
  run(message::Build{});
  EXPECT_EQ(wb().after_build, AfterBuild::None);

  // Build and Run keeps what was queued while a build runs.
  wb().after_build = AfterBuild::WriteFreshImage;
  // The refused command must not replace the image step with its own run step, or the image
  // requested earlier would never be written.
  run(message::BuildAndRun{});
  EXPECT_EQ(wb().after_build, AfterBuild::WriteFreshImage);

  // With no build running, the same command now replaces the WriteFreshImage left over from the
  // step above with its own run step.
  wb().build.status = BuildStatus::Idle;
  run(message::BuildAndRun{});
  EXPECT_EQ(wb().after_build, AfterBuild::RunLastArtifact);
}

// The walk skips diagnostics without a file and wraps round after the last one that has a file.
TEST_F(BuildCommands, NextDiagnosticCyclesThroughTheOnesThatNameAFile) {
  open_project();
  std::vector<fs::path> files;
  // The files have to exist, because visiting a diagnostic opens its document in the editor.
  for (const char* name : {"one.asm", "four.asm", "six.asm"}) files.push_back(write(name, "x\n"));
  wb().build.status = BuildStatus::Failed;
  // Only entries 1, 4 and 6 of the seven get a file. That leaves gaps before the first and between
  // the others, and puts one on the very last index, where a walk could stop too early.
  wb().build.diagnostics.resize(7);
  for (std::size_t i = 0; i < 7; ++i) wb().build.diagnostics[i].message = "d" + std::to_string(i);
  wb().build.diagnostics[1].file = files[0];
  wb().build.diagnostics[4].file = files[1];
  wb().build.diagnostics[6].file = files[2];

  // Four visits for three files: the fourth shows the wrap back to the first.
  for (const fs::path& expected : {files[0], files[1], files[2], files[0]}) {
    // Set again before each visit, since the visit before it has just cleared the flag.
    wb().sidebar_has_keyboard = true;
    run(message::NextDiagnostic{});
    EXPECT_FALSE(wb().sidebar_has_keyboard) << "keys go to the editor";
    // The document may take more than one step to open, so its focus is awaited and not checked
    // straight after the message.
    EXPECT_TRUE(drive_until([&] {
      return editor_app::focused_document_path(*wb().editor) == expected;
    })) << expected;
  }
  // After the wrap the first of the three files has been visited again, which leaves 1. The list
  // index following that diagnostic, d1, would be 2, so the value is not simply that index.
  EXPECT_EQ(wb().next_diagnostic, 1u);

  // A finished build starts the walk at the first again.
  auto answer = running_build();
  // A failed build is enough to restart the walk; the reset does not depend on success.
  answer.send({"main.asm(3): bad", false});
  tick();
  EXPECT_EQ(wb().next_diagnostic, 0u);

  // One diagnostic without a file leaves the walk nothing to visit, and index 5 lies past the end
  // of a list of one. Neither message may open a tab.
  wb().build.diagnostics = {{.file = std::nullopt, .message = "no file"}};
  const auto before = wb().editor->tabs.tabs.size();
  run(message::NextDiagnostic{});
  run(message::OpenDiagnostic{5});
  EXPECT_EQ(wb().editor->tabs.tabs.size(), before) << "nothing to visit, nothing past the end";
}

TEST_F(BuildCommands, ADiagnosticWithoutLineOrColumnOpensAtTheStart) {
  open_project();
  const fs::path file = write("main.asm", "lda #1\nrts\n");
  // The first entry has neither line nor column, the second has both. Opening the second first
  // moves the caret away from 0, so the later return to 0 proves that the caret was placed and not
  // just left where it was.
  wb().build.diagnostics = {{.file = file, .message = "somewhere"},
                            {.file = file, .message = "here", .line = 2, .column = 2}};
  run(message::OpenDiagnostic{1});
  // Asserted, not just expected: if the caret never reached 8, the check for 0 below could pass
  // without showing anything.
  ASSERT_TRUE(drive_until([&] {
    return editor_app::focused_document_path(*wb().editor) == file &&
           editor_app::focused_leaf(*wb().editor).caret().value == 8;
  }));
  run(message::OpenDiagnostic{0});
  EXPECT_TRUE(
      drive_until([&] { return editor_app::focused_leaf(*wb().editor).caret().value == 0; }));
}

TEST_F(BuildCommands, TheTickTakesTheBuildsAnswerAndShowsAFailure) {
  open_project();
  auto answer = running_build();
  // Queued so that the failure below has something to discard.
  wb().after_build = AfterBuild::RunLastArtifact;
  // Nothing has been sent yet, and the sender is still alive, so this tick must neither finish nor
  // fail the build.
  tick();
  EXPECT_EQ(wb().build.status, BuildStatus::Running) << "no answer yet";
  answer.send({"main.asm(3): bad\n", false});
  tick();
  EXPECT_EQ(wb().build.status, BuildStatus::Failed);
  EXPECT_EQ(wb().build.output, "main.asm(3): bad\n");
  EXPECT_TRUE(wb().output_visible);
  EXPECT_EQ(wb().bottom_tab, tollix_app::BottomTab::Build);
  EXPECT_EQ(wb().after_build, AfterBuild::None) << "a failed build runs nothing";
  // Compares what was stored, not the state in memory, so the tick itself must have saved the
  // layout.
  EXPECT_EQ(stored().output_visible, true) << "the layout is saved at once";
  // Had the queued run been attempted, it would have left the "no runnable artifact" warning that
  // the second half of this test expects.
  EXPECT_FALSE(status()) << "nothing ran";

  // Success runs what was queued: here the run finds the target but no artifact to run.
  auto second = running_build();
  // Queued again, because the failed build above has cleared it.
  wb().after_build = AfterBuild::RunLastArtifact;
  // Empty text with success set to true is a complete answer; a quiet tool is not mistaken for a
  // worker that said nothing.
  second.send({"", true});
  tick();
  EXPECT_EQ(wb().build.status, BuildStatus::Succeeded);
  EXPECT_EQ(status(), (StatusLine{"no runnable artifact \u2014 build first (" +
                                      shortcuts::display_for_chord("\u2318B") + ")",
                                  tollix_app::kWarning}));
}

TEST_F(BuildCommands, ABuildWhoseWorkerNeverAnsweredFailsAndFreesTheNextBuild) {
  {
    auto answer = running_build();  // dropped unsent: the worker ended abnormally
  }
  // The channel is closed without an answer in it, which the tick must treat as a failure.
  // Otherwise the status would stay Running and every later build would be refused.
  tick();
  EXPECT_EQ(wb().build.status, BuildStatus::Failed);
  EXPECT_FALSE(wb().build.job);
  EXPECT_EQ(status(), (StatusLine{"the build stopped without answering", tollix_app::kError}));
  // No project is open, so getting as far as the project refusal shows that the check for a
  // running build has let the command through.
  run(message::Build{});
  EXPECT_EQ(status()->text, open_first()) << "no longer \"a build is already running\"";
}

// Both answers are waiting before the one tick. The status line holds a single message, so the
// text that remains tells which answer was handled last.
TEST_F(BuildCommands, AssetTransferAndImageAnswersInOneTickLeaveTheImagesText) {
  auto [assets_out, assets_in] = jobs::channel<machine_jobs::AssetTransferAnswer>();
  auto [image_out, image_in] = jobs::channel<build_jobs::ImageAnswer>();
  wb().mega65_assets = std::move(assets_in);
  wb().distribution_image = std::move(image_in);
  assets_out.send({true, "GAME.PRG is on the SD card"});
  // The three values of the report come back in the status text: the image's path, the number of
  // files and the bytes of source data.
  image_out.send(build_jobs::ImageReport{"build/game.d64", 3, 1234});
  tick();
  EXPECT_EQ(status(), (StatusLine{"created build/game.d64 with 3 files (1234 bytes of source data)",
                                  tollix_app::kInfo}));
  // Both receivers must be cleared even though only one text can be seen, or the next image or
  // transfer would be refused as still in progress.
  EXPECT_FALSE(wb().mega65_assets);
  EXPECT_FALSE(wb().distribution_image);

  const struct {
    const char* what;
    std::function<void(BuildCommands&)> start;
    StatusLine status;
  } cases[] = {
      {"a failed transfer",
       [](auto& t) {
         // The sender goes out of scope when this step returns, but an answer already sent stays
         // readable. That is what separates this row from the ones that never answered, where the
         // sender is dropped unsent.
         auto [out, in] = jobs::channel<machine_jobs::AssetTransferAnswer>();
         t.wb().mega65_assets = std::move(in);
         out.send({false, "mega65_ftp: no route to host"});
       },
       {"mega65_ftp: no route to host", tollix_app::kError}},
      {"a failed image",
       [](auto& t) {
         auto [out, in] = jobs::channel<build_jobs::ImageAnswer>();
         t.wb().distribution_image = std::move(in);
         out.send(std::unexpected(std::string("disk full")));
       },
       {"disk full", tollix_app::kError}},
      {"a transfer that never answered",
       [](auto& t) {
         t.wb().mega65_assets = jobs::channel<machine_jobs::AssetTransferAnswer>().second;
       },
       {"the asset transfer stopped without answering", tollix_app::kError}},
      {"an image that never answered",
       [](auto& t) { t.wb().distribution_image = jobs::channel<build_jobs::ImageAnswer>().second; },
       {"the distribution image stopped without answering", tollix_app::kError}},
  };
  // These rows share one workbench without a new SetUp. That works because each tick clears the
  // receiver its row has set, and each row overwrites the status of the one before.
  for (const auto& c : cases) {
    c.start(*this);
    tick();
    EXPECT_EQ(status(), c.status) << c.what;
    EXPECT_FALSE(wb().mega65_assets) << c.what;
    EXPECT_FALSE(wb().distribution_image) << c.what;
  }
}

TEST_F(BuildCommands, SendingAssetsNamesOneOrCountsSeveralAndRefusesASecond) {
  using machine_jobs::AssetFile;
  // An asset pairs the path on disk with the name it gets on the MEGA65. A single asset is
  // announced by that second name, GAME.PRG and not a.prg.
  machine_jobs::start_asset_transfer(
      wb(), {"/usr/bin/mega65_ftp", {AssetFile{"/p/a.prg", "GAME.PRG"}}, std::nullopt});
  EXPECT_EQ(status(), (StatusLine{"sending GAME.PRG to the MEGA65\u2026", tollix_app::kInfo}));
  EXPECT_TRUE(wb().mega65_assets);
  // The refusal concerns the transfer under way and comes even though this request lists no files
  // at all.
  machine_jobs::start_asset_transfer(wb(), {"/usr/bin/mega65_ftp", {}, std::nullopt});
  EXPECT_EQ(status()->text, "assets are already on their way to the MEGA65");
  ASSERT_TRUE(drive_until([&] {
    tick();
    return !wb().mega65_assets;
  }));
  // The asset's path is made up, so the transfer is expected to end in an error. The exact text is
  // left open and only printed.
  EXPECT_EQ(status()->level, tollix_app::kError) << "the transfer answered: " << status()->text;

  // Possible only because the wait above let the first transfer finish. From several assets the
  // message gives the count, here 3, and no names.
  machine_jobs::start_asset_transfer(
      wb(),
      {"p", {AssetFile{"/a", "A"}, AssetFile{"/b", "B"}, AssetFile{"/c", "C"}}, std::nullopt});
  EXPECT_EQ(status()->text, "sending 3 assets to the MEGA65\u2026");
  ASSERT_TRUE(drive_until([&] {
    tick();
    return !wb().mega65_assets;
  }));

  // Applies to the next background job only, so it has to stand directly before the start it is
  // meant to refuse.
  jobs::refuse_next_spawn_for_tests("Resource temporarily unavailable");
  machine_jobs::start_asset_transfer(wb(), {"p", {AssetFile{"/a", "A"}}, std::nullopt});
  EXPECT_EQ(status(), (StatusLine{"could not start a background job: Resource temporarily "
                                  "unavailable",
                                  tollix_app::kError}));
  // No receiver may remain after a start that failed, since nobody would ever answer it and later
  // transfers would be refused.
  EXPECT_FALSE(wb().mega65_assets);
}

// Files from outside the project folder go into an image or to a MEGA65 only after the question
// that lists them, asked each time; the image's worker takes only the files confirmed.
TEST_F(BuildCommands, FilesFromOutsideTheProjectGoOnlyOnceConfirmedEachTime) {
  open_project();
  // A second temporary folder, so that the file lies outside home_, which is the project's folder.
  const platform::testing::TempFolder elsewhere;
  const std::string secret = elsewhere / "hostname";
  platform::testing::write_text(secret, "workstation");
  // The asset is given by its absolute path, the same text that the question has to list.
  wb().project->manifest.targets[0].assets = {
      {secret, project::DistributionInputKind::File, std::nullopt}};
  // Asked twice with the same outcome: a cancelled question is not remembered as an answer of
  // either kind.
  for (int asked = 0; asked < 2; ++asked) {
    run(message::CreateDistributionImage{});
    ASSERT_TRUE(wb().confirm) << asked;
    EXPECT_EQ(wb().confirm->title, "Put files from outside the project into the image?");
    EXPECT_EQ(wb().confirm->confirm_label, "Create");
    EXPECT_TRUE(wb().confirm->body.contains("folder:\n" + secret + "\n")) << wb().confirm->body;
    // The question comes before the build that precedes an image, so cancelling leaves neither a
    // build nor a queued step behind.
    EXPECT_EQ(wb().build.status, BuildStatus::Idle) << "nothing is built before the answer";
    EXPECT_EQ(wb().after_build, AfterBuild::None);
    run(message::CancelConfirm{});
    EXPECT_FALSE(wb().confirm);
  }
  run(message::CreateDistributionImage{});
  run(message::AcceptConfirm{});
  // Accepting records exactly the files that were listed. The image's worker later compares
  // against this list.
  EXPECT_EQ(wb().image_outside_confirmed, std::vector<fs::path>{secret});

  // The build ends; the image takes the confirmed file, and a second image, unasked, does not.
  const auto image_after_build = [&] {
    // Stands in for a finished build: status and artifact are set by hand and the image is started
    // directly, without passing through the question. The call returns the status line left once
    // the worker has answered.
    wb().build.status = BuildStatus::Succeeded;
    wb().build.artifacts = {{write("main.prg", "\x01\x08"), "c64-prg"}};
    build::write_fresh_image(wb());
    EXPECT_TRUE(drive_until([&] {
      tick();
      return !wb().distribution_image;
    }));
    return status().value_or(StatusLine{});
  };
  // The order of the two calls matters. The first uses up the confirmation given above, so the
  // second meets the same file with an empty list and is refused.
  EXPECT_EQ(image_after_build().level, tollix_app::kInfo);
  EXPECT_TRUE(wb().image_outside_confirmed.empty()) << "one image, one answer";
  EXPECT_EQ(
      image_after_build(),
      (StatusLine{secret + " lies outside the project folder and was not confirmed for the image",
                  tollix_app::kError}));

  // The last value is the MEGA65's address, which the question must show next to the files.
  machine_jobs::AssetUpload upload{
      "/usr/bin/mega65_ftp", {machine_jobs::AssetFile{secret, "hostname"}}, "10.0.0.65"};
  // The files to ask about are listed separately from the files to send; here both name the same
  // one.
  upload.outside = {secret};
  // Declining comes first, because an accepted transfer would still be under way and the second
  // start would be refused for that reason.
  for (const bool accept : {false, true}) {
    machine_jobs::start_asset_transfer(wb(), upload);
    EXPECT_FALSE(wb().mega65_assets) << "nothing is sent before the answer";
    ASSERT_TRUE(wb().confirm);
    EXPECT_EQ(wb().confirm->confirm_label, "Send");
    EXPECT_TRUE(wb().confirm->body.contains("go to the MEGA65 at 10.0.0.65:\n" + secret + "\n"))
        << wb().confirm->body;
    run(accept ? WorkbenchMessage(message::AcceptConfirm{})
               : WorkbenchMessage(message::CancelConfirm{}));
    EXPECT_EQ(bool(wb().mega65_assets), accept);
  }
  EXPECT_EQ(status()->text, "sending hostname to the MEGA65\u2026");
  // Lets the worker finish before the temporary folder holding its file goes out of scope.
  ASSERT_TRUE(drive_until([&] {
    tick();
    return !wb().mega65_assets;
  }));
}

TEST_F(BuildCommands, RunChoosesTheArtifactAndItsDestination) {
  // A file that exists but cannot be executed: planned, then refused by the executor.
  const tollix_test::ScopedEnv env{"X64SC"};
  const platform::testing::TempFolder bin;
  // Only a path at this point. The file is written inside the loop and is not given the right to
  // execute, so looking it up succeeds and starting it fails.
  const std::string emulator = bin / "x64sc-not-executable";
  ::setenv("X64SC", emulator.c_str(), 1);
  // Shared by the rows with a failed and with a running build: both must ignore the program on
  // disk.
  const StatusLine build_first{
      "no runnable artifact \u2014 build first (" + shortcuts::display_for_chord("\u2318B") + ")",
      tollix_app::kWarning};
  const struct {
    const char* what;
    const char* run_target;
    // The build's status decides whether the file on disk may be run. Idle accepts what an earlier
    // build left; Failed and Running do not, although the same build/main.prg exists in every row.
    BuildStatus status;
    StatusLine shown;
  } cases[] = {
      {"after opening, the program an earlier build left, which the executor cannot start",
       "vice-x64sc",
       BuildStatus::Idle,
       {"failed to start " + emulator + ": cannot execute " + emulator + ": Permission denied",
        tollix_app::kError}},
      {"a C64 Ultimate with no machine in the shared setup",
       "c64-ultimate",
       BuildStatus::Idle,
       {"no C64 Ultimate host configured \u2014 add a default C64 Ultimate in the Settings "
        "\u25B8 Machine machine list, e.g. c64u.local",
        tollix_app::kError}},
      {"after a failed build, not the old program", "vice-x64sc", BuildStatus::Failed, build_first},
      {"while a build runs", "vice-x64sc", BuildStatus::Running, build_first},
      {"an unknown destination, quoted",
       "VICE \"x64\"",
       BuildStatus::Idle,
       {"no run adapter registered for \"VICE \\\"x64\\\"\"", tollix_app::kError}},
  };
  // The message quotes an unknown destination and escapes quotes within it, so VICE "x64" appears
  // with a backslash before each inner quote.
  for (const auto& c : cases) {
    SetUp();
    open_project();
    project::Target& target = wb().project->manifest.targets[0];
    target.toolchain = "acme";
    // The program to run is derived from the entry: main.asm leads to build/main.prg, which is why
    // the file written below carries that name.
    target.entry = "main.asm";
    target.run_target = c.run_target;
    // The folder has to be made first, because write() does not create it.
    fs::create_directories(home_ / "build");
    write("build/main.prg", "\x01\x08");
    wb().build.status = c.status;
    platform::testing::write_text(emulator, "");
    run(message::Run{});
    // The text is read only when there is a status, since dereferencing an empty optional is
    // undefined.
    EXPECT_EQ(status(), c.shown) << c.what << ": " << (status() ? status()->text : "");
    TearDown();
  }
}

TEST_F(BuildCommands, RunStartsTheEmulatorAndTheTickForgetsItWhenItEnds) {
  const tollix_test::ScopedEnv env{"X64SC"};
  open_project();
  project::Target& target = wb().project->manifest.targets[0];
  target.toolchain = "acme";
  target.entry = "main.asm";
  target.run_target = "vice-x64sc";
  fs::create_directories(home_ / "build");
  write("build/main.prg", "\x01\x08");
  const fs::path emulator = home_ / "x64sc";
  tollix_test::fake_program(emulator, "echo \"$@\" > \"$0.args\"\n");
  ::setenv("X64SC", emulator.c_str(), 1);
  run(message::Run{});
  EXPECT_EQ(status(), std::nullopt) << "a started program leaves the status line alone";
  // A script this short may already have ended, but only a tick notices that, so the flag is still
  // set here.
  ASSERT_TRUE(wb().run.running);
  ASSERT_TRUE(drive_until([&] {
    tick();
    return !wb().run.running;
  }));
  // Read only after the run has ended, when the file is complete. The artifact's path is the
  // single argument, and the newline comes from echo.
  EXPECT_EQ(platform::testing::read_text(emulator.native() + ".args"),
            (home_ / "build/main.prg").native() + "\n");
  EXPECT_EQ(status(), std::nullopt) << "a clean exit says nothing";

  // One that cannot start says so, since its streams go nowhere.
  tollix_test::fake_program(emulator, "echo 'cannot open display, no ROMs found' >&2\nexit 1\n");
  // The script was replaced under the same path, so X64SC still points to it and only its
  // behaviour differs.
  run(message::Run{});
  ASSERT_TRUE(drive_until([&] {
    tick();
    return !wb().run.running;
  }));
  // The message uses the program's file name without its folder. The text the script wrote to
  // standard error does not appear; only the exit code is known.
  EXPECT_EQ(status(), (StatusLine{"x64sc exited at once: exit code 1", tollix_app::kError}));
}

TEST_F(BuildCommands, AMissingToolNamesTheMachinesSetUpItem) {
  const struct {
    const char* machine;
    // Empty for a machine without a set-up item to point to. The build still fails there, but the
    // status line stays silent.
    std::optional<StatusLine> shown;
  } cases[] = {
      {"c64", StatusLine{"a tool is missing \u2014 File \u25B8 Set Up Commodore 64\u2026",
                         tollix_app::kError}},
      {"mega65",
       StatusLine{"a tool is missing \u2014 File \u25B8 Set Up MEGA65\u2026", tollix_app::kError}},
      {"vic20", std::nullopt},
  };
  // The missing tool in every row is the one the kickassembler toolchain needs.
  const tollix_test::ScopedEnv env{"KICKASS_JAR"};
  for (const auto& c : cases) {
    SetUp();
    open_project();
    project::Target& target = wb().project->manifest.targets[0];
    target.machine = c.machine;
    target.toolchain = "kickassembler";
    target.entry = "main.asm";
    run(message::Build{});
    EXPECT_EQ(wb().build.status, BuildStatus::Failed) << c.machine;
    EXPECT_EQ(status(), c.shown) << c.machine;
    TearDown();
  }
}

TEST_F(BuildCommands, TheFreshImageIsLabelledByTheTargetsDefaultDistribution) {
  for (const auto& [machine, label] : {std::pair{"c64", "D64"}, {"mega65", "D81"}}) {
    SetUp();
    open_project();
    wb().project->manifest.targets[0].machine = machine;
    wb().build.status = BuildStatus::Succeeded;
    // The artifact's file is never written. The label is announced as soon as the image is
    // started, so it does not depend on whether the worker succeeds.
    wb().build.artifacts = {{home_ / "build/main.prg", "c64-prg"}};
    build::write_fresh_image(wb());
    EXPECT_EQ(status(),
              (StatusLine{std::string("creating fresh ") + label + " distribution image\u2026",
                          tollix_app::kInfo}))
        << machine;
    EXPECT_TRUE(wb().distribution_image) << machine;
    // The worker has to answer before TearDown, so that no job is left over for the next row.
    ASSERT_TRUE(drive_until([&] {
      tick();
      return !wb().distribution_image;
    }));
    TearDown();
  }
}

TEST(RunTargets, MachineQuestionsAreAnsweredFromTheSharedSetup) {
  project::ActiveTarget context;
  // Two machines of the same kind are needed to tell the default, Desk U64, from the one a target
  // picks by name, Lab.
  const auto desk = setup_store::add_machine(context.setup, setup_store::MachineKind::c64u,
                                             "Desk U64", "192.168.1.64");
  ASSERT_TRUE(desk);
  ASSERT_TRUE(setup_store::set_default_machine(context.setup, *desk));
  ASSERT_TRUE(
      setup_store::add_machine(context.setup, setup_store::MachineKind::c64u, "Lab", "10.0.0.9"));
  // Built before the target's choice is set below, yet the later lookup sees that choice. The
  // settings therefore read the context itself and not a snapshot, and the context has to outlive
  // them.
  const run_targets::TargetLaunchSettings settings(context);
  EXPECT_EQ(settings.machine_setting("c64-ultimate", "host"),
            run::SettingAnswer(std::string("192.168.1.64")))
      << "the default machine of the kind";
  EXPECT_EQ(settings.machine_setting_for("c64-ultimate", "host", std::string(" lab ")),
            run::SettingAnswer(std::string("192.168.1.64")))
      << "the planner's name is not used: the target's own choice decides";
  // The name is stored as " lab " while the machine is called "Lab", so the match must ignore
  // surrounding spaces and letter case.
  context.target.settings["c64-ultimate"] =
      zqm::json::Value(zqm::json::Object{{"machine", zqm::json::Value(" lab ")}});
  EXPECT_EQ(settings.machine_setting("c64-ultimate", "host"),
            run::SettingAnswer(std::string("10.0.0.9")))
      << "the machine the target names";
  EXPECT_EQ(settings.settings_page("c64-ultimate", "host"), "Machine");
  // Two layers: the outer value says that the question could be answered, the inner one is empty
  // because there is no password. A failed lookup would leave the outer one empty.
  const auto password = settings.machine_password("c64-ultimate");
  EXPECT_TRUE(password.has_value() && !password->has_value())
      << "no password recorded, no keychain asked";
}

TEST(RunTargets, TheEightDestinationsAndWhatTheirRequestsCarry) {
  const struct {
    const char* key;
    std::vector<std::string_view> fields;
  } table[] = {
      {"apollo", {"machine", "drawer"}},
      {"winuae", {"program", "config", "deploy_dir"}},
      {"fs-uae", {"program", "config", "deploy_dir", "launcher"}},
      {"amiberry", {"program", "config", "deploy_dir"}},
      {"mega65-etherload", {"program", "machine", "ftp"}},
      {"xemu-xmega65", {"program"}},
      {"c64-ultimate", {"machine"}},
      {"vice-x64sc", {"program"}},
  };
  for (const auto& row : table) {
    const run_targets::RunTarget* destination = run_targets::by_id(row.key);
    ASSERT_NE(destination, nullptr) << row.key;
    std::vector<std::string_view> keys;
    // Compared as whole lists, so a field that is added, missing or in another order fails the
    // row.
    for (const auto& field : destination->settings_fields()) keys.push_back(field.key);
    EXPECT_EQ(keys, row.fields) << row.key;
  }
  EXPECT_EQ(run_targets::by_id("VICE-x64sc"), nullptr) << "case-sensitive";
  // The indexes follow the table above: field 0 of mega65-etherload is "program" and field 1 of
  // apollo is "drawer". The table has already asserted that both destinations exist.
  EXPECT_TRUE(run_targets::by_id("mega65-etherload")->settings_fields()[0].required);
  EXPECT_TRUE(run_targets::by_id("apollo")->settings_fields()[1].per_target);

  project::ActiveTarget context;
  context.project_folder = "/p";
  context.target.run_arguments = "-warp";
  // The machine is stored under the destination's own key, which the vice-x64sc request below
  // relies on not finding.
  settings_map::set_str(context.target.settings, "c64-ultimate", "machine",
                        zqm::json::Value{std::string("u1")});
  const build::Artifact artifact{"/p/build/main.prg", "c64-prg"};
  // The request carries the artifact's path and kind, the destination, the project folder, the
  // target's run arguments and the machine named for that destination.
  EXPECT_EQ(machine_settings::run_context(context, "c64-ultimate", artifact),
            (run::RunRequest{"/p/build/main.prg", "c64-prg", "c64-ultimate", "/p", "-warp", "u1"}));
  const run::RunRequest vice = machine_settings::run_context(context, "vice-x64sc", artifact);
  EXPECT_EQ(vice.machine, std::nullopt) << "only the key's own entry names a machine";
  context.target.run_arguments.clear();
  // Cleared arguments arrive as an empty string, with nothing left of the "-warp" used before.
  EXPECT_EQ(machine_settings::run_context(context, "vice-x64sc", artifact).run_arguments, "");
}

}  // namespace build_arms_test

// The tool jobs: an installation's progress burst and answer taken in one tick, the folder a
// pin installs into, one installation at a time, and the hosted manifest's result taken only
// once its thread has given it.
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/discovery/tools/discovery.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/src/manifest/tool_jobs.hpp"
#include "tollix/src/updates/updates.hpp"
#include "tollix/tests/app/support.hpp"

namespace tool_jobs_test {

namespace fs = std::filesystem;
namespace event = tool_jobs::install_event;
using manifest::InstallPhase;
using manifest::InstallResult;
using manifest::ToolPin;
using tollix_app::StatusLine;
namespace install_error = manifest::install_error;

// The status texts are put together from these fields: success reads package and version
// ("GTK3VICE 3.9 installed."), the mismatch of pinned bytes reads label and version, and the text
// about a changed vendor file names the host taken from the URL.
const ToolPin kVice{.adapter_id = "vice-x64sc",
                    .field_key = "program",
                    .label = "VICE x64sc",
                    .version = "3.9",
                    .url = "https://vice.example/GTK3VICE-3.9-win64.zip",
                    .vendor = "vice",
                    .package = "GTK3VICE",
                    .member = "bin/x64sc"};

class ToolJobs : public tollix_test::WorkbenchTest {
 public:
  // The base goes first because the lines after it use the workbench and home folder it provides.
  // With the path set here, a result recorded by a tick lands in the test's own home folder.
  void SetUp() override {
    WorkbenchTest::SetUp();
    wb().shared_setup_path = home_ / "shared-setup.json";
  }
  // Sends one Tick through update and lets the runner carry out whatever that returns. Jobs are
  // collected inside this call, so a test decides exactly when a waiting result is taken.
  void tick() {
    static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
  }
  // Dereferences without a check: call it only after asserting that an installation is present. A
  // tick that takes a result or finds the channel closed clears it.
  tool_jobs::Installation& installation() { return *wb().tool_jobs->installation; }
};

TEST_F(ToolJobs, OneTickTakesTheWholeProgressBurstAndTheAnswer) {
  struct Case {
    const char* name;
    std::vector<event::Progress> burst;
    // The value the installer body returns: a program path on success, or an error. In
    // DigestMismatch the first digest is the pinned one and the second the one found, and the
    // final flag picks between the two failure texts. Both digests are cut to twelve characters
    // for display.
    InstallResult result;
    StatusLine shown;  // a failure in the pin's own words
  } cases[] = {
      {"installed",
       {{100, InstallPhase::Downloading},
        {250, InstallPhase::Downloading},
        {300, InstallPhase::Verifying},
        {300, InstallPhase::Unpacking}},
       fs::path("/tools/vice/x64sc"),
       {"GTK3VICE 3.9 installed.", tollix_app::kInfo}},
      {"checksum mismatch",
       {{100, InstallPhase::Downloading}, {300, InstallPhase::Verifying}},
       std::unexpected(
           install_error::DigestMismatch{std::string(64, 'a'), std::string(64, 'b'), true}),
       {"VICE x64sc 3.9 did not match the bytes we pinned (bbbbbbbbbbbb instead "
        "of aaaaaaaaaaaa), so nothing was installed.",
        tollix_app::kError}},
      {"the vendor's file moved on",
       {{100, InstallPhase::Downloading}, {300, InstallPhase::Verifying}},
       std::unexpected(
           install_error::DigestMismatch{std::string(64, 'a'), std::string(64, 'b'), false}),
       {"vice.example now serves something other than the 3.9 we tested \u2014 "
        "its bytes hash to bbbbbbbbbbbb, not aaaaaaaaaaaa. Nothing was "
        "installed; download it yourself if you want the newer one.",
        tollix_app::kError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The body runs to its end before the tick, so everything it sent waits in the channel.
    auto [sender, receiver] = jobs::channel<tool_jobs::InstallEvent>();
    // The installer lambda captures the case by reference, which holds because install calls it on
    // this thread and returns only after it has finished. Each report becomes a Progress event and
    // the returned result a Finished event behind them.
    tool_jobs::install(
        sender, kVice,
        [&](const ToolPin&, const fs::path&, const manifest::ProgressReport& report) {
          for (const auto& p : c.burst) report(p.bytes, p.phase);
          return c.result;
        });
    { auto dropped = std::move(sender); }
    // Carried while no wizard is open: the result goes to the status line.
    wb().tool_jobs->installation =
        tool_jobs::Installation{kVice, 0, InstallPhase::Downloading, std::move(receiver)};
    // In the first case five messages are waiting, four reports and the result. A tick that took
    // one message at a time would leave the installation in place and fail the next check.
    tick();
    EXPECT_FALSE(wb().tool_jobs->installation);
    EXPECT_EQ(wb().status, c.shown);
  }
  // Loaded after all three cases, so this also shows that the two failed installations left the
  // path recorded by the first one as it was.
  const auto recorded = setup_store::load(wb().shared_setup_path);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(setup_store::managed_tool_setting(*recorded, "vice-x64sc", "program"),
            "/tools/vice/x64sc");
}

TEST_F(ToolJobs, ProgressKeepsTheLastReportUntilTheWorkerStopsWithoutAnswering) {
  auto [sender, receiver] = jobs::channel<tool_jobs::InstallEvent>();
  // Starts at 0 bytes and Downloading, so the values checked after the tick can only have come
  // from the two reports sent below.
  wb().tool_jobs->installation =
      tool_jobs::Installation{kVice, 0, InstallPhase::Downloading, std::move(receiver)};
  for (const event::Progress& p : {event::Progress{42, InstallPhase::Downloading},
                                   event::Progress{99, InstallPhase::Verifying}})
    ASSERT_TRUE(sender.send(p));
  // Both reports are taken in this tick and the later one replaces the earlier: 42 bytes
  // Downloading gives way to 99 bytes Verifying. The sender is still alive, so an empty channel
  // here means that work goes on.
  tick();
  ASSERT_TRUE(wb().tool_jobs->installation) << "no result yet";
  EXPECT_EQ(installation().bytes, 99u);
  EXPECT_EQ(installation().phase, InstallPhase::Verifying);
  EXPECT_FALSE(wb().status);

  { auto dropped = std::move(sender); }
  // Now the only sender is gone and no Finished event was sent. The closed channel has to be
  // turned into an error and the installation removed, or it would look busy for good and block
  // later ones.
  tick();
  EXPECT_FALSE(wb().tool_jobs->installation);
  EXPECT_EQ(wb().status, (StatusLine{"the download of VICE x64sc 3.9 stopped without answering",
                                     tollix_app::kError}));
}

// A download and a machine request that both end in one tick: the request is taken after the
// setup's jobs, so its text is the one the status line keeps.
TEST_F(ToolJobs, AMachineRequestEndingInTheSameTickHasTheLastWord) {
  auto [sender, receiver] = jobs::channel<tool_jobs::InstallEvent>();
  wb().tool_jobs->installation =
      tool_jobs::Installation{kVice, 0, InstallPhase::Downloading, std::move(receiver)};
  // Neither channel ever carries a message. Both senders are dropped before the tick, so each job
  // ends by its channel closing and each has an error text to put in the single status line.
  auto [reply, replies] = jobs::channel<machine_jobs::MachineRequestReply>();
  wb().machine_request =
      tollix_app::MachineRequest{std::move(replies), "pausing C64 Ultimate\u2026", "C64 Ultimate"};
  { auto dropped = std::move(sender); }
  { auto dropped = std::move(reply); }
  tick();
  EXPECT_FALSE(wb().tool_jobs->installation);
  EXPECT_FALSE(wb().machine_request);
  EXPECT_EQ(wb().status,
            (StatusLine{"C64 Ultimate: the request ended without a result", tollix_app::kError}));
}

TEST_F(ToolJobs, APinInstallsUnderTheDataFoldersToolsUnlessItIsMarkedForPrograms) {
  std::vector<fs::path> folders;
  // Stands in for the download: it notes the folder it was given and answers with a path inside
  // it, so the test sees where install sends each pin and touches no network.
  const manifest::Installer record = [&](const ToolPin&, const fs::path& folder,
                                         const manifest::ProgressReport&) -> InstallResult {
    folders.push_back(folder);
    return folder / "x64sc";
  };
  // A copy that differs from kVice in this flag alone, so any difference in folder comes from the
  // flag.
  ToolPin programs = kVice;
  programs.programs_folder = true;
  std::vector<tool_jobs::InstallEvent> sent;
  for (const ToolPin& pin : {kVice, programs}) {
    auto [sender, receiver] = jobs::channel<tool_jobs::InstallEvent>();
    tool_jobs::install(sender, pin, record);
    // Taken without waiting, and the value is dereferenced unchecked. That works because install
    // has already run the installer and sent its event, and this installer reports no progress, so
    // the first event is the Finished one.
    sent.push_back(*receiver.try_receive().value);
  }
  ASSERT_EQ(folders,
            (std::vector<fs::path>{*manifest::data_root() / "tools", *manifest::install_root()}));
  // If both roots were the same folder, the comparison above would hold even with the flag
  // ignored. This line makes sure the two really differ.
  EXPECT_NE(folders[0], folders[1]);
  EXPECT_EQ(std::get<event::Finished>(sent[0]).result, folders[0] / "x64sc");
  EXPECT_EQ(std::get<event::Finished>(sent[1]).result, folders[1] / "x64sc");
}

TEST_F(ToolJobs, ASecondInstallationWaitsForTheFirst) {
  // A wizard of its own; the result is taken here rather than by the tick, whose success would
  // search the tools again.
  wb().setup_wizard = setup::SetupWizard{};
  // Polls every two milliseconds for at most thirty seconds. If the worker never answers, the
  // returned line is empty and the comparison at the call fails, so the test does not hang.
  auto take = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<StatusLine> line;
    while (!line && std::chrono::steady_clock::now() < deadline) {
      line = setup::take_install_result(wb().setup_wizard->install, wb().shared_setup_path);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return line;
  };
  std::promise<void> go;
  // A shared future can be copied, so the lambda that captures it can be copied too. A plain
  // future would make the lambda move-only.
  std::shared_future<void> gate = go.get_future().share();
  ToolPin other = kVice;
  other.adapter_id = "acme";
  const ToolPin table[] = {kVice, other};
  // This installer blocks on the gate, so the first installation is certain to be unfinished when
  // the second is requested. Without the gate the outcome would depend on thread timing.
  manifest::start_install(wb(), "vice-x64sc", "program", table,
                          [gate](const ToolPin&, const fs::path&, const manifest::ProgressReport&) {
                            gate.wait();
                            return InstallResult(fs::path("/tools/x64sc"));
                          });
  // Requested while the slot is taken, so it must leave the running installation alone. The pin
  // check below still finds kVice, and the real installer passed here is not started for acme.
  manifest::start_install(wb(), "acme", "program", table, manifest::install_tool);
  EXPECT_EQ(wb().setup_wizard->install->pin, kVice);
  go.set_value();
  EXPECT_EQ(take(), (StatusLine{"GTK3VICE 3.9 installed.", tollix_app::kInfo}));
  // Taking the result has to empty the slot as well. The loop below relies on that, because each
  // of its installations can start only when none is held.
  EXPECT_FALSE(wb().setup_wizard->install);

  // A pinned pair installs that pin with the real installer, which finds its copy already in
  // place (the marker naming the pin's digest) and downloads nothing. The text names the pin's
  // package, not its label.
  struct Pinned {
    const char* field;
    const char* label;
    const char* shown;
  };
  for (const Pinned& p :
       {Pinned{"jar", "KickAssembler", "KickAssembler 5.25 installed."},
        Pinned{"java", "Java runtime (Temurin JRE)", "Temurin JRE 21 21.0.12.1 installed."}}) {
    SCOPED_TRACE(p.field);
    const ToolPin* pin =
        manifest::find_pin(manifest::hosted::pins_in_force(), "kickassembler", p.field);
    ASSERT_NE(pin, nullptr);
    // The folder is worked out from the pin by the same functions the installer uses, so the
    // prepared copy lies where the installer will look for it.
    const auto tools = manifest::tools_folder(*pin);
    ASSERT_TRUE(tools);
    const fs::path program = manifest::installed_program_path(*pin, *tools);
    fs::create_directories(program.parent_path());
    std::ofstream(program) << p.field;
    // An empty return means the marker was written. Both the program file and the marker must
    // exist before start_install, since together they let the installer accept the copy without
    // fetching anything.
    ASSERT_EQ(manifest::add_to_marker(manifest::install_folder(*pin, *tools), pin->sha256),
              std::nullopt);
    // Without a table and an installer this overload uses the pins in force and the real
    // installer, which is why the copy was prepared from pins_in_force.
    manifest::start_install(wb(), "kickassembler", p.field);
    ASSERT_TRUE(wb().setup_wizard->install);
    EXPECT_EQ(wb().setup_wizard->install->pin.label, p.label);
    EXPECT_EQ(take(), (StatusLine{p.shown, tollix_app::kInfo}));
    const auto recorded = setup_store::load(wb().shared_setup_path);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(setup_store::managed_tool_setting(*recorded, "kickassembler", p.field),
              program.string());
  }
}

TEST_F(ToolJobs, ASearchWithoutReadableToolSettingsStartsNothing) {
  const std::string unreadable = break_shared_setup();
  const auto refused = shared_setup::start_discovery(wb().shared_setup_path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), unreadable);

  // Makes the setup readable again, so that the second refusal can only come from the thread that
  // fails to start and not from the broken file.
  std::ofstream(wb().shared_setup_path) << "{}";
  jobs::refuse_next_spawn_for_tests("no threads left");
  const auto no_thread = shared_setup::start_discovery(wb().shared_setup_path);
  ASSERT_FALSE(no_thread);
  EXPECT_EQ(no_thread.error(), "could not start a background job: no threads left");
}

TEST_F(ToolJobs, TheSearchChecksEachConfiguredToolWhereTheSharedSetupPutsIt) {
  wb().shared_setup_path = home_ / "shared-setup.json";
  const fs::path missing = home_ / "gone" / "acme";
  // The path is written with two spaces on either side of it inside the JSON string. The expected
  // finding holds the bare path, so the search must trim before it checks the file.
  std::ofstream(wb().shared_setup_path)
      << R"({"tools": {"acme": {"program": "  )" << missing.string() << R"(  "}}})";
  auto search = shared_setup::start_discovery(wb().shared_setup_path);
  ASSERT_TRUE(search) << search.error();
  jobs::Slot<discovery::Findings> slot = std::move(*search);
  jobs::Received<discovery::Findings> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Empty means the search is still running, so the loop goes on until something else arrives or
  // sixty seconds pass. After a timeout the poll is still Empty and the assertion below fails.
  while ((got = jobs::collect(slot)).poll == jobs::Poll::Empty &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(got.poll, jobs::Poll::Answer);
  // There are two layers here: the slot has delivered an answer, and that answer may itself be an
  // error. The findings can be read only once both have been checked.
  ASSERT_TRUE(*got.value) << got.value->error();
  const discovery::ToolFinding* acme = nullptr;
  for (const discovery::ToolFinding& finding : **got.value) {
    if (finding.entry->adapter_id == "acme" && finding.entry->field_key == "program")
      acme = &finding;
  }
  ASSERT_NE(acme, nullptr);
  // The configured folder was never created, so the entry must be Broken and must name that path.
  // An acme found elsewhere on the computer may not take its place.
  EXPECT_EQ(acme->state, discovery::ToolState(discovery::tool_state::Broken{
                             missing, std::string(discovery::kMissingConfigured)}))
      << "the trimmed setting is checked, not what the search finds elsewhere";
}

// A status told apart from others by its publication.
manifest::ManifestStatus status_published(std::string published) {
  manifest::ManifestStatus status;
  status.published = std::move(published);
  return status;
}

TEST_F(ToolJobs, TheManifestResultIsTakenOnlyOnceItsThreadHasGivenIt) {
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  auto& state = *wb().update_check;
  auto [check, refused] = tool_jobs::start_joined<manifest::ManifestStatus>([gate] {
    gate.wait();
    return status_published("test");
  });
  ASSERT_FALSE(refused);
  state.thread = std::move(check);
  // The gate is opened only further down, by this same thread. A tick that waited for the result
  // would therefore never return, so getting past this line is part of the proof.
  tick();
  EXPECT_TRUE(state.thread) << "not ready: kept for a later tick, and the tick did not wait";
  EXPECT_FALSE(state.answer);

  go.set_value();
  // Waits for the thread to finish before ticking, so that the tick is sure to find the result
  // ready. Without this the check would race with the thread.
  state.thread->wait();
  tick();
  EXPECT_FALSE(state.thread);
  ASSERT_TRUE(state.answer);
  EXPECT_EQ(std::get<manifest::ManifestStatus>(*state.answer), status_published("test"));

  // A thread that ends without a result.
  auto [failing, _] = tool_jobs::start_joined<manifest::ManifestStatus>(
      []() -> manifest::ManifestStatus { throw std::runtime_error("gone"); });
  state.thread = std::move(failing);
  state.thread->wait();
  tick();
  EXPECT_FALSE(state.thread);
  ASSERT_TRUE(state.answer);
  // The answer holds either a status or a text. An exception thrown on the thread ends up as the
  // text, and what it said, "gone", is not shown.
  EXPECT_EQ(std::get<std::string>(*state.answer), "the check stopped without answering");
}

TEST_F(ToolJobs, TwoUpdateChecksReportTheSameStatus) {
  std::vector<manifest::ManifestStatus> seen;
  for (int i = 0; i < 2; ++i) {
    // Each round runs a complete check with a state of its own, waits for its thread and takes the
    // result directly, without a tick. The two statuses can then be compared as whole values.
    updates::UpdateCheckState state = updates::start_at_boot(true, false);
    ASSERT_TRUE(state.thread);
    state.thread->wait();
    updates::take_check_result(state);
    ASSERT_TRUE(state.answer);
    seen.push_back(std::get<manifest::ManifestStatus>(*state.answer));
  }
  EXPECT_EQ(seen[0], seen[1]);
  const std::string text = manifest::status_text(seen[0]);
  EXPECT_TRUE(text.starts_with("Tool manifest: ")) << text;
  EXPECT_TRUE(seen[0].note) << text;
  EXPECT_FALSE(updates::start_at_boot(false, false).thread) << "checks off: nothing starts";
}

}  // namespace tool_jobs_test

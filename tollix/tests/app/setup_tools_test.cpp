// The setup wizard's tool rows and what they start: rows made from a search's answer with their
// tested-version notes, an install from a row run by the real installer against a loopback
// server while wizards close and open, the install's failure texts, the found paths written
// into empty fields only, the download flag, a picked tool path; then the chooser's ready
// kinds, whether a kind's hardware is set up, and sample copies into a projects folder.
//
// The shared setup is a real file in the test's home; the tool search and the manifest status
// are channels the test answers itself.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/setup/wizard_steps_view.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/install.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/manifest/loopback_server.hpp"

namespace setup_tools_test {

namespace fs = std::filesystem;
namespace st = discovery::tool_state;
namespace note = setup::version_note;
using manifest::InstallResult;
using manifest::ToolPin;
using tollix_app::StatusLine;
using zqm::json::Value;

discovery::ToolFinding found(std::string_view tool, std::string_view field,
                             discovery::ToolState state) {
  return {discovery::known_tool(tool, field), std::move(state)};
}

// The shared setup as the file holds it, the tool search and the manifest status as the test
// answers them.
class TestSources final : public setup::WizardSources {
 public:
  std::expected<setup_store::SetupDocument, std::string> load_setup(const fs::path& path) override {
    auto document = setup_store::load(path);
    if (!document) return std::unexpected(document.error().text());
    return std::move(*document);
  }
  std::expected<jobs::Receiver<discovery::Findings>, std::string> start_tool_search(
      const fs::path&) override {
    if (refuse_search) return std::unexpected(*refuse_search);
    auto [sender, receiver] = jobs::channel<discovery::Findings>();
    searches.push_back(std::move(sender));
    return std::move(receiver);
  }
  std::expected<fs::path, std::string> find_c_compiler() override {
    return std::unexpected("no C compiler here");
  }
  // The first wizard's status thread is the test's promise; later wizards get none.
  tool_jobs::JoinSlot<manifest::ManifestStatus> start_manifest_status() override {
    if (std::exchange(status_given, true)) return std::nullopt;
    return status.get_future();
  }

  // The newest search's sender; the older ones stay open until the test ends.
  void answer(discovery::Findings findings) {
    ASSERT_FALSE(searches.empty());
    ASSERT_TRUE(searches.back().send(std::move(findings)));
  }

  std::vector<jobs::Sender<discovery::Findings>> searches;
  std::optional<std::string> refuse_search;
  std::promise<manifest::ManifestStatus> status;
  bool status_given = false;
};

class WizardTools : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    sources_ = std::make_shared<TestSources>();
    setup::use_sources_for_tests(sources_);
    wb().shared_setup_path = home_ / "shared" / "setup.json";
    fs::create_directories(wb().shared_setup_path.parent_path());
  }
  void TearDown() override {
    setup::use_sources_for_tests(nullptr);
    WorkbenchTest::TearDown();
  }
  void run(tollix_app::WorkbenchMessage m) {
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  void tick() { run(tollix_app::message::Tick{}); }
  // Ticks until `done` holds; a minute at most, so a loaded machine only makes it slower.
  bool tick_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  void open(const std::string& kind) {
    auto made = setup::wizard_for_kind(kind, wb().shared_setup_path);
    ASSERT_TRUE(made) << made.error();
    setup::open_wizard(wb(), std::move(*made));
  }
  setup::SetupWizard& wizard() { return *wb().setup_wizard; }
  // Gives the wizard's search its answer and takes it in.
  void search_finds(std::vector<discovery::ToolFinding> findings) {
    sources_->answer(std::move(findings));
    tick();
    ASSERT_TRUE(wizard().tool_rows);
  }
  void write_setup(const std::string& text) { std::ofstream(wb().shared_setup_path) << text; }
  setup_store::SetupDocument setup_document() {
    auto document = setup_store::load(wb().shared_setup_path);
    EXPECT_TRUE(document);
    return document ? std::move(*document) : setup_store::SetupDocument{};
  }
  std::optional<std::string> tool_field(const std::string& tool, const std::string& field) {
    return setup_store::tool_setting(setup_document(), tool, field);
  }
  fs::path file(const std::string& name) {
    const fs::path path = home_ / "files" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    return path;
  }

  std::shared_ptr<TestSources> sources_;
};

TEST(SetupToolRows, RowsFollowTheKindsTableWithTheirTestedVersionNotes) {
  const std::vector<discovery::ToolFinding> answer = {
      found("petcat", "program", st::Ok{"/bin/petcat", "3.8"}),
      found("acme", "program", st::Ok{"/bin/acme", "0.97"}),
      found("kickassembler", "jar", st::Found{"/lib/KickAss.jar", "not run"}),
      found("kickassembler", "java", st::Ok{"/bin/java", std::nullopt}),
      // A second finding of the same setting is not looked at.
      found("acme", "program", st::Missing{}),
  };
  const auto rows = setup::tool_rows(answer, "c64");
  struct Expected {
    std::string_view tool;
    std::string_view field;
    setup::TestedVersionNote note;
  };
  // Table order, not the answer's; the emulator the answer leaves out gives no row.
  const Expected expected[] = {
      {"kickassembler", "java", note::Nothing{}},  // no version
      {"kickassembler", "jar", note::Nothing{}},   // found, not run
      {"acme", "program", note::Matches{}},
      {"petcat", "program", note::Differs{"3.8", "3.9"}},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].tool);
    EXPECT_EQ(rows[i].setup_row.tool, expected[i].tool);
    EXPECT_EQ(rows[i].setup_row.field, expected[i].field);
    EXPECT_EQ(rows[i].entry, discovery::known_tool(expected[i].tool, expected[i].field));
    EXPECT_EQ(rows[i].note, expected[i].note);
  }
  EXPECT_EQ(rows[2].state, discovery::ToolState(st::Ok{"/bin/acme", "0.97"}));
  EXPECT_TRUE(setup::tool_rows(answer, "vic20").empty()) << "a kind without a table";
}

// ---- Installs ----

auto run_program(std::string program, std::vector<std::string> arguments) {
  platform::process::Command command;
  command.program = std::move(program);
  command.arguments = std::move(arguments);
  return platform::process::run(command, {});
}

class Installs : public WizardTools {
 protected:
  void SetUp() override {
    WizardTools::SetUp();
    vendor_.emplace(home_ / "vendor");
    // The archive holds the program under bin/, served by the loopback vendor.
    const fs::path tree = home_ / "tree";
    fs::create_directories(tree / "bin");
    std::ofstream(tree / "bin" / "acme") << "#!/bin/sh\necho ACME\n";
    const fs::path archive = home_ / "vendor" / "acme-0.97.tar.gz";
    auto packed = run_program("tar", {"-czf", archive.string(), "-C", tree.string(), "."});
    ASSERT_TRUE(packed && packed->status.succeeded());
    auto digest = run_program("sha256sum", {archive.string()});
    ASSERT_TRUE(digest && digest->status.succeeded());
    pins_ = {ToolPin{.plan = manifest::install_plan::Archive{},
                     .adapter_id = "acme",
                     .field_key = "program",
                     .label = "ACME assembler",
                     .version = "0.97",
                     .url = vendor_->base() + "/acme-0.97.tar.gz",
                     .sha256 = digest->output.substr(0, 64),
                     .vendor = "acme",
                     .package = "ACME cross-assembler",
                     .member = "bin/acme",
                     .bytes = fs::file_size(archive),
                     .pinned_release = true,
                     .archive = manifest::ArchiveKind::TarGz}};
    sources_for_install_ = manifest::default_install_sources();
    sources_for_install_.poll_interval = std::chrono::milliseconds(20);
  }
  // The real installer, held at its start until the test lets it go.
  manifest::Installer gated_installer() {
    return
        [gate = gate_.get_future().share(), sources = sources_for_install_](
            const ToolPin& pin, const fs::path& folder, const manifest::ProgressReport& progress) {
          gate.wait();
          return manifest::install_tool_from(pin, folder, progress, sources);
        };
  }
  void start_install(manifest::Installer installer) {
    manifest::start_install(wb(), "acme", "program", pins_, std::move(installer));
  }
  fs::path installed_path() {
    return manifest::installed_program_path(pins_[0], *manifest::tools_folder(pins_[0]));
  }

  std::optional<loopback_server::Server> vendor_;
  std::vector<ToolPin> pins_;
  manifest::InstallSources sources_for_install_;
  std::promise<void> gate_;
};

TEST_F(Installs, AnInstallOutlivesItsWizardAndEndsInTheOneOpenThen) {
  open("c64");
  start_install(gated_installer());
  ASSERT_TRUE(wizard().install);
  EXPECT_EQ(wizard().install->pin.label, "ACME assembler");
  // A second download while one runs starts nothing.
  start_install([](const ToolPin&, const fs::path&, const manifest::ProgressReport&) {
    return InstallResult(fs::path("/never"));
  });
  EXPECT_EQ(wizard().install->pin, pins_[0]);

  // Closed while it runs, the job waits in the workbench; the next wizard takes it.
  setup::open_wizard(wb(), std::nullopt);
  ASSERT_TRUE(wb().tool_jobs->installation);
  open("c64");
  EXPECT_FALSE(wb().tool_jobs->installation);
  ASSERT_TRUE(wizard().install);
  const std::size_t searches = sources_->searches.size();

  gate_.set_value();
  ASSERT_TRUE(tick_until([&] { return !wizard().install; }));
  EXPECT_EQ(wizard().install_notice,
            (StatusLine{"ACME cross-assembler 0.97 installed.", tollix_app::kInfo}));
  EXPECT_EQ(setup_store::managed_tool_setting(setup_document(), "acme", "program"),
            installed_path().string());
  EXPECT_EQ(vendor_->requests(), std::vector<std::string>{"/acme-0.97.tar.gz"});

  // The search starts again, and the new tool's row shows it with its tested version.
  EXPECT_EQ(sources_->searches.size(), searches + 1);
  EXPECT_EQ(wizard().phase, setup::WizardPhase(setup::wizard_phase::Searching{}));
  EXPECT_FALSE(wizard().tool_rows);
  search_finds({found("acme", "program", st::Ok{installed_path(), "0.97"})});
  ASSERT_EQ(wizard().tool_rows->rows.size(), 1u);
  EXPECT_EQ(wizard().tool_rows->rows[0].note, setup::TestedVersionNote(note::Matches{}));
  EXPECT_TRUE(wizard().tool_rows->rows[0].ready());
}

TEST_F(Installs, AnInstallEndingWithNoWizardOpenReportsOnTheStatusLine) {
  open("mega65");
  start_install(gated_installer());
  setup::open_wizard(wb(), std::nullopt);
  gate_.set_value();
  ASSERT_TRUE(tick_until([&] { return !wb().tool_jobs->installation; }));
  EXPECT_EQ(wb().status, (StatusLine{"ACME cross-assembler 0.97 installed.", tollix_app::kInfo}));
  EXPECT_EQ(setup_store::managed_tool_setting(setup_document(), "acme", "program"),
            installed_path().string());
  EXPECT_FALSE(wb().setup_wizard);
}

TEST_F(Installs, WhatAFailedOrRefusedInstallSays) {
  const auto fails_with = [](manifest::InstallError error) -> manifest::Installer {
    return [error](const ToolPin&, const fs::path&, const manifest::ProgressReport&) {
      return InstallResult(std::unexpected(error));
    };
  };
  struct Case {
    const char* name;
    manifest::Installer installer;
    bool break_setup;
    std::string starts;
    std::string ends;
  } cases[] = {
      {"the worker ends without a result, in the label's words",
       [](const ToolPin&, const fs::path&,
          const manifest::ProgressReport& progress) -> InstallResult {
         progress(10, manifest::InstallPhase::Downloading);
         throw std::runtime_error("gone");
       },
       false, "the download of ACME assembler 0.97 stopped without answering", ""},
      {"the download fails",
       fails_with(manifest::install_error::DownloadFailed{"curl: (7) refused"}), false,
       "could not download ACME assembler 0.97: curl: (7) refused", ""},
      {"installed, but the shared setup cannot record it",
       [](const ToolPin&, const fs::path& folder, const manifest::ProgressReport&) {
         return InstallResult(folder / "acme");
       },
       true, "ACME cross-assembler 0.97 installed, but ", "cannot be read"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    wb().shared_setup_path = home_ / "shared" / "setup.json";
    wb().status.reset();
    open("c64");
    if (c.break_setup) c.ends = break_shared_setup();
    const std::size_t searches = sources_->searches.size();
    start_install(std::move(c.installer));
    ASSERT_TRUE(tick_until([&] { return !wizard().install; }));
    ASSERT_TRUE(wizard().install_notice);
    const StatusLine& notice = *wizard().install_notice;
    EXPECT_EQ(notice.level, tollix_app::kError);
    EXPECT_TRUE(notice.text.starts_with(c.starts)) << notice.text;
    EXPECT_TRUE(notice.text.ends_with(c.ends)) << notice.text;
    if (c.ends.empty()) {
      EXPECT_EQ(notice.text, c.starts);
    }
    EXPECT_EQ(sources_->searches.size(), searches) << "only a success searches again";
    EXPECT_FALSE(wb().status) << "the wizard's own notice tells";
  }

  // A tool setting no pin in force names, and an empty table, start nothing.
  wizard().install_notice = StatusLine{"earlier", tollix_app::kInfo};
  manifest::start_install(wb(), "acme", "path", pins_, fails_with({}));
  EXPECT_FALSE(wizard().install);
  EXPECT_EQ(wb().status,
            (StatusLine{"acme.path is not a tool this build pins", tollix_app::kError}));
  manifest::start_install(wb(), "acme", "program", {}, fails_with({}));
  EXPECT_FALSE(wizard().install);
  EXPECT_EQ(wb().status,
            (StatusLine{"acme.program is not a tool this build pins", tollix_app::kError}));
  EXPECT_EQ(wizard().install_notice, (StatusLine{"earlier", tollix_app::kInfo}));

  // Without a wizard nothing starts at all.
  setup::open_wizard(wb(), std::nullopt);
  wb().status.reset();
  start_install(fails_with({}));
  EXPECT_FALSE(wb().tool_jobs->installation);
  EXPECT_FALSE(wb().status);
}

// A failed download stays said until its tool is ready some other way (a tool chosen, or found
// by the next search); another tool being ready does not clear it.
TEST_F(Installs, AFailedDownloadIsClearedOnceItsToolIsReady) {
  open("c64");
  start_install([](const ToolPin&, const fs::path&, const manifest::ProgressReport&) {
    return InstallResult(
        std::unexpected(manifest::install_error::DownloadFailed{"curl: (6) Could not resolve"}));
  });
  ASSERT_TRUE(tick_until([&] { return !wizard().install; }));
  ASSERT_TRUE(wizard().install_notice);
  const StatusLine failed = *wizard().install_notice;
  EXPECT_EQ(failed.level, tollix_app::kError);

  search_finds({found("acme", "program", st::Missing{}),
                found("petcat", "program", st::Ok{"/usr/bin/petcat"})});
  EXPECT_EQ(wizard().install_notice, failed) << "acme is still not there";
  run(tollix_app::message::RetryToolSearch{});
  search_finds({found("acme", "program", st::Ok{"/usr/bin/acme", "0.97"})});
  EXPECT_FALSE(wizard().install_notice);
}

TEST_F(Installs, ASuccessWhoseSearchCannotRestartSaysSoTwice) {
  open("c64");
  start_install([](const ToolPin&, const fs::path& folder, const manifest::ProgressReport&) {
    return InstallResult(folder / "acme");
  });
  sources_->refuse_search = "could not start a background job: no threads left";
  ASSERT_TRUE(tick_until([&] { return !wizard().install; }));
  const StatusLine refused{*sources_->refuse_search, tollix_app::kError};
  EXPECT_EQ(wizard().install_notice, refused);
  EXPECT_EQ(wb().status, refused);
}

// ---- The other slots the tick looks at ----

TEST_F(WizardTools, TheTickTakesTheSearchAndTheManifestStatusOnlyOnceTheyAnswer) {
  open("amiga");
  tick();
  EXPECT_TRUE(wizard().tool_search) << "no answer yet: the slot stays";
  EXPECT_TRUE(wizard().manifest_status);
  EXPECT_FALSE(wizard().manifest_status_line);

  manifest::ManifestStatus status;
  status.published = "2026-01-01";
  const std::string line = manifest::hosted::status_line(status);
  sources_->status.set_value(status);
  search_finds({found("vasm", "program", st::Missing{})});
  EXPECT_FALSE(wizard().tool_search);
  EXPECT_FALSE(wizard().manifest_status);
  EXPECT_EQ(wizard().manifest_status_line, line);
  EXPECT_EQ(wizard().tool_rows->kind, "amiga");
  EXPECT_FALSE(wizard().search_failed);

  // A search whose worker drops its sender ends as a failed search on the next tick; a
  // manifest thread that ends without a status leaves no line.
  ASSERT_FALSE(setup::restart_tool_search(wizard()));
  sources_->searches.pop_back();
  sources_->status = {};
  wizard().manifest_status = sources_->status.get_future();
  { auto dropped = std::move(sources_->status); }
  tick();
  EXPECT_TRUE(wizard().search_failed);
  EXPECT_FALSE(wizard().tool_search);
  EXPECT_FALSE(wizard().tool_rows);
  EXPECT_FALSE(wizard().manifest_status);
  EXPECT_EQ(wizard().manifest_status_line, line) << "kept from before";

  // Only the newest of two searches is heard: the older one's slot went with the restart.
  ASSERT_FALSE(setup::restart_tool_search(wizard()));
  ASSERT_FALSE(setup::restart_tool_search(wizard()));
  const std::size_t newest = sources_->searches.size() - 1;
  ASSERT_TRUE(sources_->searches[newest].send(
      std::vector<discovery::ToolFinding>{found("vasm", "program", st::Missing{})}));
  EXPECT_FALSE(sources_->searches[newest - 1].send(std::vector<discovery::ToolFinding>{}))
      << "the replaced search's answer goes nowhere";
  tick();
  ASSERT_TRUE(wizard().tool_rows);
  EXPECT_EQ(wizard().tool_rows->rows.size(), 1u);
}

// ---- Found paths, the download flag and picked paths ----

TEST_F(WizardTools, FoundPathsGoOnlyIntoEmptyFieldsWhenTheUserMovesOn) {
  write_setup(R"({"tools": {"acme": {"program": "/opt/acme"}}})");
  open("c64");
  search_finds({
      found("acme", "program", st::Ok{"/usr/bin/acme", "0.97"}),
      found("petcat", "program", st::Found{"/usr/bin/petcat", ""}),
      found("kickassembler", "jar", st::Missing{}),
      found("vice-x64sc", "program", st::Broken{"/usr/bin/x64sc", "crashed"}),
  });
  run(tollix_app::message::SetWizardStep{1});
  EXPECT_EQ(wb().status, (StatusLine{"c64: wrote 1 tool path(s) to this machine's settings",
                                     tollix_app::kInfo}));
  EXPECT_EQ(tool_field("acme", "program"), "/opt/acme") << "a set field stays";
  EXPECT_EQ(tool_field("petcat", "program"), "/usr/bin/petcat");
  EXPECT_FALSE(tool_field("vice-x64sc", "program")) << "a broken tool is not written";
  EXPECT_EQ(wizard().phase, setup::WizardPhase(setup::wizard_phase::Steps{1}));
  EXPECT_EQ(settings_map::get_str(wizard().saved, "petcat", "program"), "/usr/bin/petcat")
      << "the saved settings are read again";

  // Moving on again writes nothing and leaves the status line alone.
  wb().status = StatusLine{"something else", tollix_app::kWarning};
  run(tollix_app::message::SetWizardStep{2});
  EXPECT_EQ(wb().status, (StatusLine{"something else", tollix_app::kWarning}));
  EXPECT_EQ(wizard().phase, setup::WizardPhase(setup::wizard_phase::Steps{0}));

  // A shared setup that cannot be read is not written; the steps show all the same.
  wizard().phase = setup::wizard_phase::Searching{};
  const std::string unreadable = break_shared_setup();
  run(tollix_app::message::SetWizardStep{1});
  EXPECT_EQ(wb().status, (StatusLine{unreadable, tollix_app::kError}));
  EXPECT_EQ(wizard().phase, setup::WizardPhase(setup::wizard_phase::Steps{0}));
}

TEST_F(WizardTools, AllowTakesOnlyABlockedRowsFlag) {
  open("c64");
  search_finds({
      found("acme", "program", st::Found{"/usr/bin/acme", ""}),
      found("vice-x64sc", "program",
            st::Blocked{"/Applications/VICE.app/Contents/MacOS/x64sc", "/Applications/VICE.app"}),
  });
  const std::size_t searches = sources_->searches.size();
  run(tollix_app::message::AllowDownloadedTool{"acme", "program"});
  run(tollix_app::message::AllowDownloadedTool{"vice-x64sc", "path"});
  EXPECT_FALSE(wizard().allow_notice) << "not blocked, or not a row";

  // This system has no tool that takes the flag off: the row says why, nothing is searched.
  run(tollix_app::message::AllowDownloadedTool{"vice-x64sc", "program"});
  ASSERT_TRUE(wizard().allow_notice);
  EXPECT_TRUE(wizard().allow_notice->text.starts_with("Could not allow VICE's tools: "))
      << wizard().allow_notice->text;
  EXPECT_EQ(wizard().allow_notice->tool, "vice-x64sc");
  EXPECT_EQ(wizard().allow_notice->field, "program");
  EXPECT_FALSE(wizard().allow_notice->succeeded);
  EXPECT_EQ(sources_->searches.size(), searches);
  EXPECT_TRUE(wizard().tool_rows);
}

TEST_F(WizardTools, APickedToolPathIsWrittenAtOnceAndSearchedForInItsOwnKind) {
  open("c64");
  const fs::path acme = file("acme");
  const std::size_t searches = sources_->searches.size();
  run(tollix_app::message::MachineFilePicked{acme, "acme", "program", "ACME", "c64"});
  EXPECT_EQ(tool_field("acme", "program"), acme.string());
  EXPECT_EQ(settings_map::get_str(wizard().saved, "acme", "program"), acme.string());
  EXPECT_EQ(sources_->searches.size(), searches + 1);
  EXPECT_FALSE(wb().status);

  // Picked for another kind: written and reloaded, but this wizard's search goes on.
  const fs::path vasm = file("vasm");
  run(tollix_app::message::MachineFilePicked{vasm, "vasm", "program", "vasm", "amiga"});
  EXPECT_EQ(tool_field("vasm", "program"), vasm.string());
  EXPECT_EQ(sources_->searches.size(), searches + 1);

  // A cancelled pick does nothing; an unreadable setup says so and still searches again.
  run(tollix_app::message::MachineFilePicked{std::nullopt, "acme", "program", "ACME", "c64"});
  EXPECT_EQ(sources_->searches.size(), searches + 1);
  const std::string unreadable = break_shared_setup();
  wizard().setup_path = wb().shared_setup_path;
  run(tollix_app::message::MachineFilePicked{acme, "acme", "program", "ACME", "c64"});
  EXPECT_EQ(wb().status, (StatusLine{unreadable, tollix_app::kError}));
  EXPECT_EQ(settings_map::get_str(wizard().saved, "acme", "program"), acme.string())
      << "the saved settings stay as they were";
  EXPECT_EQ(sources_->searches.size(), searches + 2);
}

// The Docs follow the NDK folder wherever it is set: picked in the wizard, or saved in
// Settings ▸ Machine, with an Amiga project open.
TEST_F(WizardTools, AnNdkFolderSetInTheWizardOrInSettingsRefreshesTheDocs) {
  const auto ndk_with = [&](const std::string& name, const std::string& library) {
    const fs::path ndk = home_ / name;
    fs::create_directories(ndk / "Include_H");
    fs::create_directories(ndk / "Autodocs");
    std::ofstream(ndk / "Autodocs" / (library + ".doc"))
        << library << ".library/Open " << library << ".library/Open\n";
    return ndk / "Include_H";
  };
  const auto titles = [&] {
    std::vector<std::string> out;
    if (wb().docs_catalogue)
      for (const auto& page : *wb().docs_catalogue)
        if (page.group == "NDK Autodocs") out.push_back(page.title);
    return out;
  };
  project::Target target;
  target.name = "amiga-vbcc";
  target.machine = "amiga";
  target.language = "c";
  target.dialect = "c";
  target.toolchain = "vbcc";
  target.run_target = "fs-uae";
  target.entry = "main.c";
  fs::create_directories(home_ / "game");
  wb().project = project::OpenProject{
      home_ / "game", project::ProjectManifest{1, "game", "amiga-vbcc", {target}, {}}};
  wb().active_target = "amiga-vbcc";
  docs::sync_with_active_target(wb());
  EXPECT_EQ(titles(), std::vector<std::string>{});

  open("amiga");
  run(tollix_app::message::MachineFilePicked{ndk_with("ndk1", "exec"), "vbcc", "ndk", "AmigaOS NDK",
                                             "amiga"});
  // The pages are read in the background; the tick adds them.
  ASSERT_TRUE(tick_until([&] { return !docs::ndk_autodocs_loading(wb()); }));
  EXPECT_EQ(titles(), std::vector<std::string>{"exec.library"});

  setup::open_wizard(wb(), std::nullopt);
  run(tollix_app::message::OpenSettings{});
  ASSERT_TRUE(wb().settings);
  run(tollix_app::message::ToolSettingEdited{"vbcc", "ndk", ndk_with("ndk2", "dos").string()});
  run(tollix_app::message::SaveSettings{});
  ASSERT_TRUE(tick_until([&] { return !docs::ndk_autodocs_loading(wb()); }));
  EXPECT_EQ(titles(), std::vector<std::string>{"dos.library"});
}

// vc answering is not Ready: the row names the first piece a build would miss, in the build's
// own words, until the vbcc directory has its config and its stage programs.
TEST_F(WizardTools, VbccIsReadyOnlyWithItsConfigAndStagePrograms) {
  const fs::path root = home_ / "vbcc";
  fs::create_directories(root / "bin");
  fs::create_directories(root / "config");
  const fs::path vc = root / "bin" / "vc";
  std::ofstream(vc) << "#!/bin/sh\n";
  fs::permissions(vc, fs::perms::owner_all);
  const struct {
    std::vector<std::string> files;  // under the vbcc directory
    std::string line_starts;
  } cases[] = {
      {{}, "Found it, but it would not run: vbcc config aos68k not found at "},
      {{"config/aos68k"}, "Found it, but it would not run: vbccm68k is not on the PATH"},
      {{"bin/vbccm68k", "bin/vasmm68k_mot"},
       "Found it, but it would not run: vlink is not on the PATH"},
      {{"bin/vlink"}, "Ready \u2014 "},
  };
  open("amiga");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line_starts);
    for (const std::string& name : c.files) {
      std::ofstream(root / name) << "\n";
      fs::permissions(root / name, fs::perms::owner_all);
    }
    run(tollix_app::message::RetryToolSearch{});
    search_finds({found("vbcc", "program", st::Ok{vc})});
    const auto row = std::ranges::find(
        wizard().tool_rows->rows, std::string("vbcc"),
        [](const setup::WizardToolRow& r) { return std::string(r.setup_row.tool); });
    ASSERT_NE(row, wizard().tool_rows->rows.end());
    EXPECT_TRUE(setup::tool_state_line(*row).starts_with(c.line_starts))
        << setup::tool_state_line(*row);
  }
}

// ---- The chooser and the hardware ----

TEST_F(WizardTools, TheChoosersReadyKinds) {
  const std::string kick = file("KickAss.jar").string();
  const std::string java = file("java").string();
  const std::string acme = file("acme").string();
  const std::string vasm = file("vasm").string();
  const std::string gone = (home_ / "gone" / "acme").string();
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, const char*, std::string>> fields;
    std::vector<std::string> ready;
  } cases[] = {
      {"nothing saved", {}, {}},
      {"KickAssembler without Java", {{"kickassembler", "jar", kick}}, {}},
      {"KickAssembler with Java",
       {{"kickassembler", "jar", kick}, {"kickassembler", "java", java}},
       {"c64"}},
      {"Java alone is no language", {{"kickassembler", "java", java}}, {}},
      {"ACME", {{"acme", "program", acme}}, {"c64", "mega65"}},
      {"KickAssembler without Java, and ACME",
       {{"kickassembler", "jar", kick}, {"acme", "program", acme}},
       {"c64", "mega65"}},
      {"a saved path that is gone", {{"acme", "program", gone}}, {}},
      {"vasm", {{"vasm", "program", vasm}}, {"amiga"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings::ToolSettings saved;
    for (const auto& [tool, field, path] : c.fields) saved[tool][field] = Value(path);
    EXPECT_EQ(setup::ready_kinds(saved), c.ready);
    const setup::SetupChooser chooser = setup::chooser_choices(saved);
    EXPECT_EQ(chooser.kinds,
              (setup::ChooserKinds{{"c64", false}, {"mega65", false}, {"amiga", false}}));
    EXPECT_EQ(chooser.ready, c.ready);
    EXPECT_TRUE(chooser.set_up_machines_title);
  }

  // The workbench's own copy of the Java pin stands in for a saved Java.
  const ToolPin* java_pin =
      manifest::find_pin(manifest::hosted::pins_in_force(), "kickassembler", "java");
  ASSERT_NE(java_pin, nullptr);
  const fs::path tools = *manifest::tools_folder(*java_pin);
  const fs::path own_java = manifest::installed_program_path(*java_pin, tools);
  fs::create_directories(own_java.parent_path());
  std::ofstream(own_java) << "java";
  ASSERT_EQ(manifest::add_to_marker(manifest::install_folder(*java_pin, tools), java_pin->sha256),
            std::nullopt);
  settings::ToolSettings kick_only;
  kick_only["kickassembler"]["jar"] = Value(kick);
  EXPECT_EQ(setup::ready_kinds(kick_only), std::vector<std::string>{"c64"});
}

TEST_F(WizardTools, SetUpMachinesWritesTheFoundPathsClosesTheWizardAndOpensTheChooser) {
  open("c64");
  const fs::path acme = file("acme");
  search_finds({found("acme", "program", st::Ok{acme, "0.97"})});
  run(tollix_app::message::OpenSetupChooser{});
  EXPECT_FALSE(wb().setup_wizard);
  EXPECT_EQ(tool_field("acme", "program"), acme.string());
  ASSERT_TRUE(wb().setup_chooser);
  EXPECT_EQ(wb().setup_chooser->kinds,
            (setup::ChooserKinds{{"c64", false}, {"mega65", false}, {"amiga", false}}));
  EXPECT_EQ(wb().setup_chooser->ready, (std::vector<std::string>{"c64", "mega65"}));
  EXPECT_TRUE(wb().setup_chooser->set_up_machines_title);

  wb().setup_chooser.reset();
  const std::string unreadable = break_shared_setup();
  run(tollix_app::message::OpenSetupChooser{});
  EXPECT_FALSE(wb().setup_chooser);
  EXPECT_EQ(wb().status, (StatusLine{unreadable, tollix_app::kError}));
}

TEST_F(WizardTools, WhetherAKindsHardwareIsSetUp) {
  const fs::path etherload = file("etherload");
  struct Case {
    const char* name;
    std::string setup;
    std::string kind;
    bool set_up;
  } cases[] = {
      {"a C64 Ultimate with a host", R"({"machines": [{"id": "c1", "name": "Desk", "kind": "c64u",
        "address": "c64u.lan"}], "defaults": {"c64u": "c1"}})",
       "c64", true},
      {"no C64 Ultimate", "{}", "c64", false},
      {"an Apollo with a host", R"({"machines": [{"id": "a1", "name": "V4", "kind": "apollo",
        "address": "v4.lan"}], "defaults": {"apollo": "a1"}})",
       "amiga", true},
      {"an Apollo host is not a C64 Ultimate's", R"({"machines": [{"id": "a1", "name": "V4",
        "kind": "apollo", "address": "v4.lan"}], "defaults": {"apollo": "a1"}})",
       "c64", false},
      {"etherload saved",
       R"({"tools": {"mega65-etherload": {"program": ")" + etherload.string() + R"("}}})", "mega65",
       true},
      {"etherload saved but gone",
       R"({"tools": {"mega65-etherload": {"program": "/nowhere/etherload"}}})", "mega65", false},
      {"a MEGA65 address alone", R"({"machines": [{"id": "m1", "name": "M", "kind": "mega65",
        "address": "10.0.0.65"}], "defaults": {"mega65": "m1"}})",
       "mega65", false},
      {"another kind", "{}", "vic20", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_setup(c.setup);
    const auto set_up = machines::kind_is_set_up(c.kind, wb().shared_setup_path);
    ASSERT_TRUE(set_up) << set_up.error();
    EXPECT_EQ(*set_up, c.set_up);
  }

  // The workbench's own etherload counts without a saved program (this system's table pins
  // none, so the lookup answers as the published platforms' tables would).
  write_setup("{}");
  std::vector<std::string> asked;
  const auto installed = [&](std::string_view tool, std::string_view field) {
    asked.push_back(std::string(tool) + "." + std::string(field));
    return std::optional<fs::path>(etherload);
  };
  EXPECT_EQ(machines::kind_is_set_up("mega65", wb().shared_setup_path, installed), true);
  EXPECT_EQ(asked, std::vector<std::string>{"mega65-etherload.program"});
  EXPECT_EQ(machines::kind_is_set_up("c64", wb().shared_setup_path, installed), false)
      << "a C64 Ultimate needs its host";

  const std::string unreadable = break_shared_setup();
  const auto refused = machines::kind_is_set_up("c64", wb().shared_setup_path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), unreadable);
}

// ---- Sample copies ----

TEST_F(WizardTools, ASampleIsCopiedOnceAndAnExistingCopyIsLeftAsItIs) {
  const fs::path projects = home_ / "projects";
  wb().projects_dir = projects.string();
  open("c64");
  wizard().copied_samples = {{"c64-asm-hello", home_ / "elsewhere"}};
  run(tollix_app::message::CopyToProjectsFolder{"c64-acme-hello"});
  const fs::path copy = projects / "c64-acme-hello";
  EXPECT_EQ(wizard().sample_notice, (StatusLine{"Copied to " + copy.string(), tollix_app::kInfo}));
  EXPECT_EQ(wizard().copied_samples, (setup::CopiedSamples{{"c64-asm-hello", home_ / "elsewhere"},
                                                           {"c64-acme-hello", copy}}));

  // Copied again: the copy there is kept, edits and all.
  std::ofstream(copy / "main.asm") << "; mine\n";
  run(tollix_app::message::CopyToProjectsFolder{"c64-acme-hello"});
  EXPECT_EQ(wizard().sample_notice,
            (StatusLine{"Already in your projects folder: " + copy.string(), tollix_app::kInfo}));
  EXPECT_EQ(session_test::TempHome::file_text(copy / "main.asm"), "; mine\n");
  EXPECT_EQ(wizard().copied_samples.size(), 2u);

  // Its folder removed, it is copied again and the new copy replaces the pair.
  fs::remove_all(copy);
  fs::create_directories(copy);  // an empty folder of that name is not the copy
  run(tollix_app::message::CopyToProjectsFolder{"c64-acme-hello"});
  const fs::path again = projects / "c64-acme-hello-2";
  EXPECT_EQ(wizard().sample_notice, (StatusLine{"Copied to " + again.string(), tollix_app::kInfo}));
  EXPECT_EQ(wizard().copied_samples, (setup::CopiedSamples{{"c64-asm-hello", home_ / "elsewhere"},
                                                           {"c64-acme-hello", again}}));

  // A sample this build does not ship.
  run(tollix_app::message::CopyToProjectsFolder{"nosuch"});
  EXPECT_EQ(wizard().sample_notice,
            (StatusLine{"Could not copy nosuch: no sample called nosuch ships with this build",
                        tollix_app::kError}));
  EXPECT_EQ(wizard().copied_samples.size(), 2u);

  // Without a wizard nothing is copied.
  setup::open_wizard(wb(), std::nullopt);
  fs::remove_all(projects);
  run(tollix_app::message::CopyToProjectsFolder{"c64-acme-hello"});
  EXPECT_FALSE(fs::exists(projects));
}

}  // namespace setup_tools_test

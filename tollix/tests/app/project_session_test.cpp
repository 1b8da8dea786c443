// The helpers an opened project shares: its editor, its active target, a distribution for the
// active target, and a folder turned into an open request.
#include "tollix/src/app/project_session.hpp"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/session/snapshot.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/app/syntax_port.hpp"
#include "vessmer-editor/src/app/syntax_requests.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace project_session_test {

project::Target target(std::string name, std::string machine) {
  project::Target t;
  t.name = std::move(name);
  t.machine = std::move(machine);
  t.entry = "main.asm";
  return t;
}

class ProjectSession : public tollix_test::WorkbenchTest {
 protected:
  project::OpenProject project() const {
    return {home_, project::ProjectManifest{
                       1, "p", "c64", {target("c64", "c64"), target("amiga", "amiga")}, {}}};
  }
};

TEST_F(ProjectSession, ASessionWithoutTabsCountsAsNone) {
  const auto editor =
      tollix_app::editor_for_project(project(), "amiga", session::EditorSession{}, nullptr);
  ASSERT_EQ(editor.pending_reads.size(), 1u) << "the entry file is being read";
  EXPECT_TRUE(editor.embedded);
  tollix_config::TollixConfig config;
  EXPECT_EQ(project::stored_active_target(project(), config), "c64")
      << "no stored record: the default";
  config.projects[home_.string()].active_target = "amiga";
  EXPECT_EQ(project::stored_active_target(project(), config), "amiga");
  config.projects[home_.string()].active_target = "gone";
  EXPECT_EQ(project::stored_active_target(project(), config), "c64")
      << "a stored target the project file no longer has";
}

// A stored tab of a reference page comes back when the pages offered have it: the target's
// catalogue, NDK autodocs included, or without one the target's built-in documents.
TEST_F(ProjectSession, StoredPageTabsComeBackFromTheCatalogueOrElseTheBuiltInPages) {
  session::EditorSession stored;
  for (const char* page : {"exec.library", "C64 Quick Reference"}) {
    session::TabConfig tab;
    tab.title = page;
    tab.panes = session::PaneConfig::leaf(session::EditorLeaf{.doc = std::string(page)});
    stored.tabs.push_back(std::move(tab));
  }
  const auto titles = [](const editor_app::EditorApp& editor) {
    std::vector<std::string> out;
    for (const auto& tab : editor.tabs.tabs) out.push_back(tab.content.title);
    return out;
  };
  EXPECT_EQ(titles(tollix_app::editor_for_project(project(), "c64", stored, nullptr)),
            std::vector<std::string>{"C64 Quick Reference"});
  std::vector<docs::DocEntry> documents = docs::builtin_documents("c64", "");
  documents.push_back(docs::DocEntry::make("NDK Autodocs", "exec.library", "# exec.library\n"));
  EXPECT_EQ(titles(tollix_app::editor_for_project(project(), "c64", stored,
                                                  docs::share(std::move(documents)))),
            (std::vector<std::string>{"exec.library", "C64 Quick Reference"}));
}

// An Amiga project reopened, at start or by opening it, with a stored tab of an NDK autodoc
// page: the page is read with the NDK after the editor is restored, so the tab waits for it. A
// quit before the read's answer stores the tab; once the answer is in the tab shows the page,
// and a stored page the NDK does not have goes as a page no longer offered does.
TEST_F(ProjectSession, AReopenedNdkPageTabWaitsForTheAutodocsRead) {
  const std::filesystem::path ndk = home_ / "NDK3.2";
  std::filesystem::create_directories(ndk / "Include_H");
  std::filesystem::create_directories(ndk / "Autodocs");
  std::ofstream(ndk / "Autodocs" / "exec.doc")
      << "exec.library/AllocMem exec.library/AllocMem\n\n   NAME\n\tAllocMem -- allocate\n";
  project::Target amiga = target("amiga-vbcc", "amiga");
  amiga.toolchain = "vbcc";
  amiga.entry = "main.c";
  settings_map::set_str(amiga.settings, "vbcc", "ndk",
                        zqm::json::Value{(ndk / "Include_H").string()});
  const std::filesystem::path folder = home_ / "game";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
  project::OpenProject game{folder, project::ProjectManifest{1, "game", "amiga-vbcc", {amiga}, {}}};
  ASSERT_TRUE(project::write_manifest(game));

  session::EditorSession stored;
  for (const char* page : {"exec.library", "gone.library"}) {
    session::TabConfig tab;
    tab.title = page;
    tab.panes = session::PaneConfig::leaf(
        session::EditorLeaf{.doc = std::string(page), .doc_scroll = 24.0f, .focused = true});
    stored.tabs.push_back(std::move(tab));
  }
  const std::string key = machine_settings::canonical_path_text(folder);
  tollix_config::ConfigRead read;
  read.config.last_project = key;
  read.config.projects[key].active_target = "amiga-vbcc";
  read.config.projects[key].editor_session = stored;

  const auto titles = [&] {
    std::vector<std::string> out;
    for (const auto& tab : wb().editor->tabs.tabs) out.push_back(tab.content.title);
    return out;
  };
  // Opened first from the fixture's workbench without a project, whose own session save on
  // leaving it keeps the project's record as written.
  const std::function<void()> reopen[] = {
      [&] {
        ASSERT_FALSE(tollix_config::write_config_file(settings_file(), read.config));
        static_cast<void>(runner_.run(project::open(wb(), game)));
      },
      [&] {
        wb_.emplace(
            tollix_app::boot_with({"tollix"}, read, std::nullopt, keychain::unsupported()).first);
      },
  };
  for (const auto& again : reopen) {
    SCOPED_TRACE(&again == &reopen[0] ? "by opening the project" : "at start");
    again();
    ASSERT_TRUE(docs::ndk_autodocs_loading(wb())) << "the NDK is still being read";
    EXPECT_EQ(titles(), (std::vector<std::string>{"exec.library", "gone.library"}));
    tollix_config::TollixConfig quit;
    project::session_change(wb()).change(quit);
    ASSERT_TRUE(quit.projects[key].editor_session);
    EXPECT_EQ(quit.projects[key].editor_session->tabs, stored.tabs)
        << "a quit during the read keeps the tabs as stored";

    ASSERT_TRUE(drive_until([&] {
      static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
      return !docs::ndk_autodocs_loading(wb());
    }));
    EXPECT_EQ(titles(), std::vector<std::string>{"exec.library"});
    const editor_app::EditorDocument& page = editor_app::focused_document(*wb().editor);
    EXPECT_EQ(page.page_name, "exec.library");
    EXPECT_TRUE(page.text()->rope().to_string().contains("AllocMem -- allocate"));
  }
}

// The workbench's editor asks for colours as it updates. A document's first colours are worked
// out at once; after that, its workers start on an edit's once the window says a frame is shown.
TEST_F(ProjectSession, TheEditorsColouringStartsOnceAFrameIsShown) {
  editor_app::EditorApp& editor = *wb().editor;
  auto& text = *editor_app::focused_document_mut(editor).text();
  // The workers say when an outcome waits; the request may already have taken it in.
  struct Ready {
    std::mutex mutex;
    std::condition_variable called;
    bool ready = false;
  };
  const auto ready = std::make_shared<Ready>();
  editor.syntax->on_ready([ready] {
    std::lock_guard lock(ready->mutex);
    ready->ready = true;
    ready->called.notify_all();
  });
  const auto coloured = [&](bool installed) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::unique_lock lock(ready->mutex);
    while (!installed) {  // a call for an outcome taken already leaves nothing to collect
      if (!ready->called.wait_until(lock, until, [&] { return ready->ready; })) return false;
      ready->ready = false;
      installed = editor.syntax->collect(text);
    }
    return true;
  };
  ASSERT_TRUE(
      text.replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "start lda #$01\n")
          .has_value());
  editor_app::focused_document_mut(editor).language =
      vessmer_text::lang::by_id("6502-acme-assembly");
  ASSERT_TRUE(coloured(editor_app::request_syntax(editor)))
      << "the first colours wait for no frame";

  ASSERT_TRUE(text.replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "lda #2\n")
                  .has_value());  // a new line: its colours are the workers' to work out
  EXPECT_FALSE(editor_app::request_syntax(editor));
  ASSERT_EQ(text.syntax_status().kind(), vessmer_text::SyntaxStatus::Kind::Pending);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(editor.syntax->collect(text)) << "no worker ran before the frame";
  tollix_app::frame_shown(wb());
  EXPECT_TRUE(coloured(false));
  EXPECT_EQ(text.syntax_status().kind(), vessmer_text::SyntaxStatus::Kind::Ready);
}

TEST_F(ProjectSession, DistributionOfTheActiveTarget) {
  EXPECT_FALSE(project::active_target_has_distribution(wb())) << "no project";
  wb().project = project();
  EXPECT_FALSE(project::active_target_has_distribution(wb())) << "no active target";
  wb().active_target = "c64";
  EXPECT_TRUE(project::active_target_has_distribution(wb()));
  wb().active_target = "amiga";
  EXPECT_FALSE(project::active_target_has_distribution(wb()));

  const auto disk = project::distribution_or_default(target("my game: 2!", "mega65"));
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->disk_name, "MY GAME 2");
  EXPECT_EQ(disk->format, project::DistributionFormat::D81);
  EXPECT_EQ(project::distribution_or_default(target("***", "c64"))->disk_name, "VESSMER");
}

TEST_F(ProjectSession, FoldersAndSamplesNotOpenedSayWhy) {
  const auto bare = tollix_app::create_project_in_folder(home_, 0);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(),
            "not a Tollix project \u2014 " + home_.string() + " has no vessmer-project.json");
  std::ofstream(home_ / "vessmer-project.json") << "{";
  const auto broken = tollix_app::create_project_in_folder(home_, 0);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("cannot open project: cannot parse manifest: "))
      << broken.error();
}

TEST_F(ProjectSession, SampleTargetsByMachineInToolchainOrder) {
  const struct {
    const char* machine;
    std::vector<std::string> toolchains;
    const char* sample;  // null: none
    const char* target;
  } cases[] = {
      {"c64", {"acme", "kickassembler"}, "c64-acme-hello", "c64-acme"},
      {"c64", {"kickassembler", "acme"}, "c64-asm-hello", "c64-assembly"},
      {"mega65", {"petcat"}, "mega65-basic-hello", "mega65-basic"},
      {"amiga", {"vbcc"}, "amiga-c-hello", "amiga-c"},
      {"amiga", {"acme"}, nullptr, nullptr},
      {"vic20", {"acme"}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto found = samples::find_sample_target(c.machine, c.toolchains);
    ASSERT_EQ(found.has_value(), c.sample != nullptr) << c.machine;
    if (!found) continue;
    EXPECT_EQ(found->second->id, c.sample) << c.machine;
    EXPECT_EQ(found->first.name, c.target) << c.machine;
  }
}

}  // namespace project_session_test

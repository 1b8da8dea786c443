// The workbench window painted offscreen at its first size: with no project, with a project
// whose editor is still blank, and with a project whose large entry the real helper has read.
// The project label in the menu bar row, the editor's text below the bar, the open menus' items
// on the drop-down, and a picture of each.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/file_services.hpp"
#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/drawn_text.hpp"
#include "tollix/tests/app/kept_views.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/app/syntax_port.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "vessmer-text/src/context/service.hpp"
#include "vessmer-text/src/context/syntax_result.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace workbench_view_test {

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;

constexpr toolkit::Size kWindow{1024, 768};

using tollix_test::drawn_text;

class WorkbenchView : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    session_test::TempHome::SetUp();
    wb_.emplace(tollix_app::boot({"tollix"}).first);
    escape_first_start_chooser();
    resize();
  }

  // The window's first resize, routed as the window system sends it.
  void resize() {
    feed(runner_.run(tollix_app::update(
        wb(), tollix_app::WorkbenchMessage{tollix_app::message::Event{
                  toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kWindow}}}}})));
  }

  // A project "game" of one ACME target whose entry main.asm holds `entry`, set in memory as
  // opening it would.
  void open_project(const std::string& entry) {
    folder_ = home_ / "game";
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "main.asm", std::ios::binary) << entry;
    tollix_test::set_acme_project(wb(), folder_);
    feed({});
    resize();
  }
  bool entry_loaded() const { return tollix_test::entry_loaded(*wb_, folder_); }

  // The label's bounds on the screen; it lies in the menu bar row, inside the window.
  void expect_label_in_menu_bar(Screen& screen, const std::string& label) {
    const auto at = screen.find_text(label);
    ASSERT_TRUE(at.has_value()) << label << " not drawn; drawn:\n" << drawn_text(screen);
    const float bar = 26 * tollix_app::ui_scale(wb().text_size);
    EXPECT_GE(at->y, 0);
    EXPECT_LE(at->y + at->height, bar);
    EXPECT_GE(at->x, 0);
    EXPECT_LE(at->x + at->width, kWindow.width);
  }

  // The editor lies on the workspace it is told of: right of the sidebar's band, its status
  // bar above the bottom panel's band.
  void expect_editor_on_workspace(Screen& screen) {
    const auto [width, height] = tollix_app::workspace_area(wb());
    const auto tab = screen.find_text("main.asm");
    ASSERT_TRUE(tab.has_value()) << drawn_text(screen);
    EXPECT_GE(tab->x, kWindow.width - width);
    const auto mode = screen.find_text("NORMAL");
    ASSERT_TRUE(mode.has_value()) << drawn_text(screen);
    EXPECT_GE(mode->x, kWindow.width - width);
    const float bottom = 26 * tollix_app::ui_scale(wb().text_size) + height;
    EXPECT_LE(mode->y + mode->height, bottom);
    EXPECT_GE(mode->y, bottom - 33 * editor_app::chrome_scale(wb().editor->font_size));
  }

  std::filesystem::path folder_;
};

TEST_F(WorkbenchView, NoProjectShowsTheOpenProjectHintAndAnEmptyWorkspace) {
  Screen screen(tollix_app::view(wb()), kWindow);
  expect_label_in_menu_bar(screen, "No project \u00b7 Ctrl+Shift+O");
  zqm_ui::testing::save_shot(screen.image(), "no-project.png");
}

TEST_F(WorkbenchView, ABlankEditorShowsOnlyItsTabStripBesideTheSidebar) {
  open_project("");
  *wb().editor = tollix_app::new_editor();  // one unnamed, empty buffer
  Screen screen(tollix_app::view(wb()), kWindow);
  expect_label_in_menu_bar(screen, "game \u00b7 c64-acme \u2192 vice-x64sc");
  const std::string drawn = drawn_text(screen);
  EXPECT_EQ(drawn.find("NORMAL"), std::string::npos) << "the editor's window is not drawn";
  zqm_ui::testing::save_shot(screen.image(), "project-blank-editor.png");
}

// The window holds its first screen back until it is complete: without a project at once,
// with one once the helper has read what the boot asked for and the text is coloured; the
// check of the loaded file's stamp that follows is not waited for.
TEST_F(WorkbenchView, TheFirstScreenIsCompleteOnceTheBootsReadsHaveComeBack) {
  EXPECT_TRUE(tollix_app::first_screen_ready(wb())) << "no project: nothing is waited for";
  open_project("start:\n        rts\n");
  EXPECT_FALSE(tollix_app::first_screen_ready(wb())) << "the entry is still being read";
  ASSERT_TRUE(drive_until([&] { return tollix_app::first_screen_ready(wb()); }));
  EXPECT_TRUE(entry_loaded());
  EXPECT_FALSE(editor_app::syntax_pending(*wb().editor));
}

// The service's own engines, each job held until the test lets it go: colours that are worked
// out after the last read has come back, as on a loaded machine.
class HeldColours final : public vessmer_text::SyntaxEngines {
 public:
  std::expected<vessmer_text::SyntaxResult, std::string> run(
      const vessmer_text::SyntaxJob& job, std::chrono::steady_clock::time_point) override {
    {
      std::unique_lock lock(mutex_);
      held_ = true;
      let_go_.wait(lock, [this] { return going_; });
    }
    return real_->run(job, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  }
  bool held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void let_go() {
    std::lock_guard lock(mutex_);
    going_ = true;
    let_go_.notify_all();
  }

 private:
  std::shared_ptr<vessmer_text::SyntaxEngines> real_ = vessmer_text::default_syntax_engines();
  std::mutex mutex_;
  std::condition_variable let_go_;
  bool held_ = false;
  bool going_ = false;
};

TEST_F(WorkbenchView, TheFirstScreenIsCompleteWhenItsColoursComeAfterTheLastRead) {
  open_project("start:\n        rts\n");
  auto engines = std::make_shared<HeldColours>();
  // A failed step still lets the job go, so the service's workers can end with the test.
  struct LetGo {
    HeldColours& colours;
    ~LetGo() { colours.let_go(); }
  } let_go_at_end{*engines};
  wb().editor->syntax = editor_app::start_syntax_service(engines, std::chrono::seconds(30));
  ASSERT_TRUE(drive_until([&] {
    return engines->held() && !editor_app::has_pending_reads(*wb().editor) &&
           tollix_app::file_services_idle(wb().files);
  }));
  EXPECT_FALSE(tollix_app::first_screen_ready(wb())) << "the colours are still being worked out";
  engines->let_go();
  ASSERT_TRUE(drive_until([&] { return tollix_app::first_screen_ready(wb()); }))
      << "colours that came after every answer were never picked up";
  EXPECT_TRUE(entry_loaded());
}

TEST_F(WorkbenchView, ALargeEntryReadByTheHelperFillsTheWorkspace) {
  open_project(tollix_test::acme_source());
  ASSERT_TRUE(drive_until([&] { return entry_loaded(); })) << "the entry never loaded";
  const auto* text = editor_app::focused_document(*wb().editor).text();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->len_lines(), tollix_test::kBigSourceLines + 1);

  Screen screen(tollix_app::view(wb()), kWindow);
  expect_label_in_menu_bar(screen, "game \u00b7 c64-acme \u2192 vice-x64sc");
  expect_editor_on_workspace(screen);
  const std::string drawn = drawn_text(screen);
  EXPECT_NE(drawn.find("generated game source"), std::string::npos) << drawn;
  zqm_ui::testing::save_shot(screen.image(), "project-large-entry.png");

  // The document's end, where the Vim keys' G takes the cursor.
  send(editor_app::message::KeyChord{"G"});
  screen.rebuild(tollix_app::view(wb()));
  const std::string end = drawn_text(screen);
  const std::string last = "block" + std::to_string(tollix_test::kBigSourceLines / 11 - 1);
  EXPECT_NE(end.find(last), std::string::npos) << end;
  zqm_ui::testing::save_shot(screen.image(), "project-large-entry-end.png");
}

TEST_F(WorkbenchView, AnOpenMenuDrawsEachItemOnItsDropDownInsideTheWindow) {
  const float bar = 26 * tollix_app::ui_scale(wb().text_size);
  for (const bool with_project : {false, true}) {
    if (with_project) {
      open_project("");
      *wb().editor = tollix_app::new_editor();
    }
    for (const std::string title : {"File", "Build", "Window", "Help"}) {
      SCOPED_TRACE(title + (with_project ? " with a project" : " without a project"));
      wb().menu_bar = menu::Closed{};
      const auto titles = menus::menu_bar_model(wb());
      const auto at = std::ranges::find(titles, title, [](const auto& m) { return m.title; });
      ASSERT_NE(at, titles.end());
      const auto index = static_cast<std::size_t>(at - titles.begin());
      wb().menu_bar = menu::Open{index, std::nullopt};
      const auto open = menus::menu_bar_model(wb());

      Screen screen(tollix_app::view(wb()), kWindow);
      toolkit::RecordingPainter recorder;
      screen.ui().draw(recorder, screen.cursor());
      std::size_t items = 0;
      for (const auto& entry : open[index].entries) {
        const auto* item = std::get_if<menu::MenuItem<tollix_app::WorkbenchMessage>>(&entry);
        if (item == nullptr) continue;
        ++items;
        // The bar's own titles share some labels ("Build"), so only runs below it count.
        const auto run = std::ranges::find_if(recorder.texts, [&](const auto& r) {
          return r.text == item->label && r.baseline.y > bar;
        });
        ASSERT_NE(run, recorder.texts.end()) << item->label << " not drawn; drawn:\n"
                                             << drawn_text(screen);
        EXPECT_LE(run->baseline.y, kWindow.height) << item->label;
        EXPECT_GE(run->baseline.x, 0) << item->label;
        EXPECT_LT(run->baseline.x, kWindow.width) << item->label;
      }
      EXPECT_GT(items, 0u);
      std::string name = title;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      zqm_ui::testing::save_shot(
          screen.image(), "menu-" + name + (with_project ? "-project.png" : "-no-project.png"));
    }
  }
}

// The closed menu bar is kept while its titles, the label, the theme and the scale stay: after
// each change of them the window drawn over the kept bar is the window drawn afresh, and the
// change shows.
TEST_F(WorkbenchView, TheKeptMenuBarFollowsEveryChangeItShows) {
  Screen kept(tollix_app::view(wb()), kWindow);
  const tollix_test::ViewChange changes[] = {
      {"a project opened", [&] { open_project(""); }},
      {"another run target", [&] { wb().project->manifest.targets[0].run_target = "x64sc"; }},
      {"a title focused", [&] { wb().menu_bar = menu::TitleFocused{1}; }},
      {"the bar closed again", [&] { wb().menu_bar = menu::Closed{}; }},
      {"the theme", [&] { wb().theme = theme::builtin_themes().back(); }},
      {"the text size", [&] { wb().text_size = 19; }},
  };
  tollix_test::expect_kept_parts_follow(
      changes,
      [&] {
        kept.rebuild(tollix_app::view(wb()));
        return kept.image();
      },
      [&] { return Screen(tollix_app::view(wb()), kWindow).image(); });
}

TEST_F(WorkbenchView, TheLabelNamesProjectTargetAndRunTargetOnlyWithAnActiveTarget) {
  wb().project = project::OpenProject{
      "/p", project::ProjectManifest{1,
                                     "demo",
                                     "b",
                                     {tollix_test::acme_target("a"), tollix_test::acme_target("b"),
                                      tollix_test::acme_target("c")},
                                     {}}};
  wb().project->manifest.targets[1].run_target = "mega65-xemu";
  EXPECT_EQ(tollix_app::project_label(wb()), "No project \u00b7 Ctrl+Shift+O")
      << "a project without an active target";
  wb().active_target = "b";
  EXPECT_EQ(tollix_app::project_label(wb()), "demo \u00b7 b \u2192 mega65-xemu");
  wb().active_target = "z";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(static_cast<void>(tollix_app::project_label(wb())),
               "active target validated against the manifest");
}

}  // namespace workbench_view_test

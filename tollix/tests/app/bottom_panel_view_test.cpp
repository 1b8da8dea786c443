// The bottom panel as the window draws it: the bar's summary of each build state, the notice
// over it and the update offer without a project; the Build tab's diagnostic rows and output;
// what the marker, the tabs and the summary do when pressed; and where the panel lies in the
// window. A picture of each state.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/source_control/bottom_panel_view.hpp"
#include "tollix/src/app/source_control/source_control_view.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/search/search.hpp"
#include "tollix/src/updates/updates.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/kept_views.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/src/tooltip.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace bottom_panel_view_test {

namespace fs = std::filesystem;

using build::BuildStatus;
using build::Diagnostic;
using build::Severity;
using tollix_app::BottomTab;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;
using tollix_test::Screen;
namespace message = tollix_app::message;

using Token = theme::Color theme::ResolvedTheme::*;

updates::UpdateCheckState offering(std::string version) {
  manifest::ManifestStatus status;
  status.published = "2026-12-01";
  status.releases =
      manifest::Releases{manifest::Release{version, "https://example.org/tollix.tar.gz",
                                           std::string(64, 'e'), "https://example.org/notes"},
                         std::nullopt};
  return {std::move(status), std::nullopt, true, false};
}

class BottomPanel : public tollix_test::BootedWindow {
 protected:
  void open_project() { tollix_test::set_acme_project(wb(), home_ / "game"); }
  toolkit::Color color(Token token) { return theme::to_toolkit(wb().theme.*token); }
  float scale() { return tollix_app::ui_scale(wb().text_size); }
  // The text as the panel draws it, below the editor area (the menu bar has a Build too).
  std::optional<toolkit::RecordingPainter::TextRun> in_panel(Screen& screen,
                                                             std::string_view text) {
    const float top = tollix_app::workspace_area(wb()).second + 26 * scale();
    for (const auto& run : tollix_test::painted(screen).texts)
      if (run.text == text && run.baseline.y > top) return run;
    return std::nullopt;
  }
  // Presses the panel's text; the messages it sent.
  std::vector<WorkbenchMessage> press(std::string_view text) {
    Screen screen(tollix_app::view(wb()), window);
    const auto run = in_panel(screen, text);
    EXPECT_TRUE(run) << text << " is not drawn";
    if (!run) return {};
    screen.click({run->baseline.x + 2, run->baseline.y - 4});
    return screen.messages();
  }
};

TEST_F(BottomPanel, TheBarSummarisesTheSelectedTab) {
  const Diagnostic warning{.file = std::nullopt, .message = "w", .severity = Severity::Warning};
  const Diagnostic error{.file = std::nullopt, .message = "e", .severity = Severity::Error};
  const struct Case {
    const char* name;
    bool project;
    BottomTab tab;
    BuildStatus status;
    std::vector<std::string> artifacts;
    std::vector<Diagnostic> diagnostics;
    std::optional<StatusLine> notice;
    bool offer;
    std::string text;
    Token colour;
  } cases[] = {
      {"no-build",
       true,
       BottomTab::Build,
       BuildStatus::Idle,
       {},
       {},
       {},
       false,
       "no build yet",
       &theme::ResolvedTheme::muted},
      {"building",
       true,
       BottomTab::Build,
       BuildStatus::Running,
       {},
       {},
       {},
       false,
       "\u25cf building gen 7\u2026",
       &theme::ResolvedTheme::muted},
      {"built",
       true,
       BottomTab::Build,
       BuildStatus::Succeeded,
       {"out/game.prg", "out/labels.txt"},
       {},
       {},
       false,
       "\u221a gen 7 \u00b7 game.prg",
       &theme::ResolvedTheme::ok},
      {"built-no-artifact",
       true,
       BottomTab::Build,
       BuildStatus::Succeeded,
       {},
       {},
       {},
       false,
       "\u221a gen 7 \u00b7 ",
       &theme::ResolvedTheme::ok},
      {"failed",
       true,
       BottomTab::Build,
       BuildStatus::Failed,
       {},
       {error, warning, error},
       {},
       false,
       "\u00d7 gen 7 \u00b7 2 error(s)",
       &theme::ResolvedTheme::danger},
      {"failed-warnings-only",
       true,
       BottomTab::Build,
       BuildStatus::Failed,
       {},
       {warning, warning},
       {},
       false,
       "\u00d7 gen 7 \u00b7 0 error(s)",
       &theme::ResolvedTheme::danger},
      // The notice stands over the build's state, also while it runs, in its tone's colour.
      {"notice-over-building",
       true,
       BottomTab::Build,
       BuildStatus::Running,
       {},
       {},
       StatusLine{"Saved main.asm", tollix_app::kInfo},
       false,
       "Saved main.asm",
       &theme::ResolvedTheme::fg},
      {"attention-notice",
       true,
       BottomTab::Build,
       BuildStatus::Succeeded,
       {"game.prg"},
       {},
       StatusLine{"Set the VICE path", tollix_app::kWarning},
       false,
       "Set the VICE path",
       &theme::ResolvedTheme::attention},
      {"failure-notice",
       true,
       BottomTab::Build,
       BuildStatus::Idle,
       {},
       {},
       StatusLine{"acme was not found", tollix_app::kError},
       false,
       "acme was not found",
       &theme::ResolvedTheme::danger},
      // The other tabs keep their own summaries and never show the notice.
      {"search-tab-under-a-notice",
       true,
       BottomTab::Search,
       BuildStatus::Running,
       {},
       {},
       StatusLine{"Saved main.asm", tollix_app::kInfo},
       false,
       "Search in Files \u2014 Enter runs the search",
       &theme::ResolvedTheme::muted},
      {"no-project-update-offer",
       false,
       BottomTab::Build,
       BuildStatus::Idle,
       {},
       {},
       {},
       true,
       "no project",
       &theme::ResolvedTheme::muted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.project) {
      open_project();
    } else {
      wb().project.reset();
      wb().active_target.reset();
    }
    wb().bottom_tab = c.tab;
    wb().output_visible = false;
    wb().build.status = c.status;
    wb().build.generation = 7;
    wb().build.artifacts.clear();
    for (const auto& path : c.artifacts) wb().build.artifacts.push_back({path, "c64-prg"});
    wb().build.diagnostics = c.diagnostics;
    wb().status = c.notice;
    *wb().update_check = c.offer ? offering("0.6.0") : updates::UpdateCheckState{};

    const bottom_panel::Summary line = bottom_panel::summary(wb());
    EXPECT_EQ(line.text, c.text);
    Screen screen(tollix_app::view(wb()), window);
    const auto drawn = tollix_test::drawn_text(screen, c.text);
    ASSERT_TRUE(drawn) << c.text << " is not drawn";
    EXPECT_EQ(drawn->run.color, color(c.colour));
    // On the bar at the window's bottom edge.
    EXPECT_GT(drawn->run.baseline.y, window.height - 24 * scale());
    const auto offer =
        tollix_test::drawn_text(screen, "Tollix 0.6.0 is available \u2014 release notes");
    EXPECT_EQ(offer.has_value(), c.offer);
    if (offer) {
      EXPECT_EQ(offer->run.color, color(&theme::ResolvedTheme::ok));
    }
    zqm_ui::testing::save_shot(screen.image(), std::string("bottom-panel-") + c.name + ".png");
  }
}

TEST_F(BottomPanel, AStatusReadsWholeInTheTipOfItsLine) {
  open_project();
  wb().output_visible = false;
  wb().bottom_tab = BottomTab::Build;
  const auto tips = [&] {
    std::vector<std::string> out;
    auto bar = bottom_panel::bottom_panel_view(wb());
    toolkit::Widget& root = bar.widget();
    // Laid out first: the bar's lazy parts are made then.
    Screen screen(std::move(bar), {1024, 40});
    for (auto* tooltip : sidebar_test::all_of<toolkit::TooltipWidget>(root))
      for (auto* t : sidebar_test::all_of<toolkit::TextWidget>(*tooltip->children()[1]))
        out.push_back(t->content);
    return out;
  };
  const std::string refusal =
      "changed on disk since the project was opened: " + std::string(200, 'x') +
      " \u2014 Nothing was saved: reopen the project, then change it again";
  wb().status = StatusLine{refusal, tollix_app::kError};
  EXPECT_EQ(tips(), std::vector<std::string>{refusal});
  // Without a status the bar's own summary needs none.
  wb().status.reset();
  EXPECT_TRUE(tips().empty());
}

// A program the run started and still tracks is named after the build's state, whatever that
// is; the notice still stands over both.
TEST_F(BottomPanel, ARunningProgramFollowsTheBuildState) {
  open_project();
  ASSERT_TRUE(run::spawn_plan(wb().run, {"sleep", {"30"}, home_, {}}));
  const struct Case {
    BuildStatus status;
    std::optional<StatusLine> notice;
    std::string text;
  } cases[] = {
      {BuildStatus::Idle, std::nullopt, "no build yet \u00b7 \u25b6 running"},
      {BuildStatus::Succeeded, std::nullopt, "\u221a gen 2 \u00b7 game.prg \u00b7 \u25b6 running"},
      {BuildStatus::Running, std::nullopt, "\u25cf building gen 2\u2026 \u00b7 \u25b6 running"},
      {BuildStatus::Succeeded, StatusLine{"Started x64sc", tollix_app::kInfo}, "Started x64sc"},
  };
  wb().build.generation = 2;
  wb().build.artifacts = {{home_ / "game" / "build" / "game.prg", "c64-prg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    wb().build.status = c.status;
    wb().status = c.notice;
    EXPECT_EQ(bottom_panel::summary(wb()).text, c.text);
  }
  run::stop(wb().run);
}

// A deploy still on the run worker is named after the build's state until its report is
// taken; the notice still stands over it.
TEST_F(BottomPanel, ADeployOnTheRunWorkerFollowsTheBuildState) {
  open_project();
  const auto artifact = home_ / "game" / "build" / "game.prg";
  fs::create_directories(artifact.parent_path());
  std::ofstream(artifact, std::ios::binary) << "\x01\x08";
  const run::Remote deploy{artifact, "MEGA65", run::Tool{"true", {}, {10, 0}}};
  ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(wb().run, deploy)));
  const struct Case {
    const char* name;
    BuildStatus status;
    std::optional<StatusLine> notice;
    std::string text;
  } cases[] = {
      {"deploying-no-build", BuildStatus::Idle, std::nullopt,
       "no build yet \u00b7 \u2191 deploying"},
      {"deploying-built", BuildStatus::Succeeded, std::nullopt,
       "\u221a gen 2 \u00b7 game.prg \u00b7 \u2191 deploying"},
      {"deploying-building", BuildStatus::Running, std::nullopt,
       "\u25cf building gen 2\u2026 \u00b7 \u2191 deploying"},
      {"deploying-under-a-notice", BuildStatus::Succeeded,
       StatusLine{"Sent to MEGA65", tollix_app::kInfo}, "Sent to MEGA65"},
  };
  wb().build.generation = 2;
  wb().build.artifacts = {{artifact, "c64-prg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    wb().build.status = c.status;
    wb().status = c.notice;
    EXPECT_EQ(bottom_panel::summary(wb()).text, c.text);
    Screen screen(tollix_app::view(wb()), window);
    EXPECT_TRUE(tollix_test::drawn_text(screen, c.text)) << c.text << " is not drawn";
    zqm_ui::testing::save_shot(screen.image(), std::string("bottom-panel-") + c.name + ".png");
  }
  run::stop(wb().run);
  wb().status.reset();
  EXPECT_EQ(bottom_panel::summary(wb()).text, "\u221a gen 2 \u00b7 game.prg")
      << "an abandoned deploy is no longer named";
}

// Without a project and with nothing to say, there is no bar at all.
TEST_F(BottomPanel, NoBarWithoutAProjectANoticeOrAnOffer) {
  wb().status.reset();
  *wb().update_check = {};
  Screen screen(tollix_app::view(wb()), window);
  EXPECT_FALSE(tollix_test::drawn_text(screen, "no project"));
  EXPECT_FALSE(screen.find_text("Source Control"));
}

TEST_F(BottomPanel, DiagnosticRowsAndTheOutput) {
  open_project();
  const auto file = home_ / "game" / "src" / "main.asm";
  const struct Row {
    Diagnostic diagnostic;
    std::string text;
    Token colour;
  } rows[] = {
      {{.file = file, .message = "undefined label", .line = 3, .column = 7, .source = "acme"},
       "main.asm:3:7 error: undefined label",
       &theme::ResolvedTheme::danger},
      {{.file = file,
        .message = "label defined twice",
        .line = 12,
        .source = "acme",
        .severity = Severity::Warning},
       "main.asm:12:1 warning: label defined twice",
       &theme::ResolvedTheme::accent_3},
      // A file without a line is placed by its source.
      {{.file = file, .message = "cannot read", .source = "acme"},
       "[acme] error: cannot read",
       &theme::ResolvedTheme::danger},
      {{.file = std::nullopt, .message = "the build stopped without answering", .source = "tollix"},
       "[tollix] error: the build stopped without answering",
       &theme::ResolvedTheme::danger},
  };
  wb().build.status = BuildStatus::Failed;
  wb().build.diagnostics.clear();
  for (const Row& row : rows) wb().build.diagnostics.push_back(row.diagnostic);
  wb().build.output = "main.asm(3): undefined label\n  \n";
  wb().output_visible = true;
  wb().bottom_tab = BottomTab::Build;

  Screen screen(tollix_app::view(wb()), window);
  zqm_ui::testing::save_shot(screen.image(), "bottom-panel-build-tab.png");
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].text);
    EXPECT_EQ(bottom_panel::diagnostic_text(rows[i].diagnostic), rows[i].text);
    const auto drawn = tollix_test::drawn_text(screen, rows[i].text);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->run.color, color(rows[i].colour));
    // Each row is pressable, and says which diagnostic it is.
    Screen pressed(tollix_app::view(wb()), window);
    ASSERT_TRUE(pressed.click_text(rows[i].text));
    const auto sent = pressed.messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* open = std::get_if<message::OpenDiagnostic>(&sent.front());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->index, i);
  }
  // The output follows the rows, its trailing white space gone.
  const auto output = tollix_test::drawn_text(screen, "main.asm(3): undefined label");
  ASSERT_TRUE(output);
  EXPECT_EQ(output->run.color, color(&theme::ResolvedTheme::muted));
  EXPECT_GT(output->run.baseline.y, tollix_test::drawn_text(screen, rows[3].text)->run.baseline.y);
}

TEST_F(BottomPanel, ToolOutputIsDrawnWithoutItsControlCharactersAndBounded) {
  const std::string many_lines = [] {
    std::string text;
    for (int i = 1; i <= 1'000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }();
  const std::string kept_lines = [] {
    std::string text;
    for (int i = 1; i <= 50; ++i) text += "line " + std::to_string(i) + "\n";
    text += "[\u2026 7150 bytes not shown \u2026]";
    for (int i = 851; i <= 1'000; ++i) text += "\nline " + std::to_string(i);
    return text;
  }();
  const struct {
    std::string output, shown;
  } cases[] = {
      // Colours, a window title and a bell, as a tool writing for a terminal sends them.
      {"\x1b[31mred\x1b[0m\tdone\r\nnext\x07\r\n", "\uFFFD[31mred\uFFFD[0m done\nnext\uFFFD"},
      {"\x1b]0;title\x07ok\n\nafter a blank line", "\uFFFD]0;title\uFFFDok\n\nafter a blank line"},
      {std::string(2'000, 'x') + "\nshort", std::string(500, 'x') + "\u2026\nshort"},
      {std::string(499, 'x') + "\u00e9",
       std::string(499, 'x') + "\u2026"},  // never half a character
      {many_lines, kept_lines},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bottom_panel::shown_output(c.output), c.shown) << c.output.substr(0, 40);

  const Diagnostic row{.file = std::nullopt, .message = "bad\x1b[0m\ttwo\nlines", .source = "acme"};
  EXPECT_EQ(bottom_panel::diagnostic_text(row), "[acme] error: bad\uFFFD[0m two\nlines");

  // The rows and the output block are drawn so.
  open_project();
  wb().status.reset();
  wb().build.status = BuildStatus::Failed;
  wb().build.diagnostics = {{.file = std::nullopt, .message = "bad\x1b[0m", .source = "acme"}};
  wb().build.output = "\x1b[31mred\n";
  wb().output_visible = true;
  wb().bottom_tab = BottomTab::Build;
  Screen screen(tollix_app::view(wb()), window);
  EXPECT_TRUE(tollix_test::drawn_text(screen, "\uFFFD[31mred"));
  EXPECT_TRUE(tollix_test::drawn_text(screen, "[acme] error: bad\uFFFD[0m"));
}

// A message of two lines gets a row as high as both: the output below starts under its last
// line, at least a line's distance from it, instead of being drawn over it.
TEST_F(BottomPanel, ATwoLineDiagnosticKeepsItsRowClearOfTheOutput) {
  open_project();
  wb().build.status = BuildStatus::Failed;
  wb().build.diagnostics = {{.file = home_ / "game" / "src" / "main.asm",
                             .message = "undefined label\nin macro print, called from line 9",
                             .line = 3,
                             .column = 7,
                             .source = "acme"}};
  wb().build.output = "main.asm(3): undefined label";
  wb().output_visible = true;
  wb().bottom_tab = BottomTab::Build;
  for (const float text_size : {15.0f, 24.0f}) {
    SCOPED_TRACE(text_size);
    wb().text_size = text_size;
    Screen screen(tollix_app::view(wb()), window);
    zqm_ui::testing::save_shot(screen.image(), "bottom-panel-two-line-diagnostic.png");
    const auto first = tollix_test::drawn_text(screen, "main.asm:3:7 error: undefined label");
    const auto second = tollix_test::drawn_text(screen, "in macro print, called from line 9");
    const auto output = tollix_test::drawn_text(screen, "main.asm(3): undefined label");
    ASSERT_TRUE(first && second && output);
    const float line = second->run.baseline.y - first->run.baseline.y;
    EXPECT_GT(line, 0);
    EXPECT_GE(output->run.baseline.y - second->run.baseline.y, line);
  }
}

TEST_F(BottomPanel, AnEmptyBuildLeavesTheBodyEmpty) {
  open_project();
  wb().status.reset();
  wb().build.output = " \n\t\n";
  wb().output_visible = true;
  const float body_top = window.height - wb().output_body_height;
  Screen screen(tollix_app::view(wb()), window);
  for (const auto& run : tollix_test::painted(screen).texts)
    EXPECT_LT(run.baseline.y, body_top) << run.text << " drawn in the body";
  zqm_ui::testing::save_shot(screen.image(), "bottom-panel-empty-build.png");
}

// The bar lies at the window's foot, collapsed; expanded, its body below it and the split
// handle above, all within the band the window's metrics keep for the panel.
TEST_F(BottomPanel, ThePanelFillsItsBand) {
  open_project();
  wb().status.reset();
  for (const bool expanded : {false, true}) {
    SCOPED_TRACE(expanded ? "expanded" : "collapsed");
    wb().output_visible = expanded;
    Screen screen(tollix_app::view(wb()), window);
    const auto tab = screen.find_text("Source Control");
    ASSERT_TRUE(tab);
    const float bar_top = window.height - 24 * scale() - (expanded ? wb().output_body_height : 0);
    EXPECT_GE(tab->y, bar_top);
    EXPECT_LE(tab->y + tab->height, bar_top + 24 * scale());
  }
}

// The marker and the summary only toggle the panel; a tab always leaves it expanded on itself.
TEST_F(BottomPanel, PressingTheMarkerTheTabsAndTheSummary) {
  open_project();
  const struct Case {
    const char* pressed;
    bool expanded_before;
    BottomTab tab_before;
    bool expanded_after;
    BottomTab tab_after;
  } cases[] = {
      {"\u25b8", false, BottomTab::Build, true, BottomTab::Build},
      {"\u25be", true, BottomTab::Build, false, BottomTab::Build},
      {"no build yet", false, BottomTab::Build, true, BottomTab::Build},
      {"no build yet", true, BottomTab::Build, false, BottomTab::Build},
      {"Build", false, BottomTab::Build, true, BottomTab::Build},
      {"Build", true, BottomTab::Build, true, BottomTab::Build},
      {"Search", true, BottomTab::Build, true, BottomTab::Search},
      {"Build", false, BottomTab::Search, true, BottomTab::Build},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pressed) + (c.expanded_before ? " expanded" : " collapsed"));
    wb().status.reset();
    wb().output_visible = c.expanded_before;
    wb().bottom_tab = c.tab_before;
    for (auto& m : press(c.pressed)) feed(runner_.run(tollix_app::update(wb(), std::move(m))));
    EXPECT_EQ(wb().output_visible, c.expanded_after);
    EXPECT_EQ(wb().bottom_tab, c.tab_after);
  }
}

// Stands in for the laid-out panel: whether an operation gave the Search tab's field the keys.
class SearchField final : public toolkit::TaskRunner, public toolkit::Focusable {
 public:
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink) override {
    const toolkit::WidgetId id = search::kSearchInput;
    for (; op; op = op->finish().chain) op->focusable(*this, &id);
  }
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}
  bool is_focused() const override { return focused; }
  void focus() override { focused = true; }
  void unfocus() override { focused = false; }
  bool focused = false;
};

// A press on the Search tab readies its field for typing, so that the words typed next are a
// search and not edits of the source in the Vim keymap; the other tabs, and the tab as the
// search's results or Go to Definition bring it forward, leave the keyboard where it was.
TEST_F(BottomPanel, OnlyAPressOnTheSearchTabGivesItsFieldTheKeyboard) {
  open_project();
  const struct Case {
    const char* pressed;  // nothing: the tab shown as a search's results show it
    bool focused;
  } cases[] = {{"Search", true}, {"Build", false}, {"Source Control", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed ? c.pressed : "shown for results");
    wb().bottom_tab = BottomTab::Build;
    std::vector<WorkbenchMessage> sent =
        c.pressed ? press(c.pressed)
                  : std::vector<WorkbenchMessage>{
                        message::ShowBottomTab{static_cast<std::uint8_t>(BottomTab::Search)}};
    ASSERT_FALSE(sent.empty());
    SearchField field;
    for (std::size_t i = 0; i < sent.size() && i < 20; ++i) {
      std::move(tollix_app::update(wb(), std::move(sent[i]))).start(field, [&](std::any v) {
        sent.push_back(std::any_cast<WorkbenchMessage>(v));
      });
    }
    EXPECT_EQ(field.focused, c.focused);
    EXPECT_TRUE(wb().output_visible);
  }
}

// The Source Control tab shows the repository's lists in the body and their summary on the
// bar, in the danger colour while a failed job's text is kept; the Search tab's summary turns
// to danger on a pattern error, and says so in the muted colour when files were searched only in
// part. Neither shows the notice.
TEST_F(BottomPanel, TheOtherTabsInThePanel) {
  open_project();
  wb().status = StatusLine{"Saved main.asm", tollix_app::kInfo};
  wb().output_visible = true;
  wb().source_control.repository_root = home_ / "game";
  wb().source_control.status.branch = "main";
  wb().source_control.status.entries = {{"main.asm", std::nullopt, 'M', ' '},
                                        {"notes.txt", std::nullopt, '?', '?'}};
  const struct Case {
    const char* name;
    BottomTab tab;
    std::optional<std::string> git_error;
    std::optional<std::string> search_error;
    std::string in_body;
    Token colour;
    std::uint64_t partly = 0;  // with it, one hit found and that many files searched in part
  } cases[] = {
      {"source-control-tab", BottomTab::SourceControl, std::nullopt, std::nullopt,
       "Staged Changes (1)", &theme::ResolvedTheme::muted},
      {"source-control-failed-job", BottomTab::SourceControl, "pushing: no upstream", std::nullopt,
       "Changes (1)", &theme::ResolvedTheme::danger},
      {"search-tab", BottomTab::Search, std::nullopt, std::nullopt,
       "Search in project, attached folders and include paths", &theme::ResolvedTheme::muted},
      {"search-pattern-error", BottomTab::Search, std::nullopt, "missing )",
       "Search in project, attached folders and include paths", &theme::ResolvedTheme::danger},
      {"search-partly-searched", BottomTab::Search, std::nullopt, std::nullopt, "jsr needle",
       &theme::ResolvedTheme::muted, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wb().bottom_tab = c.tab;
    wb().source_control.error = c.git_error;
    wb().search.error = c.search_error;
    wb().search.results.reset();
    if (c.partly > 0) {
      search::SearchOutcome found;
      found.roots = {{home_ / "game", search::RootKind::Project}};
      found.hits = {search::SearchHit{home_ / "game" / "main.asm",
                                      std::make_shared<const std::string>("jsr needle"), 0, 3, 3}};
      found.files_searched = 12;
      found.files_partly_searched = c.partly;
      wb().search.results.emplace(search::purpose::Files{"needle|(a+)+b"}, std::move(found));
    }
    const bottom_panel::Summary line = bottom_panel::summary(wb());
    EXPECT_EQ(line.text, c.tab == BottomTab::Search
                             ? search::panel_status_text(wb().search)
                             : source_control::summary_line(wb().source_control));
    Screen screen(tollix_app::view(wb()), window);
    const auto bar = in_panel(screen, line.text);
    ASSERT_TRUE(bar) << line.text;
    EXPECT_EQ(bar->color, color(c.colour));
    EXPECT_FALSE(in_panel(screen, "Saved main.asm"));
    const auto body = in_panel(screen, c.in_body);
    ASSERT_TRUE(body) << c.in_body;
    EXPECT_GT(body->baseline.y, bar->baseline.y) << "the body lies below the bar";
    zqm_ui::testing::save_shot(screen.image(), std::string("bottom-panel-") + c.name + ".png");
  }
}

// The selected tab is lit; the others are muted.
TEST_F(BottomPanel, TheSelectedTabIsLit) {
  open_project();
  wb().status.reset();
  for (const BottomTab selected : {BottomTab::Build, BottomTab::SourceControl, BottomTab::Search}) {
    wb().bottom_tab = selected;
    Screen screen(tollix_app::view(wb()), window);
    const char* names[] = {"Build", "Source Control", "Search"};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto drawn = in_panel(screen, names[i]);
      ASSERT_TRUE(drawn) << names[i];
      const bool lit = i == static_cast<std::size_t>(selected);
      EXPECT_EQ(drawn->color,
                color(lit ? &theme::ResolvedTheme::accent : &theme::ResolvedTheme::muted))
          << names[i];
    }
  }
}

// The bar is kept while what it shows stays: after each change of it, the window drawn over
// the kept bar is the window drawn afresh, and the change shows.
TEST_F(BottomPanel, TheKeptBarFollowsEveryChangeItShows) {
  open_project();
  wb().status.reset();
  Screen kept(tollix_app::view(wb()), window);
  const tollix_test::ViewChange changes[] = {
      {"a notice",
       [&] {
         wb().status = StatusLine{"Started x64sc", tollix_app::kInfo};
       }},
      {"its tone", [&] { wb().status->level = tollix_app::kError; }},
      {"the notice gone", [&] { wb().status.reset(); }},
      {"a build that failed", [&] { wb().build.status = BuildStatus::Failed; }},
      {"the Search tab", [&] { wb().bottom_tab = BottomTab::Search; }},
      {"the Source Control tab", [&] { wb().bottom_tab = BottomTab::SourceControl; }},
      {"the panel expanded", [&] { wb().output_visible = !wb().output_visible; }},
      {"a C64 Ultimate target",
       [&] { wb().project->manifest.targets[0].run_target = "c64-ultimate"; }},
      {"the machine paused", [&] { wb().machine_paused = true; }},
      {"a MEGA65 target",
       [&] { wb().project->manifest.targets[0].run_target = "mega65-etherload"; }},
      {"a release offered", [&] { *wb().update_check = offering("0.6.0"); }},
      {"another release", [&] { *wb().update_check = offering("0.7.0"); }},
      {"the theme", [&] { wb().theme = theme::builtin_themes().back(); }},
      {"the text size", [&] { wb().text_size = 19; }},
  };
  tollix_test::expect_kept_parts_follow(
      changes,
      [&] {
        kept.rebuild(tollix_app::view(wb()));
        return kept.image();
      },
      [&] { return Screen(tollix_app::view(wb()), window).image(); });
}

}  // namespace bottom_panel_view_test

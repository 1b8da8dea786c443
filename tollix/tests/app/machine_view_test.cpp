// The Machine menu open over the window and the Build panel's machine row on their own, for a
// C64 Ultimate target running and paused, while a request runs, and for a MEGA65 target; a
// picture of each.
#include <gtest/gtest.h>

#include <algorithm>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace machine_view_test {

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;

// Used both for the resize event and for the menu's screen, so the size the workbench was told
// agrees with the size it is drawn at.
constexpr toolkit::Size kWindow{1024, 768};

// One recorded run of text. The baseline's y is what tells the drop-down's text from the bar's.
struct Drawn {
  std::string text;
  toolkit::Color color;
  float y = 0;
};

// The colour without its strength: a text button fades its text while not under the pointer.
std::string rgb(toolkit::Color c) {
  return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// Draws into a recorder and keeps the runs in the order they were painted. The button checks
// depend on that order, as they take the first run to be the row's label.
std::vector<Drawn> drawn(Screen& screen) {
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  std::vector<Drawn> runs;
  for (const auto& run : recorder.texts) runs.push_back({run.text, run.color, run.baseline.y});
  return runs;
}

class MachineView : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    // Calls the home folder's SetUp directly and passes over WorkbenchTest's, because the
    // workbench here is made by boot on the next line.
    session_test::TempHome::SetUp();
    wb_.emplace(tollix_app::boot({"tollix"}).first);
    escape_first_start_chooser();
    feed(runner_.run(tollix_app::update(
        wb(), tollix_app::WorkbenchMessage{tollix_app::message::Event{
                  toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kWindow}}}}})));
    tollix_test::set_acme_project(wb(), home_ / "game");
    *wb().editor = tollix_app::new_editor();
  }
  // Needs an open project with at least one target, which SetUp provides. The index is not
  // checked.
  void run_on(const std::string& run_target) {
    wb().project->manifest.targets[0].run_target = run_target;
  }
};

TEST_F(MachineView, TheMenuAndTheButtonsForEachHardware) {
  // Text whose baseline lies below this line counts as part of the drop-down. With a scale of 1
  // the limit is y = 26, and it grows with the text size as the bar does.
  const float bar = 26 * tollix_app::ui_scale(wb().text_size);
  const struct {
    const char* name;
    const char* run_target;
    bool paused;
    bool busy;
    std::vector<std::string> enabled;  // items of the menu drawn on its drop-down
    // Compared as a whole, in order and with the label first, while the menu's items above are
    // only looked for one by one.
    std::vector<std::string> buttons;
  } cases[] = {
      {"c64u-running",
       "c64-ultimate",
       false,
       false,
       {"Reset", "Reboot", "Menu Button", "Pause", "Clean Start", "Power Off\u2026"},
       {"C64U", "Reset", "Reboot", "Menu", "Pause", "Clean Start", "Power Off\u2026"}},
      {"c64u-paused",
       "c64-ultimate",
       true,
       false,
       {"Reset", "Reboot", "Menu Button", "Resume", "Clean Start", "Power Off\u2026"},
       {"C64U", "Reset", "Reboot", "Menu", "Resume", "Clean Start", "Power Off\u2026"}},
      {"c64u-busy",
       "c64-ultimate",
       false,
       true,
       {"Reset", "Reboot", "Menu Button", "Pause", "Clean Start", "Power Off\u2026"},
       {"C64U", "Reset", "Reboot", "Menu", "Pause", "Clean Start", "Power Off\u2026"}},
      {"mega65",
       "mega65-etherload",
       false,
       false,
       {"Reset \u2192 MEGA65 Mode", "Reset \u2192 C64 Mode"},
       {"MEGA65", "Reset \u2192 MEGA65", "Reset \u2192 C64"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_on(c.run_target);
    wb().machine_paused = c.paused;
    // All the cases share one workbench, so every field a case depends on is set again here.
    // Without this reset the request of c64u-busy would still be there for mega65 and mute its
    // buttons.
    wb().machine_request.reset();
    if (c.busy) {
      // No reply is ever sent. The request only has to be present while the views are built.
      wb().machine_request =
          tollix_app::MachineRequest{jobs::channel<machine_jobs::MachineRequestReply>().second,
                                     "resetting C64 Ultimate\u2026", "C64 Ultimate"};
    }

    wb().menu_bar = menu::Closed{};
    const auto titles = menus::menu_bar_titles(wb());
    // The menu is found by its title, so the test does not depend on its place in the bar.
    const auto at = std::ranges::find(titles, "Machine", [](const auto& m) { return m.title; });
    // Must stop here if the title is missing, since the end iterator would give an index one past
    // the last menu.
    ASSERT_NE(at, titles.end());
    wb().menu_bar = menu::Open{static_cast<std::size_t>(at - titles.begin()), std::nullopt};
    // The view is built from the state as it stands, so the menu has to be open before this line.
    Screen menu_screen(tollix_app::view(wb()), kWindow);
    const std::vector<Drawn> menu_runs = drawn(menu_screen);
    for (const std::string& label : c.enabled) {
      const bool found = std::ranges::any_of(
          menu_runs, [&](const Drawn& d) { return d.text == label && d.y > bar; });
      EXPECT_TRUE(found) << label << " not drawn on the drop-down";
    }
    zqm_ui::testing::save_shot(menu_screen.image(), std::string("machine-menu-") + c.name + ".png");
    wb().menu_bar = menu::Closed{};

    auto row = machine_control::machine_buttons_view(wb());
    // The row is optional and is dereferenced next, so an absent one has to end the test.
    ASSERT_TRUE(row.has_value());
    Screen buttons(std::move(*row), {640, 32});
    const std::vector<Drawn> button_runs = drawn(buttons);
    std::vector<std::string> texts;
    for (const Drawn& d : button_runs) texts.push_back(d.text);
    EXPECT_EQ(texts, c.buttons);
    // The label in the muted colour; the buttons in the accent colour, muted while a request
    // runs.
    const toolkit::Color muted = theme::to_toolkit(wb().theme.muted);
    const toolkit::Color accent = theme::to_toolkit(wb().theme.accent);
    // Guards front() below, because the comparison of the texts records a failure without
    // stopping.
    ASSERT_FALSE(button_runs.empty());
    EXPECT_EQ(rgb(button_runs.front().color), rgb(muted));
    // Starts at 1 because run 0 is the label, which stays muted in each case. For c64u-busy, runs
    // 1 to 6, from Reset to Power Off, must be muted too; for c64u-running the same six must have
    // the accent colour.
    for (std::size_t i = 1; i < button_runs.size(); ++i)
      EXPECT_EQ(rgb(button_runs[i].color), rgb(c.busy ? muted : accent)) << button_runs[i].text;
    zqm_ui::testing::save_shot(buttons.image(), std::string("machine-buttons-") + c.name + ".png");
  }
}

}  // namespace machine_view_test

// The setup wizard's steps painted offscreen for its view tests: tool rows of a kind in chosen
// states, a wizard over them, a step's body on a page, and what the painted screen shows and
// sends when a text on it is pressed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tollix/src/app/setup/wizard_steps_view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/discovery/tools/discovery.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace wizard_screens {

using setup::WizardToolRow;
using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using tollix_test::Screen;

// The kind's rows in table order, each in the state given for its tool id (else MISSING).
inline std::vector<WizardToolRow> kind_rows(
    std::string_view kind,
    const std::vector<std::pair<std::string, discovery::ToolState>>& states) {
  std::vector<WizardToolRow> rows;
  for (const setup::SetupToolRow& table_row : setup::setup_tool_rows(kind)) {
    WizardToolRow row;
    row.setup_row = table_row;
    row.entry = discovery::known_tool(table_row.tool, table_row.field);
    for (const auto& [tool, state] : states) {
      if (tool == table_row.tool) row.state = state;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The tool search over a PATH of one folder inside `folder` that holds links, by name, to the
// programs given, and nothing else of this computer's.
inline std::vector<discovery::ToolFinding> search_with(
    const std::filesystem::path& folder,
    const std::vector<std::pair<std::string, std::filesystem::path>>& programs) {
  const std::filesystem::path bin = folder / "bin";
  std::filesystem::create_directories(bin);
  for (const auto& [name, program] : programs) std::filesystem::create_symlink(program, bin / name);
  discovery::SearchRoots roots;
  roots.home = folder / "home";
  roots.path_variable = bin.string();
  roots.debian_jvms = folder / "no-jvms";
  return discovery::discover_all(discovery::search_locations(roots), {});
}

inline bool same_rgb(toolkit::Color a, theme::Color b) {
  return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f;
}

class WizardScreens : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
  }
  // A wizard of the kind over the rows, with the pin table that has the most rows.
  static setup::SetupWizard wizard(std::string_view kind, std::vector<WizardToolRow> rows) {
    setup::SetupWizard w;
    w.kind = std::string(kind);
    w.tool_rows = setup::ToolRows{std::move(rows), std::string(kind)};
    const auto pins = manifest::windows_pins();
    w.pins.assign(pins.begin(), pins.end());
    return w;
  }
  Element on_page(Element content) {
    return Element(toolkit::container(std::move(content))
                       .padding(toolkit::Padding::all(16))
                       .width(toolkit::Length::fill())
                       .height(toolkit::Length::fill())
                       .style(view_styles::background(wb().theme.bg)));
  }
  Screen step_screen(const setup::SetupWizard& w, setup::SetupStep step,
                     toolkit::Size size = {1300, 1400}) {
    return Screen(on_page(setup::setup_steps_view(wb(), w, *w.tool_rows, step)), size);
  }
  static std::vector<std::string> texts(Screen& screen) {
    std::vector<std::string> all;
    for (const auto& run : tollix_test::painted(screen).texts) all.push_back(run.text);
    return all;
  }
  static long count(Screen& screen, std::string_view text) {
    const auto all = texts(screen);
    return std::ranges::count(all, std::string(text));
  }
  static bool has_prefix(Screen& screen, std::string_view prefix) {
    return std::ranges::any_of(texts(screen),
                               [&](const std::string& t) { return t.starts_with(prefix); });
  }
  static std::optional<toolkit::Color> color_of(Screen& screen, std::string_view text) {
    for (const auto& run : tollix_test::painted(screen).texts) {
      if (run.text == text) return run.color;
    }
    return std::nullopt;
  }
  // What a click on the n-th run of the text sends; nothing for a disabled button.
  static std::vector<WorkbenchMessage> click(Screen& screen, std::string_view text,
                                             std::size_t nth = 0) {
    std::size_t seen = 0;
    bool found = false;
    for (const auto& run : tollix_test::painted(screen).texts) {
      if (run.text != text || seen++ != nth) continue;
      screen.click({run.baseline.x + 2, run.baseline.y - 4});
      found = true;
      break;
    }
    EXPECT_TRUE(found) << "no " << text;
    return screen.messages();
  }
};

}  // namespace wizard_screens

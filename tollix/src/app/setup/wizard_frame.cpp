// The setup wizard's overlay: the tool search screen while the rows are not in, then the steps
// screen with its step list and marks, the header, the current step's body, the summary line and
// the buttons that move on; and the card it shares with the chooser.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/src/invariant.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/setup/setup_frame.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/setup/wizard_steps_view.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "vessmer-text/src/machine/machine.hpp"
#include "zqm-core/src/ui/icons.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace setup {
namespace {

using dialogs::dialog_text;
using tollix_app::Element;
using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
using toolkit::Padding;
namespace message = tollix_app::message;
namespace st = discovery::tool_state;

constexpr icons::Icon kOpenMark = 47;  // an empty circle
constexpr icons::Icon kDoneMark = 48;  // a circle with a check mark
constexpr icons::Icon kLookMark = 49;  // a circle with an exclamation mark

// Step numbers are indexes into kStepTitles and are also cast to SetupStep, so the three must keep
// the same order. Steps 0 and 1 are written as plain numbers below.
constexpr std::uint8_t kHardwareStep = 2;
constexpr std::uint8_t kProgramStep = 3;
constexpr std::array<std::string_view, 4> kStepTitles{"Languages", "Emulators", "Real hardware",
                                                      "Test your first program"};

constexpr toolkit::Scrollbar kBar{.width = 6, .margin = 1, .scroller_width = 6};

// The icon and colour shown before a step's title; step_mark chooses it and step_item draws it.
struct Mark {
  icons::Icon icon;
  theme::Color color;
};

// The content scrolling under a bar kept 12 × s clear of it.
toolkit::Scrollable<WorkbenchMessage> scrolling(Element content, const theme::ResolvedTheme& theme,
                                                float s) {
  // The bar takes 6 + 2 * 1 = 8 whatever the scale, and only the gap grows with s: at s = 1.5 the
  // padding is 8 + 18 = 26.
  auto padded = toolkit::container(std::move(content))
                    .width(Length::fill())
                    .padding(Padding{0, kBar.width + 2 * kBar.margin + 12 * s, 0, 0});
  // Worked out here and captured by value, so the style callback holds no reference to the theme
  // after this function returns.
  const theme::ScrollbarColors bar = theme::scrollbar_colors(theme.fg, theme.accent);
  return std::move(toolkit::scrollable(Element(std::move(padded)))
                       .scrollbar(kBar)
                       .width(Length::fill())
                       .style([bar](toolkit::ScrollableStatus status) {
                         return theme::pane_scrollbar_style(bar, status);
                       }));
}

// Pass nullopt for a button that should be drawn but send nothing, as footer_buttons does with
// "Search again" during an install.
Element wizard_button(std::string label, theme::Color color, float s,
                      std::optional<WorkbenchMessage> message) {
  return Element(ui::inset_text(std::move(label), color, s).on_press_maybe(std::move(message)));
}

// One such row is enough to make summary_line replace its whole progress text with the "Needs a
// look" list.
bool needs_a_look(const WizardToolRow& row) {
  return std::holds_alternative<st::NotIt>(row.state) ||
         std::holds_alternative<st::Broken>(row.state);
}

int step_of(const WizardToolRow& row) {
  return setup_wizard::role_step(row.setup_row.role);
}

// Whether the row is shown under another tool of the kind: the kind's first row of the same
// tool that is no runtime is the tool's own row, and its others (the Java runtime, mega65_ftp,
// the FS-UAE Launcher) stand beside it.
bool shown_under_another(const WizardToolRow& row, std::string_view kind) {
  // The first row of the same tool that is not a runtime settles it by field. If a tool has rows
  // with fields a and b, in that order and neither a runtime, a returns false and b returns true.
  // The line after the loop is reached only when the tool has no such row.
  for (const SetupToolRow& own : setup_tool_rows(kind)) {
    if (own.tool != row.setup_row.tool || own.role == setup_wizard::ToolRole::Runtime) continue;
    return own.field != row.setup_row.field;
  }
  return row.setup_row.role == setup_wizard::ToolRole::Runtime;
}

// Flags the secondary rows on a copy, since found is shared with the rest of the view. A flag that
// is already set stays set. The marks and the summary line both count through here, so they agree
// on which rows are secondary.
setup_wizard::RowSummary step_summary(const ToolRows& found, std::uint8_t step) {
  std::vector<WizardToolRow> rows = found.rows;
  for (WizardToolRow& row : rows)
    row.secondary = row.secondary || shown_under_another(row, found.kind);
  return setup_wizard::row_summary(rows, step);
}

bool kind_has_hardware_step(std::string_view kind) {
  return kind == "c64" || kind == "amiga";
}

// The steps the wizard walks for its kind: the first program and the C64's and Amiga's real
// hardware always, any other only when one of the rows is on it.
std::vector<std::uint8_t> visible_steps(const ToolRows& found) {
  // Built in ascending order without repeats, which footer_buttons needs to find the neighbouring
  // steps. A kind other than c64 and amiga whose rows are all on step 1 gets {1, 3}; c64 with rows
  // on steps 0 and 1 gets {0, 1, 2, 3}. The list is never empty, because the program step is
  // always in it.
  std::vector<std::uint8_t> steps;
  for (std::uint8_t step = 0; step < kStepTitles.size(); ++step) {
    const bool always =
        step == kProgramStep || (step == kHardwareStep && kind_has_hardware_step(found.kind));
    if (always || std::ranges::any_of(
                      found.rows, [&](const WizardToolRow& row) { return step_of(row) == step; }))
      steps.push_back(step);
  }
  return steps;
}

// False for a kind without hosted hardware. Otherwise it depends only on a "host" setting being
// found for that hardware's tool; no connection is tried here.
bool host_saved(const SetupWizard& wizard) {
  const auto hardware = hosted_hardware(wizard.kind);
  return hardware && settings_map::get_str_alt(wizard, hardware->tool, "host");
}

// The Amiga's emulator counts only once the Amiga it runs is set up as well.
bool amiga_emulator_configured(const SetupWizard& wizard, const ToolRows& found) {
  // One row has to meet all the conditions itself: a ready emulator without "config" and another
  // that has it but isn't ready don't add up to a configured one.
  return std::ranges::any_of(found.rows, [&](const WizardToolRow& row) {
    const std::string_view tool = row.setup_row.tool;
    return step_of(row) == 1 && row.ready() && settings_map::get_str_alt(wizard, tool, "config") &&
           settings_map::get_str_alt(wizard, tool, "deploy_dir");
  });
}

// The order of the checks decides which mark wins when several apply. The program step looks only
// at the proof result, and the C64's and Amiga's hardware step only at the saved host, so tool
// rows don't change either mark.
Mark step_mark(const SetupWizard& wizard, const ToolRows& found, std::uint8_t step,
               const theme::ResolvedTheme& theme) {
  const Mark open{kOpenMark, theme.muted};
  if (step == kProgramStep) {
    // No result yet means the program hasn't been tried, which stays open; a result that holds a
    // failure gets the look mark instead.
    if (!wizard.proof_result) return open;
    return wizard.proof_result->result ? Mark{kDoneMark, theme.ok} : Mark{kLookMark, theme.danger};
  }
  if (step == kHardwareStep && kind_has_hardware_step(found.kind))
    return host_saved(wizard) ? Mark{kDoneMark, theme.ok} : open;
  const setup_wizard::RowSummary summary = step_summary(found, step);
  // Tested before ready, so a broken tool shows even when another on the same step works.
  if (summary.broken) return {kLookMark, theme.danger};
  // Has to come before the ready test, or an installed emulator with no "config" or "deploy_dir"
  // would already show the check mark.
  if (found.kind == "amiga" && step == 1 && !amiga_emulator_configured(wizard, found)) return open;
  if (summary.ready) return {kDoneMark, theme.ok};
  if (summary.blocked) return {kLookMark, theme.attention};
  return open;
}

// The separator goes in only once there is text before it, so a single part comes back unchanged
// and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += between;
    out += part;
  }
  return out;
}

// The line above the buttons, with a colour that tells its three cases apart: danger for tools
// that need a look, muted for nothing set up, ok for progress.
struct Summary {
  std::string text;
  theme::Color color;
};

// Problems come first: if any row needs a look, only those names are returned and the progress
// parts aren't built.
Summary summary_line(const SetupWizard& wizard, const ToolRows& found,
                     const theme::ResolvedTheme& theme) {
  std::vector<std::string> looks;
  for (const WizardToolRow& row : found.rows) {
    if (!needs_a_look(row)) continue;
    // A row may have no entry, and then its setup title stands in for the name.
    looks.emplace_back(row.entry != nullptr ? row.entry->name : row.setup_row.title);
  }
  if (!looks.empty()) return {"Needs a look: " + joined(looks, ", "), theme.danger};

  std::vector<std::string> parts;
  std::vector<std::string> languages;
  // Walking the kind's language list instead of the rows keeps that list's order, and a title that
  // several ready rows share is named once for each time it is in the list.
  for (const std::string_view title : kind_languages(found.kind)) {
    if (std::ranges::any_of(found.rows, [&](const WizardToolRow& row) {
          return row.setup_row.title == title && row.ready();
        }))
      languages.emplace_back(title);
  }
  if (!languages.empty()) parts.push_back("ready to write " + joined(languages, " and "));
  // This asks only whether the emulator step is ready, so on the Amiga the text can say "emulator
  // installed" while step_mark still shows the step as open, waiting for its settings.
  if (step_summary(found, 1).ready) parts.emplace_back("emulator installed");
  if (step_summary(found, kHardwareStep).ready) parts.emplace_back("hardware transport installed");
  if (const auto hardware = hosted_hardware(found.kind); hardware && host_saved(wizard))
    parts.push_back(std::string(hardware->name) + " host saved");
  if (parts.empty())
    return {"Nothing set up yet \u2014 that is fine. One language is enough to start.",
            theme.muted};
  // With two ready languages A and B and a ready emulator, the text after the machine name reads
  // "ready to write A and B · emulator installed."
  return {machine_name(found.kind) + ": " + joined(parts, " \u00b7 ") + ".", theme.ok};
}

// The title is looked up with at(), so step must be 0 to 3. fill stretches the box across the side
// list; the wrapping row on narrow windows passes false so that each item keeps its own width.
Element step_item(std::uint8_t step, bool current, Mark mark, bool fill,
                  const theme::ResolvedTheme& theme, float s) {
  auto row = toolkit::row<WorkbenchMessage>()
                 .spacing(8)
                 .align(toolkit::Alignment::Center)
                 .push(icons::icon(mark.icon, 14 * s, mark.color))
                 .push(dialog_text(std::string(kStepTitles.at(step)), 14 * s,
                                   current ? theme.accent : theme.fg));
  auto box = toolkit::container(std::move(row))
                 .padding(Padding::symmetric(6 * s, 8 * s))
                 .style(view_styles::choice(theme.accent, current));
  if (fill) box.width(Length::fill());
  return Element(toolkit::mouse_area<WorkbenchMessage>(std::move(box))
                     .on_press(message::SetWizardStep{step})
                     .interaction(toolkit::Interaction::Pointer));
}

Element footer_buttons(const SetupWizard& wizard, const std::vector<std::uint8_t>& steps,
                       const theme::ResolvedTheme& theme, float s) {
  auto row = toolkit::wrap_row<WorkbenchMessage>().spacing(12).line_spacing(6);
  // The neighbours come from the visible steps, not from step plus or minus one: with {0, 1, 3}
  // and step 1, Back goes to 0 and Continue to 3. If the current step isn't in the list, neither
  // button appears.
  const auto at = std::ranges::find(steps, wizard.step);
  if (at != steps.end() && at != steps.begin()) {
    row.push(wizard_button("Back", theme.fg, s, message::SetWizardStep{*(at - 1)}));
  }
  // The end test must come first, because at + 1 is not valid on the end iterator.
  if (at != steps.end() && at + 1 != steps.end()) {
    const std::uint8_t next = *(at + 1);
    row.push(wizard_button("Continue to " + std::string(kStepTitles.at(next)), theme.accent, s,
                           message::SetWizardStep{next}));
  }
  // Not offered on the program step. During an install the button stays in place without a
  // message, so a new search can't be asked for from here.
  if (wizard.step != kProgramStep) {
    row.push(wizard_button("Search again", theme.fg, s,
                           wizard.install
                               ? std::nullopt
                               : std::optional<WorkbenchMessage>(message::RetryToolSearch{})));
  }
  // The label depends on whether other kinds are waiting, but both versions send the same
  // CloseSetupWizard message; moving on to the next kind is left to its handler.
  const std::string leave =
      wizard.remaining_kinds.empty()
          ? std::string("Close (Esc)")
          : "Next: " + machine_name(wizard.remaining_kinds.front()) + " (Esc)";
  row.push(wizard_button(leave, theme.fg, s, message::CloseSetupWizard{}));
  return Element(std::move(row));
}

// The scrolled part of the steps screen. The install notice and the manifest line come after the
// step's own content, which is why reveal_install_notice scrolls to the bottom to bring the notice
// into view.
Element body_column(const Workbench& wb, const SetupWizard& wizard, const ToolRows& found,
                    float s) {
  const theme::ResolvedTheme& theme = wb.theme;
  auto column = toolkit::column<WorkbenchMessage>().width(Length::fill());
  column.push(setup_steps_view(wb, wizard, found, static_cast<SetupStep>(wizard.step)));
  if (wizard.install_notice) {
    const tollix_app::StatusLine& notice = *wizard.install_notice;
    const theme::Color color = notice.level == tollix_app::kError     ? theme.danger
                               : notice.level == tollix_app::kWarning ? theme.attention
                                                                      : theme.fg;
    column.push(dialog_text(notice.text, 12 * s, color));
  }
  if (wizard.manifest_status_line)
    column.push(dialog_text(*wizard.manifest_status_line, 11 * s, theme.muted));
  return Element(std::move(column).padding(Padding{0, 8, 0, 8}));
}

Element steps_screen(const Workbench& wb, const SetupWizard& wizard, const ToolRows& found,
                     float s) {
  const theme::ResolvedTheme& theme = wb.theme;
  const std::string name = machine_name(found.kind);
  const std::vector<std::uint8_t> steps = visible_steps(found);
  const Summary summary = summary_line(wizard, found, theme);
  // A step past the titles gives an empty title here, matching the empty text step_introduction
  // returns for it.
  const std::string_view step_title =
      wizard.step < kStepTitles.size() ? kStepTitles[wizard.step] : std::string_view();

  // Only the step's body scrolls; the title and introduction above it and the summary and buttons
  // below stay in view. The body carries the kWizardBody id that reveal_install_notice targets, so
  // the two must keep using the same one.
  auto main =
      toolkit::column<WorkbenchMessage>()
          .spacing(14)
          .width(Length::fill())
          .height(Length::fill())
          .push(dialog_text(name + " \u00b7 " + std::string(step_title), 18 * s, theme.accent))
          .push(dialog_text(step_introduction(wizard.step, name), 13 * s, theme.fg))
          .push(Element(std::move(scrolling(body_column(wb, wizard, found, s), theme, s)
                                      .id(std::string(kWizardBody))
                                      .height(Length::fill()))))
          .push(Element(toolkit::column<WorkbenchMessage>()
                            .spacing(10)
                            .push(dialog_text(summary.text, 13 * s, summary.color))
                            .push(footer_buttons(wizard, steps, theme, s))));

  // The limit grows with the text scale: at s = 1.25 a window under 1125 wide puts the steps in a
  // wrapping row above the body instead of a column beside it.
  const bool narrow = wb.window_width < 900 * s;
  // Called on the spot and capturing by reference. Each branch moves main into its own layout and
  // returns, so main must not be used after this.
  Element layout = [&] {
    if (narrow) {
      auto items = toolkit::wrap_row<WorkbenchMessage>().spacing(8).line_spacing(4);
      for (const std::uint8_t step : steps)
        items.push(step_item(step, step == wizard.step, step_mark(wizard, found, step, theme),
                             false, theme, s));
      return Element(toolkit::column<WorkbenchMessage>()
                         .spacing(12)
                         .height(Length::fill())
                         .push(Element(std::move(items)))
                         .push(Element(std::move(main))));
    }
    auto items = toolkit::column<WorkbenchMessage>().spacing(4 * s).width(Length::fixed(160 * s));
    for (const std::uint8_t step : steps)
      items.push(step_item(step, step == wizard.step, step_mark(wizard, found, step, theme), true,
                           theme, s));
    return Element(toolkit::row<WorkbenchMessage>()
                       .spacing(16)
                       .height(Length::fill())
                       .push(Element(std::move(items)))
                       .push(Element(std::move(main))));
  }();
  // The card's height is fixed through the same card_width helper, fed with the window's height,
  // so the card keeps its size when the user moves between steps with more or less content.
  return dialogs::over_backdrop(
      Element(toolkit::container(std::move(layout))
                  .padding(20)
                  .width(Length::fixed(dialogs::card_width(720, s, wb.window_width)))
                  .height(Length::fixed(dialogs::card_width(620, s, wb.window_height)))
                  .style(view_styles::dialog(theme.surface, theme.accent))),
      theme);
}

// Shown whenever there are no tool rows, both during the search and after it failed; search_failed
// picks the text. The buttons appear only after a failure. The name comes from wizard.kind, as
// there are no rows yet to take the kind from.
Element search_screen(const Workbench& wb, const SetupWizard& wizard, float s) {
  const theme::ResolvedTheme& theme = wb.theme;
  auto column = toolkit::column<WorkbenchMessage>().spacing(12).push(
      dialog_text("Setting up the " + machine_name(wizard.kind), 18 * s, theme.accent));
  if (!wizard.search_failed) {
    column.push(
        dialog_text("Looking for tools you already have, and checking that each one runs\u2026",
                    14 * s, theme.muted));
  } else {
    column.push(dialog_text("Tollix couldn't finish looking for your tools.", 14 * s, theme.danger))
        .push(dialog_text(
            "Nothing was changed. Try again, or set the paths in Settings \u25b8 Machine.", 12 * s,
            theme.muted))
        .push(Element(
            toolkit::row<WorkbenchMessage>()
                .spacing(12)
                .push(wizard_button("Try again", theme.accent, s, message::RetryToolSearch{}))
                .push(wizard_button("Close (Esc)", theme.fg, s, message::CloseSetupWizard{}))));
  }
  return card_frame(wb, Element(std::move(column)));
}

}  // namespace

// Finds the body by its id, so it has something to scroll only while the steps screen is shown;
// the search screen's scrollable is given no such id.
tollix_app::Task reveal_install_notice() {
  // Past the end: the scrollable stops at its last line.
  return toolkit::task::scroll_to_y<WorkbenchMessage>(std::string(kWizardBody),
                                                      std::numeric_limits<float>::max());
}

// An id without a machine profile is returned as it is, so callers always have some text to show.
std::string machine_name(std::string_view kind) {
  const vessmer_text::MachineProfile* profile = vessmer_text::machine::by_id(kind);
  return std::string(profile != nullptr ? profile->display_name : kind);
}

// Takes the display name, not the kind id; inside this function the parameter hides the
// machine_name function. The cases follow the order of kStepTitles and must change with it.
std::string step_introduction(std::uint8_t step, std::string_view machine_name) {
  const std::string name(machine_name);
  switch (step) {
    case 0:
      return "Start with one language. You can add more later.";
    case 1:
      return "An emulator runs " + name + " programs on this PC. One is enough.";
    case 2:
      return "Optional: only if you own a " + name +
             ". You don't need it to write, build or run programs on this PC.";
    case 3:
      return "A tiny, complete " + name +
             " program, copied into your projects folder so you can change it.";
    default:
      return {};
  }
}

// Unlike the steps screen, this card has only a maximum height, so short content gives a short
// card and longer content scrolls. A window 600 high allows 584; one 10 high would give -6, which
// the lower bound turns into 1.
Element card_frame(const Workbench& wb, Element content) {
  const float s = tollix_app::ui_scale(wb.text_size);
  return dialogs::over_backdrop(
      Element(toolkit::container(Element(scrolling(std::move(content), wb.theme, s)))
                  .padding(20)
                  .width(Length::fixed(dialogs::card_width(620, s, wb.window_width)))
                  .max_height(std::max(wb.window_height - 16, 1.0f))
                  .style(view_styles::dialog(wb.theme.surface, wb.theme.accent))),
      wb.theme);
}

// The wizard must be open, since it is dereferenced right after the check. The screen follows from
// tool_rows alone: once rows are present the steps screen is drawn, even if search_failed is set.
Element wizard_view(const Workbench& wb) {
  ZQM_INVARIANT(wb.setup_wizard.has_value(),
                "wizard_view is only reached while the wizard is open");
  const SetupWizard& wizard = *wb.setup_wizard;
  const float s = tollix_app::ui_scale(wb.text_size);
  if (!wizard.tool_rows) return search_screen(wb, wizard, s);
  return steps_screen(wb, wizard, *wizard.tool_rows, s);
}

}  // namespace setup

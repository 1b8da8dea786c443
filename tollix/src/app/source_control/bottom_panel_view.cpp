/*
 * Draws the bottom panel from the workbench: a bar that stays visible even when the panel is
 * closed and, when it is open, the body of the chosen tab beneath it. Nothing here changes the
 * workbench; presses become messages, which handlers elsewhere act on. The bar first gathers the
 * values it shows, forms a key from them and rebuilds its row only when that key changes, so a new
 * value in the bar needs a place in the key too. Tool output and diagnostics pass through one
 * line-shortening step, which bounds how much text is laid out.
 */
#include "tollix/src/app/source_control/bottom_panel_view.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/utf8.hpp"
#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/search/search_view.hpp"
#include "tollix/src/app/source_control/source_control_view.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/updates/updates.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace bottom_panel {
namespace {

using tollix_app::BottomTab;
using tollix_app::Element;
using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
using toolkit::Padding;
namespace message = tollix_app::message;

// Height at scale 1. The bar's reserved size and its real container both multiply it by the scale,
// and the two must agree.
constexpr float kBarHeight = 24;

// What the Build tab draws of the output: its first lines, and its last, where a failing tool
// says why; no line longer than this many bytes.
constexpr std::size_t kShownFirstLines = 50;
// Taken from what remains after the first lines, so short output is not shown twice.
constexpr std::size_t kShownLastLines = 150;
// Counted in bytes, not characters, and before the ellipsis is added.
constexpr std::size_t kShownLineBytes = 500;

// One line as the panel draws it, appended: cut at a character's start past the limit, and
// its control characters replaced as the status line replaces them.
void append_shown_line(std::string& into, std::string_view line) {
  // Output with CRLF line ends leaves a '\r' on each line. It goes before the length is measured,
  // so it neither counts towards the limit nor shows up as a replaced control character.
  if (line.ends_with('\r')) line.remove_suffix(1);
  const bool cut = line.size() > kShownLineBytes;
  if (cut) {
    // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) so that no character is split. If
    // a three-byte character fills bytes 499 to 501, byte 500 is a continuation, `end` drops to
    // 499 and the whole character is left out. Reading `line[end]` is in range because the line is
    // longer than the limit.
    std::size_t end = kShownLineBytes;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line = line.substr(0, end);
  }
  into += unicode_text::one_line(line);
  if (cut) into += "\u2026";
}

// Lines as the panel draws them, from `text` up to `count` of them: forwards from its start,
// or backwards from its end. Gives the length of text they took.
std::size_t append_lines(std::string& into, std::string_view text, std::size_t count,
                         bool from_end) {
  // Views into `text`, so nothing is copied until the lines are appended.
  std::vector<std::string_view> lines;
  // Bytes consumed so far from whichever end is being read. It is measured on the original text,
  // before any line is shortened, so the caller can use it as an offset.
  std::size_t taken = 0;
  while (lines.size() < count && taken < text.size()) {
    const std::string_view rest =
        from_end ? text.substr(0, text.size() - taken) : text.substr(taken);
    const std::size_t at = from_end ? rest.rfind('\n') : rest.find('\n');
    const std::string_view line = at == std::string_view::npos ? rest
                                  : from_end                   ? rest.substr(at + 1)
                                                               : rest.substr(0, at);
    // The line break counts as taken along with its line. With "ab\ncd" and a count of 1, reading
    // forwards takes 3 bytes and leaves "cd"; reading backwards also takes 3 and leaves "ab".
    taken += line.size() + (at == std::string_view::npos ? 0 : 1);
    lines.push_back(line);
  }
  // Reading backwards collects the last line first, so the order is turned round before drawing.
  if (from_end) std::ranges::reverse(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between lines only; the caller adds its own before or after the block.
    if (i > 0) into += '\n';
    append_shown_line(into, lines[i]);
  }
  return taken;
}

// Text that does not wrap by itself. The summary line and the diagnostic rows put it in a clipping
// container, since either can be wider than the window.
toolkit::Text label(std::string text, float size, theme::Color color) {
  return std::move(toolkit::text(std::move(text))
                       .size(size)
                       .line_height(1.3f)
                       .color(theme::to_toolkit(color))
                       .no_wrap());
}

// A pressable area with the hand cursor.
template <class Content>
Element pressable(Content content, WorkbenchMessage press) {
  return Element(toolkit::mouse_area<WorkbenchMessage>(std::move(content))
                     .on_press(std::move(press))
                     .interaction(toolkit::Interaction::Pointer));
}

// The last name of a path as text, or nothing when it has none.
std::string final_name(const std::filesystem::path& path) {
  // A file name need not be valid UTF-8, so it is converted with replacement before it is drawn.
  return platform::utf8::lossy(path.filename().string());
}

// Levels other than warning and error take the ordinary text colour.
theme::Color tone_color(const theme::ResolvedTheme& th, std::uint8_t tone) {
  switch (tone) {
    case tollix_app::kWarning:
      return th.attention;
    case tollix_app::kError:
      return th.danger;
    default:
      return th.fg;
  }
}

// What runs besides the build: a deploy on the run worker, else a program still tracked.
std::string_view run_suffix(const Workbench& wb) {
  // A deploy wins over a running program, so at most one suffix appears. Each carries its own
  // leading separator and can be appended directly to any build state.
  if (wb.run.worker) return " \u00b7 \u2191 deploying";
  if (wb.run.running) return " \u00b7 \u25b6 running";
  return "";
}

// Gives the build's state followed by what else is running. In generation 7, a success whose first
// artifact is "out/demo" reads "√ gen 7 · demo", with " · ▶ running" added while a program is
// tracked.
std::string build_state_text(const Workbench& wb) {
  const build::BuildState& b = wb.build;
  const std::string suffix(run_suffix(wb));
  const std::string gen = std::to_string(b.generation);
  switch (b.status) {
    case build::BuildStatus::Idle:
      return "no build yet" + suffix;
    case build::BuildStatus::Running:
      return "\u25cf building gen " + gen + "\u2026" + suffix;
    case build::BuildStatus::Succeeded: {
      // Only the first artifact is named; the list may be empty, and the name is then left blank.
      const std::string name = b.artifacts.empty() ? "" : final_name(b.artifacts.front().path);
      return "\u221a gen " + gen + " \u00b7 " + name + suffix;
    }
    case build::BuildStatus::Failed: {
      // Warnings are left out of the count: two errors and five warnings give "2 error(s)".
      const auto errors =
          std::ranges::count(b.diagnostics, build::Severity::Error, &build::Diagnostic::severity);
      return "\u00d7 gen " + gen + " \u00b7 " + std::to_string(errors) + " error(s)" + suffix;
    }
  }
  // Every listed status returns above; this covers a value outside them.
  return {};
}

// The first that applies wins: the notice, then the missing project, then the build's state.
Summary build_summary(const Workbench& wb) {
  const theme::ResolvedTheme& th = wb.theme;
  // The notice stands over the build's state, also while a build runs.
  if (wb.status) return {wb.status->text, tone_color(th, wb.status->level)};
  // Idle and running builds share the muted colour; only a finished build stands out.
  const theme::Color color = wb.build.status == build::BuildStatus::Succeeded ? th.ok
                             : wb.build.status == build::BuildStatus::Failed  ? th.danger
                                                                              : th.muted;
  if (!wb.project) return {"no project", color};
  return {build_state_text(wb), color};
}

Element scrolled(Element content, const theme::ResolvedTheme& th) {
  const theme::ScrollbarColors bars = theme::scrollbar_colors(th.fg, th.accent);
  // The style callback runs after this function has returned, so it holds its own copy of the
  // colours.
  return Element(toolkit::scrollable<WorkbenchMessage>(std::move(content))
                     .direction(toolkit::ScrollDirection::Vertical)
                     .scrollbar(toolkit::Scrollbar{6, 1, 6})
                     .style([bars](toolkit::ScrollableStatus status) {
                       return theme::pane_scrollbar_style(bars, status);
                     })
                     .width(Length::fill())
                     .height(Length::fill()));
}

Element build_body(const Workbench& wb, float s) {
  const theme::ResolvedTheme& th = wb.theme;
  auto column = toolkit::column<WorkbenchMessage>()
                    .spacing(1)
                    .padding(Padding::symmetric(4, 8))
                    .width(Length::fill());
  const auto& diagnostics = wb.build.diagnostics;
  // The press carries the index into the build's diagnostics, so rows must keep that vector's
  // order and skip none without carrying the original index along.
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    const build::Diagnostic& d = diagnostics[i];
    const theme::Color color = d.severity == build::Severity::Error ? th.danger : th.accent_3;
    // At least one row high, and as high as a message of several lines needs.
    column.push(pressable(toolkit::container(label(diagnostic_text(d), 12 * s, color))
                              .width(Length::fill())
                              .min_height(20 * s)
                              .center_y()
                              .clip(),
                          message::OpenDiagnostic{i}));
  }
  // Drawn as a single block of text below the diagnostics, already shortened; empty output adds no
  // row at all.
  if (std::string output = shown_output(wb.build.output); !output.empty()) {
    column.push(toolkit::text(std::move(output))
                    .size(12 * s)
                    .line_height(1.3f)
                    .font(toolkit::Font::monospace())
                    .color(theme::to_toolkit(th.muted)));
  }
  return scrolled(Element(std::move(column)), th);
}

// Source Control content is wrapped in a scroll area here, the build body wraps itself, and the
// search view is placed as it comes. The Build case leaves the switch, so a tab value outside the
// three would also draw the build body.
Element body(const Workbench& wb, float s) {
  Element content = [&] {
    switch (wb.bottom_tab) {
      case BottomTab::SourceControl:
        return scrolled(source_control_body(wb), wb.theme);
      case BottomTab::Search:
        return search::panel_view(wb);
      case BottomTab::Build:
        break;
    }
    return build_body(wb, s);
  }();
  return Element(toolkit::container(std::move(content))
                     .width(Length::fill())
                     .height(Length::fixed(wb.output_body_height))
                     .align_y(toolkit::Alignment::Start)
                     .background(theme::to_toolkit(wb.theme.bg))
                     .clip());
}

// What the bar shows besides the workbench's theme and scale, worked out once for its key and
// its build.
struct BarShown {
  Summary line;
  machine_control::Hardware hardware;
  std::optional<std::string> newer_release;
};

// Needs `wb.update_check` to be set, as it is dereferenced directly. Only a `Newer` result yields
// a release to offer; the other results leave it empty.
BarShown bar_shown(const Workbench& wb) {
  BarShown shown{summary(wb), machine_control::active_hardware(wb), std::nullopt};
  const updates::UpdateStatus update = updates::compare_release_version(*wb.update_check);
  if (const auto* newer = std::get_if<updates::update_status::Newer>(&update))
    shown.newer_release = newer->release.version;
  return shown;
}

Element bar_built(const Workbench& wb, float s, BarShown shown) {
  const theme::ResolvedTheme& th = wb.theme;
  // The tab numbers below must equal the `BottomTab` values, because the lit tab is found by
  // comparing them and a press sends the same number back.
  const auto selected = static_cast<std::uint8_t>(wb.bottom_tab);
  auto row = toolkit::row<WorkbenchMessage>().spacing(10).align(toolkit::Alignment::Center);
  row.push(pressable(label(wb.output_visible ? "\u25be" : "\u25b8", 12 * s, th.fg),
                     message::ToggleBottomPanel{}));
  row.push(tab_button(th, "Build", 0, selected, s));
  row.push(tab_button(th, "Source Control", 1, selected, s));
  row.push(tab_button(th, "Search", 2, selected, s));
  Summary& line = shown.line;
  // A status may run past the window's edge, where the line is cut: its tip holds it whole.
  const bool status = wb.status && line.text == wb.status->text;
  // Copied before the label takes the text by move; the tooltip would otherwise be empty.
  std::string whole = status ? line.text : std::string();
  Element text(toolkit::container(label(std::move(line.text), 12 * s, line.color))
                   .width(Length::fill())
                   .clip());
  if (status)
    text = ui::with_tooltip(std::move(text), std::move(whole), th, toolkit::TooltipPosition::Top);
  row.push(pressable(std::move(text), message::ToggleBottomPanel{}));
  // The buttons read the workbench themselves; the hardware held in `shown` serves the key in
  // `bar`.
  if (auto machine = machine_control::machine_buttons_view(wb)) row.push(std::move(*machine));
  if (shown.newer_release) {
    row.push(
        pressable(label("Tollix " + *shown.newer_release + " is available \u2014 release notes",
                        12 * s, th.ok),
                  message::Updates{tollix_app::updates_action::OpenReleaseNotes{}}));
  }
  return Element(toolkit::container(std::move(row).width(Length::fill()))
                     .width(Length::fill())
                     .height(Length::fixed(kBarHeight * s))
                     .padding(Padding::symmetric(0, 8))
                     .align_y(toolkit::Alignment::Start)
                     .background(theme::to_toolkit(th.surface))
                     .clip());
}

// The bar, kept with its layout while everything it shows stays: the theme, the scale, the
// arrow, the tab shown, the summary line, the machine's buttons and the release offered.
Element bar(const Workbench& wb, float s) {
  BarShown shown = bar_shown(wb);
  editor_render::KeyWriter key;
  // Whatever `bar_built` draws from must be reflected in this key, or the kept bar would go on
  // showing an old value.
  key.put(editor_render::theme_serial(wb.theme)).put(s).put(wb.output_visible).put(wb.bottom_tab);
  key.text(shown.line.text).color(shown.line.color).put(shown.hardware);
  key.put(wb.machine_request.has_value()).put(wb.machine_paused);
  // The flag goes in beside the text, so that no release and a release with an empty version give
  // different keys.
  key.put(shown.newer_release.has_value()).text(shown.newer_release.value_or(""));
  const toolkit::Sizing sizing{Length::fill(), Length::fixed(kBarHeight * s)};
  // The builder refers to the workbench, which must still be alive when it runs. It passes `shown`
  // on as a copy, since `bar_built` moves the text out of what it receives.
  return toolkit::lazy<WorkbenchMessage>(
      key.take(), sizing, [&wb, s, shown = std::move(shown)] { return bar_built(wb, s, shown); });
}

}  // namespace

// The lit tab is the chosen one even while the panel is closed, as the bar is drawn either way.
Element tab_button(const theme::ResolvedTheme& theme, std::string text, std::uint8_t tab,
                   std::uint8_t selected, float s) {
  const bool lit = tab == selected;
  auto box = toolkit::container(label(std::move(text), 12 * s, lit ? theme.accent : theme.muted))
                 .padding(Padding::symmetric(1, 8));
  if (lit) {
    box = std::move(box)
              .background(theme::to_toolkit(theme.surface_2))
              .border({toolkit::Color::transparent(), 0, toolkit::Radius::all(4)});
  }
  // A press on the Search tab readies its field for typing, as Search in Files does; the tab
  // shown by a search's results or by Go to Definition leaves the keys where they were.
  if (tab == static_cast<std::uint8_t>(BottomTab::Search))
    return pressable(std::move(box), message::SearchInFiles{});
  return pressable(std::move(box), message::ShowBottomTab{tab});
}

// The line follows the chosen tab, so a workbench notice appears in it only while Build is chosen.
Summary summary(const Workbench& wb) {
  const theme::ResolvedTheme& th = wb.theme;
  switch (wb.bottom_tab) {
    case BottomTab::SourceControl:
      return {source_control::summary_line(wb.source_control),
              wb.source_control.error ? th.danger : th.muted};
    case BottomTab::Search:
      return {search::panel_status_text(wb.search), wb.search.error ? th.danger : th.muted};
    case BottomTab::Build:
      break;
  }
  return build_summary(wb);
}

std::string diagnostic_text(const build::Diagnostic& d) {
  const std::string location = d.file && d.line
                                   ? final_name(*d.file) + ":" + std::to_string(*d.line) + ":" +
                                         std::to_string(d.column.value_or(1)) + " "
                                   : "[" + d.source + "] ";
  const std::string_view severity = d.severity == build::Severity::Error ? "error" : "warning";
  const std::string text = location + std::string(severity) + ": " + d.message;
  std::string shown;
  // Split by hand so that each line of the message gets its own length limit and the breaks
  // between them survive. The place and severity count towards the first line's limit.
  for (std::string_view rest = text;;) {
    const std::size_t end = rest.find('\n');
    append_shown_line(shown, rest.substr(0, end));
    if (end == std::string_view::npos) break;
    shown += '\n';
    rest.remove_prefix(end + 1);
  }
  return shown;
}

// Trailing white space goes first, so blank lines at the end do not use up the last-lines
// allowance; output of nothing else gives an empty string. For 300 short lines this shows 1 to 50,
// a note with the byte count of 51 to 150, then 151 to 300.
std::string shown_output(std::string_view output) {
  while (!output.empty() && std::string_view(" \t\r\n\f\v").find(output.back()) != output.npos)
    output.remove_suffix(1);
  std::string shown;
  const std::size_t first = append_lines(shown, output, kShownFirstLines, false);
  // Everything fitted in the first lines, so there is no second part to join.
  if (first >= output.size()) return shown;
  std::string last;
  const std::size_t end = append_lines(last, output.substr(first), kShownLastLines, true);
  // True only when a middle part was left out. With 60 lines, the second call takes the remaining
  // 10 whole, the sums match and no note appears. The count in the note covers skipped lines, not
  // the ends cut from long ones.
  if (end < output.size() - first) {
    shown +=
        "\n[\u2026 " + std::to_string(output.size() - first - end) + " bytes not shown \u2026]";
  }
  return shown + "\n" + last;
}

Element bottom_panel_view(const Workbench& wb) {
  const float s = tollix_app::ui_scale(wb.text_size);
  if (!wb.output_visible) return bar(wb, s);
  return Element(
      toolkit::column<WorkbenchMessage>().push(bar(wb, s)).push(body(wb, s)).width(Length::fill()));
}

}  // namespace bottom_panel

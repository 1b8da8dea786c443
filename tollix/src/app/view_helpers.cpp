/*
 * Builds the shared form rows, buttons, inputs, tooltips and chips by wrapping toolkit widgets in
 * theme colours and sizes. The larger builders are put together from the smaller ones: a pick-list
 * row holds a form row and a pick list, and list entries and chips go through the same label and
 * pressable helpers. The settings, machine and search sections at the end reach the unnamed
 * helpers of `ui` by that name, which works only inside this translation unit.
 */
#include "tollix/src/app/view_helpers.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/pick_list.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/help_tip.hpp"
#include "zqm-core/src/ui/icons.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace ui {
namespace {

using toolkit::Length;
using toolkit::Padding;

constexpr icons::Icon kCross = 45;
// These are sizes at scale 1; each use multiplies them by `s`.
constexpr float kLabelCell = 140;
constexpr float kRowText = 14;
constexpr float kButtonText = 16;

// `size` arrives already scaled, so callers pass for example kRowText * s. The 1.3 line height
// equals that of the pick list and the buttons, which keeps text in one row on the same height.
toolkit::Text label_text(std::string text, float size, theme::Color color) {
  return std::move(
      toolkit::text(std::move(text)).size(size).line_height(1.3f).color(theme::to_toolkit(color)));
}

// The ghost buttons' padding, and the tinted ones': fractions of the 16 × s label, rounded.
Padding ghost_padding(float s) {
  // Vertical, then horizontal: 2 and 6 at s = 1. At s = 1.25 the products are 2.5 and 7.5, and
  // std::round takes halves away from zero, giving 3 and 8.
  return Padding::symmetric(std::round(0.125f * kButtonText * s),
                            std::round(0.375f * kButtonText * s));
}
Padding tinted_padding(float s) {
  // 4 and 10 at s = 1; at s = 1.25 it is 5 and 12.5, which rounds to 13.
  return Padding::symmetric(std::round(0.25f * kButtonText * s),
                            std::round(0.625f * kButtonText * s));
}

// A pressable area that shows the pointer.
template <class B>
Element pressable(B&& content, WorkbenchMessage message) {
  return Element(toolkit::mouse_area<WorkbenchMessage>(std::forward<B>(content))
                     .on_press(std::move(message))
                     .interaction(toolkit::Interaction::Pointer));
}

// The first match wins when an option occurs twice; a text that is not among the options gives no
// index.
std::optional<std::size_t> index_of(const std::vector<std::string>& options,
                                    const std::string& text) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == text) return i;
  return std::nullopt;
}

}  // namespace

toolkit::TextInputStyle query_field_look(const theme::ResolvedTheme& th) {
  // The border and placeholder scale the theme colour's own alpha, so an accent with alpha 0.8
  // gives a border of 0.28. The selection passes a flat 0.35 whatever the accent's alpha is.
  return toolkit::TextInputStyle{
      .background = theme::to_toolkit(th.surface),
      .border = {theme::to_toolkit(view_styles::with_alpha(th.accent, th.accent.a * 0.35f)), 1,
                 toolkit::Radius::all(4)},
      .focused_border = theme::to_toolkit(th.accent),
      .text = theme::to_toolkit(th.fg),
      .placeholder = theme::to_toolkit(view_styles::with_alpha(th.fg, th.fg.a * 0.45f)),
      .caret = theme::to_toolkit(th.fg),
      .selection = theme::to_toolkit(view_styles::with_alpha(th.accent, 0.35f))};
}

Element form_row(const theme::ResolvedTheme& theme, float s, std::string_view label,
                 theme::Color label_color, std::optional<std::string_view> help) {
  auto cell =
      toolkit::row<WorkbenchMessage>(label_text(std::string(label), kRowText * s, label_color))
          .spacing(6 * s)
          .align(toolkit::Alignment::Center)
          .width(Length::fixed(kLabelCell * s));
  // The help mark sits inside the fixed-width cell, so it takes room from the label and never
  // shifts the control that follows.
  if (help) cell.push(help_tip_text(*help, theme, s));
  return Element(std::move(cell));
}

Element form_pick_list(const theme::ResolvedTheme& theme, std::vector<std::string> options,
                       std::string current, float s,
                       std::function<WorkbenchMessage(std::string)> chosen) {
  const theme::WidgetPalette palette = theme::widget_palette(theme);
  // Looked up here because `options` is moved into the list further down and is no longer usable
  // after that.
  const std::optional<std::size_t> selected = index_of(options, current);
  // The list reports an index while the caller wants the text, so the closure keeps its own copy
  // of the options. It must be a copy: the original still goes to the list. `at` throws on an
  // index outside the options rather than reading past the end.
  auto send = [options, chosen = std::move(chosen)](std::size_t i) {
    return chosen(options.at(i));
  };
  auto list = toolkit::pick_list<WorkbenchMessage>(std::move(options), selected, std::move(send))
                  .font(toolkit::Font::monospace())
                  .text_size(kRowText * s)
                  .line_height(toolkit::LineHeight::relative(1.3f))
                  .padding(Padding::symmetric(5 * s, 8 * s))
                  .width(Length::fill())
                  .handles("\u25BE", "\u25B4", 0.9f)
                  .style(view_styles::drop_down(palette))
                  .menu_style(view_styles::drop_down_menu(palette))
                  .menu_scrollbar_style(view_styles::drop_down_scrollbar(palette));
  // An index cannot express a value outside the options, so the text is handed over separately:
  // with options "a" and "b" and current "c", `selected` is empty and "c" is shown.
  if (!current.empty()) list.shown(std::move(current));
  return Element(std::move(list));
}

Element form_pick_list_row(const theme::ResolvedTheme& theme, std::string_view label,
                           std::optional<std::string_view> help, std::vector<std::string> options,
                           std::string current, float s,
                           std::function<WorkbenchMessage(std::string)> chosen) {
  // The gap of 12 is not scaled, though the label cell is: the control starts at 152 for s = 1 and
  // at 222 for s = 1.5. Rows meant to line up with this one need the same unscaled gap, as the
  // value row has.
  return Element(
      toolkit::row<WorkbenchMessage>(
          form_row(theme, s, label, theme.fg, help),
          form_pick_list(theme, std::move(options), std::move(current), s, std::move(chosen)))
          .spacing(12)
          .align(toolkit::Alignment::Center));
}

Element help_tip_text(std::string_view help, const theme::ResolvedTheme& theme, float s) {
  return help_tip::row_help<WorkbenchMessage>(help, theme, s);
}

Element icon_button(std::uint8_t icon, std::optional<WorkbenchMessage> message, theme::Color color,
                    float s) {
  // Read before `message` is moved into the button below. The icon gets its colour directly, so
  // the fading has to be applied here.
  const float alpha = message ? 1.0f : 0.35f;
  return Element(toolkit::button<WorkbenchMessage>(
                     icons::icon(icon, kButtonText * s, view_styles::with_alpha(color, alpha)))
                     .padding(ghost_padding(s))
                     .style(view_styles::quiet_button(color))
                     .on_press_maybe(std::move(message)));
}

Element text_button(std::string label, std::optional<WorkbenchMessage> message, theme::Color color,
                    float s) {
  // The text is given no colour of its own, unlike the icon above; its colour is left to the
  // button style.
  return Element(toolkit::button<WorkbenchMessage>(
                     toolkit::text(std::move(label)).size(kButtonText * s).line_height(1.3f))
                     .padding(ghost_padding(s))
                     .style(view_styles::quiet_button(color))
                     .on_press_maybe(std::move(message)));
}

// Returns the button itself rather than an Element, since the caller still has to chain `on_press`
// on it, as the value row does.
toolkit::Button<WorkbenchMessage> inset_text(std::string label, theme::Color color, float s) {
  return std::move(toolkit::button<WorkbenchMessage>(
                       toolkit::text(std::move(label)).size(kButtonText * s).line_height(1.3f))
                       .padding(tinted_padding(s))
                       .style(view_styles::standard_button(color)));
}

Element clearable_input(toolkit::TextInput<WorkbenchMessage> input, bool show_clear,
                        WorkbenchMessage clear, theme::Color color, float v, float h, float s) {
  const float cross = 12 * s;
  // Room for the cross with `h` on both sides of it: with h = 8 and s = 1 it is 8 + 12 + 8 = 28,
  // so typed text stops before the cross instead of running under it.
  const float right = show_clear ? h + cross + h : h;
  auto stack =
      toolkit::stack<WorkbenchMessage>().push(std::move(input).padding(Padding{v, right, v, h}));
  if (show_clear) {
    const theme::Color faded = view_styles::with_alpha(color, color.a * 0.7f);
    // A second layer over the input: the container fills the stack and pushes the cross to the
    // right end, `h` from the edge, which lands it in the room reserved above. Only the cross
    // itself is wrapped as pressable. If its size or inset changes, `right` has to follow.
    stack.push(toolkit::container(pressable(icons::icon(kCross, cross, faded), std::move(clear)))
                   .width(Length::fill())
                   .height(Length::fill())
                   .padding(Padding{0, h, 0, 0})
                   .align_x(toolkit::Alignment::End)
                   .center_y());
  }
  return Element(std::move(stack));
}

// There is no scale parameter, so the gap, padding and border stay the same at every UI scale.
Element with_tooltip(Element content, std::string tip, const theme::ResolvedTheme& theme,
                     toolkit::TooltipPosition position) {
  const toolkit::Color fg = theme::to_toolkit(theme.fg);
  auto tip_text = toolkit::text(std::move(tip)).line_height(1.3f).color(fg);
  return Element(
      toolkit::tooltip(std::move(content), std::move(tip_text), position)
          .gap(4)
          .padding(4)
          .delay(std::chrono::milliseconds(350))
          .snap_within_viewport(true)
          .style({.background = theme::to_toolkit(theme.surface),
                  .text_color = fg,
                  .border = {theme::to_toolkit(theme.border), 1, toolkit::Radius::all(4)}}));
}

}  // namespace ui

namespace settings {

tollix_app::Element form_value_row(const theme::ResolvedTheme& theme, float s,
                                   std::string_view label, std::optional<std::string_view> help,
                                   std::string value, std::vector<ValueRowButton> buttons) {
  // 12 separates items on one line and 6 separates the lines once the row has wrapped.
  auto row = toolkit::wrap_row<tollix_app::WorkbenchMessage>().spacing(12).line_spacing(6).align(
      toolkit::Alignment::Center);
  row.push(ui::form_row(theme, s, label, theme.fg, help));
  row.push(ui::label_text(std::move(value), ui::kRowText * s, theme.accent_2));
  // The vector was taken by value, so each label and message can be moved out; the entries are
  // spent afterwards.
  for (ValueRowButton& button : buttons)
    row.push(ui::inset_text(std::move(button.label), theme.accent, s)
                 .on_press(std::move(button.message)));
  return tollix_app::Element(std::move(row));
}

tollix_app::Element category_button(std::vector<CategoryEntry> entries, theme::Color normal,
                                    theme::Color selected, float width, float s) {
  auto list = toolkit::column<tollix_app::WorkbenchMessage>().spacing(4 * s).width(
      toolkit::Length::fixed(width));
  for (CategoryEntry& entry : entries) {
    // The style gets the `selected` colour for every entry, and the flag beside it decides whether
    // it applies.
    auto box = toolkit::container(ui::label_text(std::move(entry.label), ui::kRowText * s,
                                                 entry.selected ? selected : normal))
                   .width(toolkit::Length::fill())
                   .padding(toolkit::Padding::symmetric(6 * s, 8 * s))
                   .style(view_styles::choice(selected, entry.selected));
    // The selected entry stays pressable as well, so pressing it sends its message again; the
    // receiver has to cope with that.
    list.push(ui::pressable(std::move(box), std::move(entry.message)));
  }
  return tollix_app::Element(std::move(list));
}

}  // namespace settings

namespace machine_control {

tollix_app::Element menu_item(float s, theme::Color label_color, const theme::ResolvedTheme& theme,
                              std::string_view label, tollix_app::WorkbenchMessage message) {
  // The label is kept on one line, and the padding is unscaled, so only the text grows with `s`.
  auto chip = toolkit::container(ui::label_text(std::string(label), 12 * s, label_color).no_wrap())
                  .padding(toolkit::Padding::symmetric(1, 6))
                  .style(view_styles::machine_menu_entry(theme));
  return ui::pressable(std::move(chip), std::move(message));
}

}  // namespace machine_control

namespace search {

tollix_app::Element option_chip(const theme::ResolvedTheme& theme, float s, std::string_view label,
                                std::string tip, bool on, SearchMessage message) {
  // `on` changes the text colour and the row style but no size, so toggling a chip does not move
  // its neighbours.
  auto chip =
      toolkit::container(ui::label_text(std::string(label), 12 * s, on ? theme.accent : theme.muted)
                             .font(toolkit::Font::monospace())
                             .no_wrap())
          .padding(toolkit::Padding::symmetric(2, 6))
          .style(view_styles::list_row(theme, on));
  // The tooltip goes outermost, around the pressable chip. The caller passes a plain
  // SearchMessage, which is wrapped here into the workbench's message type.
  return ui::with_tooltip(
      ui::pressable(std::move(chip),
                    tollix_app::WorkbenchMessage{tollix_app::message::Search{std::move(message)}}),
      std::move(tip), theme, toolkit::TooltipPosition::Bottom);
}

}  // namespace search

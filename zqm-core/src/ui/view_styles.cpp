/*
 * Builds the toolkit's style records from theme colours and a widget's status. Container recipes
 * return a finished record, mostly through the private helpers filled, rounded and framed. Button,
 * switch and drop-down recipes mostly return closures that take the status later; these capture
 * colours or a palette by value, so they outlive the theme they were made from but do not follow a
 * later change of it. The drop-down and scroll bar recipes work out no look themselves: they pass
 * colours to the theme namespace and hand its answer on.
 */
#include "zqm-core/src/ui/view_styles.hpp"

#include "zqm-core/src/ui/style.hpp"

namespace view_styles {

namespace {

using toolkit::ButtonStatus;
using toolkit::Radius;

// Shared by open menu titles, highlighted menu items, standard buttons under the pointer and
// hovered switch tracks, so a change here moves them all together.
constexpr float kTint = 0.25f;
constexpr float kChosenTint = 0.18f;
// Used in two ways: the buttons set it as the alpha itself, while input_style multiplies by it. A
// colour of alpha 0.5 fades to 0.35 in a disabled button but to 0.175 in an input's frame.
constexpr float kFaded = 0.35f;

// A pressed button counts as well, so its fill does not drop out while the mouse button is held
// down.
bool under_pointer(ButtonStatus status) {
  return status == ButtonStatus::Hovered || status == ButtonStatus::Pressed;
}

toolkit::ContainerStyle filled(Color color) {
  return {.background = theme::to_toolkit(color)};
}

// The radius is set even without a fill, so a row keeps the same border record whether or not it
// is marked. The zero-width border is there only to carry that radius.
toolkit::ContainerStyle rounded(std::optional<toolkit::Color> fill, float radius) {
  return {.background = fill, .border = {toolkit::Color::transparent(), 0, Radius::all(radius)}};
}

toolkit::ContainerStyle framed(Color fill, Color border, float radius) {
  return {.background = theme::to_toolkit(fill),
          .border = {theme::to_toolkit(border), 1, Radius::all(radius)}};
}

}  // namespace

// The alpha is stored unclamped, so callers keep it within 0 to 1.
Color with_alpha(Color color, float alpha) {
  return {color.r, color.g, color.b, alpha};
}

toolkit::Color at_alpha(Color color, float alpha) {
  return theme::to_toolkit(with_alpha(color, alpha));
}

toolkit::ContainerStyle background(Color color) {
  return filled(color);
}

toolkit::ContainerStyle panel(const ResolvedTheme& theme) {
  return filled(theme.surface);
}

toolkit::ContainerStyle panel_part(const ResolvedTheme& theme) {
  return filled(theme.bg);
}

toolkit::ContainerStyle split_bar(const ResolvedTheme& theme) {
  return filled(theme.border);
}

toolkit::ContainerStyle open_menu(const ResolvedTheme& theme) {
  return framed(theme.surface, theme.accent, 2);
}

// The closed colour keeps its own alpha, so a fully transparent one still sets a background
// instead of leaving it empty.
toolkit::ContainerStyle menu_title(Color open_color, Color closed_color, bool open) {
  return {.background = open ? at_alpha(open_color, kTint) : theme::to_toolkit(closed_color)};
}

toolkit::ContainerStyle menu_item(Color color, bool highlighted) {
  toolkit::ContainerStyle style;
  // Otherwise the background stays unset and the menu's own surface shows through.
  if (highlighted) style.background = at_alpha(color, kTint);
  return style;
}

toolkit::ContainerStyle menu_separator(const ResolvedTheme& theme) {
  return {.background = at_alpha(theme.boundary_neutral, 0.35f)};
}

toolkit::ContainerStyle choice(Color color, bool chosen) {
  // The explicit std::optional gives both branches a common type; a bare colour beside
  // std::nullopt would not compile.
  return rounded(chosen ? std::optional(at_alpha(color, kChosenTint)) : std::nullopt, 4);
}

toolkit::ContainerStyle settings_row(const ResolvedTheme& theme, bool chosen) {
  return choice(theme.accent, chosen);
}

toolkit::ContainerStyle list_row(const ResolvedTheme& theme, bool marked) {
  return rounded(marked ? std::optional(theme::to_toolkit(theme.surface_2)) : std::nullopt, 4);
}

toolkit::ContainerStyle machine_menu_entry(const ResolvedTheme& theme) {
  return list_row(theme, true);
}

// Unlike list_row, an unmarked entry gets the plain default record, and a marked one has square
// corners.
toolkit::ContainerStyle accent_entry(const ResolvedTheme& theme, bool marked) {
  return marked ? filled(theme.accent) : toolkit::ContainerStyle{};
}

toolkit::ContainerStyle sidebar_row(const ResolvedTheme& theme, bool marked) {
  return marked ? filled(theme.selection) : toolkit::ContainerStyle{};
}

toolkit::ContainerStyle backdrop(Color color) {
  return {.background = at_alpha(color, 0.6f)};
}

toolkit::ContainerStyle dialog(Color background, Color border) {
  return framed(background, border, 6);
}

toolkit::ContainerStyle help_tip(Color text, Color background, Color border) {
  toolkit::ContainerStyle style = framed(background, border, 6);
  // The one container recipe here that sets a text colour; the others leave the text to what it
  // inherits.
  style.text_color = theme::to_toolkit(text);
  return style;
}

toolkit::ContainerStyle framed_block(Color background, Color border) {
  return framed(background, border, 4);
}

toolkit::ContainerStyle pill(Color color, float alpha, float height) {
  toolkit::ContainerStyle style;
  // Zero or less leaves the background unset. The outline below ignores `alpha` and keeps the
  // colour's own, so an unfilled pill still shows its edge.
  if (alpha > 0) style.background = at_alpha(color, alpha);
  // Half the height makes the ends half circles: a height of 20 gives a radius of 10. The caller
  // must pass the height the label is really drawn at.
  style.border = {theme::to_toolkit(color), 1, Radius::all(height / 2)};
  return style;
}

// A button's transparent background is drawn as none at all.

toolkit::ButtonStyleFn standard_button(Color color) {
  return [color](ButtonStatus status) {
    const bool disabled = status == ButtonStatus::Disabled;
    // Text and border share this one colour, so they fade together when the button is disabled.
    const toolkit::Color ink = disabled ? at_alpha(color, kFaded) : theme::to_toolkit(color);
    toolkit::ButtonStyle style{
        .background = std::nullopt, .text_color = ink, .border = {ink, 1, Radius::all(4)}};
    // At most one of these two conditions holds, and a disabled button meets neither, so it keeps
    // no fill.
    if (status == ButtonStatus::Active) style.background = at_alpha(color, 0.12f);
    if (under_pointer(status)) style.background = at_alpha(color, kTint);
    return style;
  };
}

toolkit::ButtonStyleFn quiet_button(Color color) {
  return [color](ButtonStatus status) {
    return toolkit::ButtonStyle{
        .background = under_pointer(status) ? std::optional(at_alpha(color, 0.2f)) : std::nullopt,
        .text_color =
            status == ButtonStatus::Disabled ? at_alpha(color, kFaded) : theme::to_toolkit(color),
        .border = {toolkit::Color::transparent(), 0, Radius::all(3)}};
  };
}

toolkit::ButtonStyleFn labelled_icon_button(Color hover, Color text, bool lit) {
  // The status affects only the fill: a disabled button keeps its text at full strength, unlike
  // quiet_button.
  return [hover, text, lit](ButtonStatus status) {
    return toolkit::ButtonStyle{.background = lit && under_pointer(status)
                                                  ? std::optional(at_alpha(hover, 0.2f))
                                                  : std::nullopt,
                                .text_color = theme::to_toolkit(text),
                                .border = {toolkit::Color::transparent(), 0, Radius::all(3)}};
  };
}

toolkit::ButtonStyleFn text_button(Color color) {
  return [color](ButtonStatus status) {
    // A disabled text button looks the same as an idle one, since only the pointer is tested.
    return toolkit::ButtonStyle{
        .background = std::nullopt,
        .text_color = under_pointer(status) ? theme::to_toolkit(color) : at_alpha(color, 0.85f)};
  };
}

toolkit::TextInputStyle text_field(const ResolvedTheme& th, Color background) {
  return {.background = theme::to_toolkit(background),
          .border = {theme::to_toolkit(th.border), 1, toolkit::Radius::all(3)},
          .focused_border = theme::to_toolkit(th.accent),
          .text = theme::to_toolkit(th.fg),
          .placeholder = theme::to_toolkit(th.muted),
          .caret = theme::to_toolkit(th.fg),
          .selection = theme::to_toolkit(th.selection)};
}

toolkit::TextInputStyle input_style(Color background, Color border, Color text) {
  // Scales the colour's own alpha, so translucent colours stay in proportion: a border of alpha
  // 0.8 is drawn at 0.28 until the input has the keys.
  const auto dimmed = [](Color c, float by) { return at_alpha(c, c.a * by); };
  return {.background = theme::to_toolkit(background),
          .border = {dimmed(border, kFaded), 1, toolkit::Radius::all(4)},
          .focused_border = theme::to_toolkit(border),
          .text = theme::to_toolkit(text),
          .placeholder = dimmed(text, 0.45f),
          .caret = theme::to_toolkit(text),
          .selection = dimmed(border, kFaded)};
}

toolkit::TogglerStyleFn switch_look(Color on, Color off, Color rim) {
  return [on, off, rim](toolkit::TogglerStatus status, bool is_on) {
    const Color c = is_on ? on : off;
    const toolkit::Color ink = theme::to_toolkit(c);
    return toolkit::TogglerStyle{
        .track = at_alpha(c, status == toolkit::TogglerStatus::Hovered ? kTint : 0.12f),
        .track_border = {ink, 1, {}},
        .knob = ink,
        .knob_border = {theme::to_toolkit(rim), 1, {}},
        .text = std::nullopt,
        .padding_ratio = 0.15f};
  };
}

toolkit::PickListStyleFn drop_down(const theme::WidgetPalette& palette) {
  return [palette](toolkit::PickListStatus status) {
    // Starting from Idle gives a toolkit status that is neither Hovered nor Opened a defined look.
    theme::PickListStatus look = theme::PickListStatus::Idle;
    if (status == toolkit::PickListStatus::Hovered) look = theme::PickListStatus::Hovered;
    if (status == toolkit::PickListStatus::Opened) look = theme::PickListStatus::Opened;
    const theme::PickListStyle s = theme::pick_list_style(palette, look);
    // Filled by position, and the order differs from the theme record, which starts with the
    // background. Text, placeholder and handle share one type, so swapping them would still
    // compile.
    return toolkit::PickListStyle{s.text, s.placeholder, s.handle, s.background, s.border};
  };
}

toolkit::PickListMenuStyle drop_down_menu(const theme::WidgetPalette& palette) {
  const theme::MenuListStyle list = theme::menu_list_style(palette);
  // Also filled by position: text comes before background here, the reverse of MenuListStyle.
  return {list.text, list.background, list.border, list.selected_text, list.selected_background};
}

toolkit::ScrollableStyleFn drop_down_scrollbar(const theme::WidgetPalette& palette) {
  return [palette](toolkit::ScrollableStatus status) {
    return theme::scrollbar_style(palette, status);
  };
}

toolkit::ScrollableStyle scroll_bar(Color scroller, Color dragged, float fade,
                                    toolkit::ScrollableStatus status) {
  // `fade` is clamped to 0..1 on this path, so 1.5 acts as 1.
  return theme::pane_scrollbar_style(theme::fading_scrollbar_colors(scroller, dragged, fade),
                                     status);
}

}  // namespace view_styles

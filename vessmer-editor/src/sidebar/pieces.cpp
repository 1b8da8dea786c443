/*
 * Assembles toolkit buttons and tooltips with the sidebar's sizes and colours. Sizes grow from 16
 * × scale, and a button without a message is left unpressable.
 */
#include "vessmer-editor/src/sidebar/pieces.hpp"

#include <cmath>

#include "toolkit/src/container.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
toolkit::Button<editor_app::EditorMessage> chip_button(std::string label, theme::Color color,
                                                       float scale) {
  // At scale 1.25 the size is 20 and the paddings are 5 and 13 (12.5 rounded), so padding stays
  // whole at uneven scales.
  const float size = 16 * scale;
  return toolkit::button<editor_app::EditorMessage>(
             toolkit::text(std::move(label)).size(size).line_height(1.3f).no_wrap())
      .padding(toolkit::Padding::symmetric(std::round(0.25f * size), std::round(0.625f * size)))
      .style(view_styles::standard_button(color));
}

toolkit::Element<editor_app::EditorMessage> sidebar_tooltip(
    toolkit::Element<editor_app::EditorMessage> content, std::string tip,
    toolkit::TooltipPosition position, const theme::ResolvedTheme& theme, TipLines lines) {
  const toolkit::Color fg = theme::to_toolkit(theme.fg);
  auto text = toolkit::text(std::move(tip)).color(fg);
  // Called for its effect on text; the cast only drops the returned value.
  if (lines == TipLines::One) static_cast<void>(text.no_wrap());
  return toolkit::tooltip(std::move(content), std::move(text), position)
      .gap(4)
      .padding(4)
      .delay(kSidebarTipDelay)
      .snap_within_viewport(true)
      .style({.background = theme::to_toolkit(theme.surface),
              .text_color = fg,
              .border = {theme::to_toolkit(theme.border), 1, toolkit::Radius::all(4)}});
}

}  // namespace editor_render

namespace explorer {

toolkit::Element<editor_app::EditorMessage> icon_button(
    icons::Icon icon, std::optional<editor_app::EditorMessage> message, theme::Color color,
    float scale) {
  // The converted colour selects the toolkit::Color overload below, so this does not call itself.
  return icon_button(icon, std::move(message), theme::to_toolkit(color), scale);
}

toolkit::Element<editor_app::EditorMessage> icon_button(
    icons::Icon icon, std::optional<editor_app::EditorMessage> message, toolkit::Color color,
    float scale) {
  const float size = 16 * scale;
  const bool live = message.has_value();
  // The colour's own alpha is replaced: 1 with a message, 0.35 without.
  auto picture = icons::icon(icon, size, {color.r, color.g, color.b, live ? 1.0f : 0.35f});
  // The colour is captured by value because the button keeps this style after the function has
  // returned.
  auto style = [color](toolkit::ButtonStatus status) {
    toolkit::ButtonStyle look;
    look.border = {toolkit::Color::transparent(), 0, toolkit::Radius::all(3)};
    if (status == toolkit::ButtonStatus::Hovered || status == toolkit::ButtonStatus::Pressed)
      look.background = color.with_alpha(0.15f);
    return look;
  };
  // At scale 1 the paddings are 2 and 6. The message is moved only here, after live was read from
  // it.
  return toolkit::button<editor_app::EditorMessage>(std::move(picture))
      .padding(toolkit::Padding::symmetric(std::round(size / 8), std::round(3 * size / 8)))
      .style(style)
      .on_press_maybe(std::move(message));
}

}  // namespace explorer

/*
 * Builds the rows of the settings page and of the keyboard help. settings_row finds out which
 * control a schema row carries and passes it to the matching builder, which wires in the messages
 * or choices that the schema supplies. Both kinds of row compare the room they have with a
 * threshold that grows with the scale, so a larger font stacks them sooner. The settings row is
 * told its width, while the shortcut row derives it from the app state.
 */
#include "vessmer-editor/src/render/settings_pieces.hpp"

#include <algorithm>
#include <utility>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/toggles.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/messages/settings_menu.hpp"
#include "vessmer-editor/src/render/page_card.hpp"
#include "vessmer-editor/src/sidebar/pieces.hpp"
#include "zqm-core/src/ui/help_tip.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

namespace control = editor_app::setting_control;
using editor_app::EditorMessage;
using toolkit::Length;

toolkit::Text row_text(std::string text, float scale, theme::Color color) {
  return std::move(toolkit::text(std::move(text))
                       .size(14 * scale)
                       .line_height(1.3f)
                       .font(hack_font())
                       .color(theme::to_toolkit(color)));
}

Element steps_control(const control::Steps& steps, const theme::ResolvedTheme& th, float s) {
  auto row = toolkit::row<EditorMessage>(row_text(steps.value, s, th.accent_2)).spacing(12 * s);
  for (const auto& step : steps.buttons)
    row.push(chip_button(step.label, th.accent, s).on_press(step.message));
  return std::move(row).align(toolkit::Alignment::Center);
}

Element segments_control(const control::Segments& segments, const theme::ResolvedTheme& th,
                         float s) {
  auto row = toolkit::row<EditorMessage>().spacing(12 * s);
  // Each segment carries its own lit flag, so nothing here limits the row to one lit segment.
  for (const auto& segment : segments.segments)
    row.push(chip_button(segment.label, segment.lit ? th.accent : th.muted, s)
                 .on_press(segment.message));
  return row;
}

Element menu_control(const control::Menu& menu, const theme::ResolvedTheme& th, float s) {
  // With no choice selected the index stays empty instead of pointing past the list; with several,
  // the first counts.
  const auto lit = std::ranges::find_if(menu.choices, &editor_app::SettingOption::selected);
  std::optional<std::size_t> selected;
  if (lit != menu.choices.end()) selected = static_cast<std::size_t>(lit - menu.choices.begin());
  return settings_menu(th, s, menu.choices, selected);
}

Element toggle_control(const control::Toggle& toggle, const theme::ResolvedTheme& th, float s) {
  // The switch is sized at 1.2 times the row text's 14, which makes 16.8 at scale 1.
  return toolkit::toggler<EditorMessage>("", toggle.on)
      .on_toggle(toggle.message)
      .size(1.2f * 14 * s)
      .spacing(8)
      .toggler_style(view_styles::switch_look(th.accent, th.muted, th.surface_2));
}

}  // namespace

Element setting_help_tip(std::string_view help, const theme::ResolvedTheme& theme, float scale) {
  return help_tip::row_help<EditorMessage>(help, theme, scale);
}

bool shortcut_rows_stacked(const editor_app::EditorApp& app) {
  const PageMeasures m = page_measures(app);
  // The same sum as in the settings page's general_body. At scale 1 a card of 868 leaves 656 and
  // the rows stay side by side; a card of 700 leaves 488, below 520, and they stack.
  const float area = std::max(1.0f, m.width - m.column - kPageContentInset);
  return 520 * m.scale > area;
}

Element shortcut_row(const editor_app::EditorApp& app, std::string key,
                     std::string_view description) {
  const float s = page_measures(app).scale;
  const auto face = [&](toolkit::Text text, theme::Color color) {
    return std::move(std::move(text)
                         .size(14 * s)
                         .line_height(1.3f)
                         .font(hack_font())
                         .color(theme::to_toolkit(color)));
  };
  auto keys = face(toolkit::text(std::move(key)), app.theme.accent);
  auto what = face(toolkit::text(std::string(description)), app.theme.fg);
  // The choice depends on the app state alone and not on the texts, so the rows of one table take
  // the same form.
  if (shortcut_rows_stacked(app))
    return toolkit::column<EditorMessage>(std::move(keys), std::move(what)).spacing(4 * s);
  // The fixed key column lets the descriptions of successive rows start at the same place.
  return toolkit::row<EditorMessage>(toolkit::container(std::move(keys)).width(170 * s),
                                     std::move(what).width(Length::fill()))
      .spacing(12 * s);
}

Element settings_row(const editor_app::SettingsRow& row, const theme::ResolvedTheme& theme,
                     float scale, float width) {
  const float s = scale;
  // At scale 1 a width of 656 keeps label and control side by side; at scale 2 the threshold is
  // 740 and the same width stacks them.
  const bool wide = width >= 370 * s;
  auto label = toolkit::row<EditorMessage>(row_text(std::string(row.label), s, theme.fg))
                   .spacing(6 * s)
                   .align(toolkit::Alignment::Center);
  if (row.help) label.push(setting_help_tip(*row.help, theme, s));
  // Side by side, the label's fixed width lines the controls up from row to row; stacked, the
  // label takes the whole width.
  auto label_block =
      toolkit::container(std::move(label)).width(wide ? Length::fixed(110 * s) : Length::fill());
  // Each alternative of the variant needs its own branch: the lambda returns nothing after them,
  // so a new control type must be added here along with its builder.
  Element control = std::visit(
      [&](const auto& c) -> Element {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, control::Steps>) return steps_control(c, theme, s);
        if constexpr (std::is_same_v<C, control::Segments>) return segments_control(c, theme, s);
        if constexpr (std::is_same_v<C, control::Menu>) return menu_control(c, theme, s);
        if constexpr (std::is_same_v<C, control::Toggle>) return toggle_control(c, theme, s);
      },
      row.control);
  if (wide)
    return toolkit::row<EditorMessage>(std::move(label_block), std::move(control))
        .spacing(12 * s)
        .align(toolkit::Alignment::Center);
  return toolkit::column<EditorMessage>(std::move(label_block), std::move(control)).spacing(6 * s);
}

}  // namespace editor_render

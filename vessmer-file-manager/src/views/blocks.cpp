/*
 * Builds small widgets from the values it is given, keeping no state of its own beyond two font
 * measurements cached on first use. Strings and messages are taken by value and moved into the
 * returned widget, and a press comes back to the application as a Message. Choice lists, panel
 * tabs and key rows draw their texts through label, so they share its font and line height. Sizes
 * passed to label are final: the scale is multiplied in beforehand.
 */
#include "vessmer-file-manager/src/views/blocks.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/ui/scale.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {

using view_styles::at_alpha;

float ui_scale(float text_size) {
  return chrome::ui_scale(text_size);
}

float ui_scale(const app::FileManager& fm) {
  return ui_scale(fm.text_size);
}

// 2.5 gives 3 and -2.5 gives -3, whatever the current floating-point rounding mode.
float round_half_away(float v) {
  return std::round(v);
}

float unit_advance() {
  // Measured at size 1 so that char_budget can multiply it by any text size, which relies on the
  // advance growing in proportion to the size.
  static const float advance = theme::cell_metrics(theme::hack_regular(), 1).width;
  return advance;
}

float menu_advance() {
  // Already the advance at size 15, so it must not be multiplied by a text size again.
  static const float advance = theme::cell_metrics(theme::hack_regular(), 15).width;
  return advance;
}

// With an advance of 0.5 at size 1, a width of 200, an inset of 20 and size 16 leave 180 / 8 =
// 22.5, so 22 characters fit.
std::uint64_t char_budget(float width, float inset, float size) {
  const float room = width - inset;
  const float per = unit_advance() * size;
  // The negated comparisons also catch NaN, which would pass a plain `<= 0` test and reach the
  // cast below.
  if (!(room > 0) || !(per > 0)) return 0;
  const double n = std::floor(double(room) / double(per));
  // The limit becomes 2^64 as a double, so this catches infinity and every value too large for the
  // cast, which would be undefined.
  if (n >= double(std::numeric_limits<std::uint64_t>::max()))
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(n);
}

std::optional<toolkit::Color> row_background(const ResolvedTheme& theme, bool strong, bool light) {
  // Tested first, so a row that is both strong and light gets the stronger fill, not a sum of the
  // two.
  if (strong) return view_styles::at_alpha(theme.accent, 0.22f);
  if (light) return view_styles::at_alpha(theme.accent, 0.08f);
  return std::nullopt;
}

toolkit::Text label(std::string text, float size, Color color) {
  return toolkit::text(std::move(text))
      .font(toolkit::Font::monospace())
      .size(size)
      .line_height(kLineHeight)
      .color(theme::to_toolkit(color));
}

// Returns the button itself, not an Element, so the caller can still attach on_press. Padding is
// rounded to whole numbers: at scale 1.25 the sides are 12.5, drawn as 13.
toolkit::Button<Message> text_button(std::string text, Color color, float scale) {
  const float size = 16 * scale;
  return toolkit::button<Message>(toolkit::text(std::move(text))
                                      .font(toolkit::Font::monospace())
                                      .size(size)
                                      .line_height(kLineHeight))
      .padding(toolkit::Padding{round_half_away(4 * scale), round_half_away(10 * scale),
                                round_half_away(4 * scale), round_half_away(10 * scale)})
      .style(view_styles::standard_button(color));
}

Element icon_button(icons::Icon number, std::optional<Message> message, Color color, float factor) {
  // Read before the message is moved away at the end, and copied into the style callback, which
  // runs after this function has returned.
  const bool live = message.has_value();
  Color ink = color;
  ink.a = live ? 1.0f : 0.35f;
  auto look = [color, live](toolkit::ButtonStatus status) {
    toolkit::ButtonStyle s{.background = std::nullopt,
                           .text_color = theme::to_toolkit(color),
                           .border = {toolkit::Color::transparent(), 0, toolkit::Radius::all(3)}};
    const bool lit =
        status == toolkit::ButtonStatus::Hovered || status == toolkit::ButtonStatus::Pressed;
    // Without a message the button gets no hover fill, so it does not look pressable.
    if (live && lit) s.background = at_alpha(color, 0.2f);
    return s;
  };
  return toolkit::button<Message>(icons::icon(number, 16 * factor, ink))
      .padding(toolkit::Padding{round_half_away(2 * factor), round_half_away(6 * factor),
                                round_half_away(2 * factor), round_half_away(6 * factor)})
      .style(std::move(look))
      .on_press_maybe(std::move(message));
}

Element with_tooltip(Element element, std::string tip, const ResolvedTheme& theme, TipAt at) {
  // No size is set here, so the tip does not follow the text size passed to other builders.
  auto box = toolkit::text(std::move(tip))
                 .font(toolkit::Font::monospace())
                 .line_height(kLineHeight)
                 .color(theme::to_toolkit(theme.fg));
  toolkit::ContainerStyle look{
      .background = theme::to_toolkit(theme.surface),
      .border = {theme::to_toolkit(theme.border), 1, toolkit::Radius::all(4)}};
  return toolkit::tooltip(std::move(element), std::move(box),
                          at == TipAt::Below ? toolkit::TooltipPosition::Bottom
                                             : toolkit::TooltipPosition::FollowCursor)
      .gap(4)
      .padding(4)
      .delay(std::chrono::milliseconds(350))
      .snap_within_viewport(true)
      .style(look);
}

// The width is used as given, while spacing, padding and text are multiplied by scale. Each item
// flagged as selected is highlighted; nothing here limits that to one, and pressing a selected
// item still sends its message.
Element choice_list(std::vector<ChoiceItem> items, Color unselected, Color selected, float width,
                    float scale) {
  auto list = toolkit::column<Message>().spacing(4 * scale).width(toolkit::px(width));
  for (auto& item : items) {
    auto box = toolkit::container(
                   label(std::move(item.label), 14 * scale, item.selected ? selected : unselected))
                   .width(toolkit::Length::fill())
                   .padding(toolkit::Padding{6 * scale, 8 * scale, 6 * scale, 8 * scale});
    if (item.selected) box = std::move(box).style(view_styles::choice(selected, true));
    list = std::move(list).push(toolkit::mouse_area<Message>(Element(std::move(box)))
                                    .on_press(std::move(item.message))
                                    .interaction(toolkit::Interaction::Pointer));
  }
  return list;
}

Element panel_tab(const app::FileManager& fm, std::string text, std::uint8_t tab) {
  // While the panel is hidden no tab is lit, even though notices_tab still holds a value.
  const bool lit = !fm.notices_hidden && fm.notices_tab == tab;
  auto box = toolkit::container(label(std::move(text), fm.text_size - 1, fm.theme.fg))
                 .padding(toolkit::Padding{4, 12, 4, 12});
  if (lit) box = std::move(box).style(view_styles::choice(fm.theme.accent, true));
  return toolkit::mouse_area<Message>(Element(std::move(box)))
      .on_press(app::message::ShowPanelTab{tab})
      .interaction(toolkit::Interaction::Pointer);
}

// The key column is fixed at 150 pixels whatever the size, so descriptions line up from row to
// row. Muting changes only the key's colour.
Element key_row(float size, const ResolvedTheme& theme, std::string key, std::string description,
                bool muted) {
  return toolkit::row<Message>()
      .spacing(12)
      .push(toolkit::container(label(std::move(key), size, muted ? theme.muted : theme.accent))
                .width(toolkit::px(150)))
      .push(label(std::move(description), size, theme.fg));
}

}  // namespace view

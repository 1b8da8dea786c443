/*
 * Draws the colour popup from the picker state: it looks up the target's stored slot, builds a
 * card of captions and swatches, limits the card's position to the window and puts it above a
 * backdrop that closes it. Choosing a colour and closing the popup both happen through messages,
 * so nothing here changes the state. The swatch row takes the target's kind and id as plain
 * numbers and can therefore be used without an open picker.
 */
#include "vessmer-editor/src/render/color_picker.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorApp;
using editor_app::EditorMessage;

// Room the popup keeps from the window's right and bottom edges: the card's own size at UI
// scale 1 (its nine swatches and two captions), grown with the scale, so that near an edge the
// whole card stays in the window instead of being squeezed and cut.
constexpr float kPopupRoomRight = 360;
constexpr float kPopupRoomBelow = 104;
constexpr float kBelowPointer = 8;

// The padding is rounded to whole units: at scale 1.25 the 10 becomes 12.5 and then 13.
Element swatch(std::string text, theme::Color colour, float scale, EditorMessage message) {
  return toolkit::button<EditorMessage>(toolkit::text(std::move(text))
                                            .size(16 * scale)
                                            .line_height(1.3f)
                                            .font(hack_font())
                                            .no_wrap())
      .padding(toolkit::Padding::symmetric(std::round(4 * scale), std::round(10 * scale)))
      .style(view_styles::standard_button(colour))
      .on_press(std::move(message));
}

toolkit::Text caption_text(std::string text, float size, theme::Color colour) {
  return std::move(toolkit::text(std::move(text))
                       .size(size)
                       .line_height(1.3f)
                       .font(hack_font())
                       .color(theme::to_toolkit(colour))
                       .no_wrap());
}

// The comparison form keeps the anchor-based value when a limit is not a number.
float placed(float value, std::optional<float> limit) {
  if (limit && *limit < value) value = *limit;
  // Applied after the limit, because the limit itself can be negative: a window 300 wide at scale
  // 1 gives 300 - 360 = -60, and the popup then starts at 0.
  if (value < 0) value = 0;
  return value;
}

}  // namespace

Element colour_swatches(const std::vector<theme::Color>& palette, bool compact, float scale,
                        theme::Color automatic, bool has_slot, std::uint64_t current_slot,
                        std::uint64_t target_kind, std::uint64_t target_id) {
  auto row =
      toolkit::row<EditorMessage>().spacing(compact ? 3 : 6).align(toolkit::Alignment::Center);
  // The false flag tells this message apart from the first palette colour, which sends the same
  // slot 0 with true.
  row.push(swatch(has_slot ? "Auto" : "Auto √", automatic, scale,
                  m::SetColor{target_kind, target_id, false, 0}));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The flag has to be tested along with the number, as the popup passes slot 0 when there is no
    // explicit slot. A stored slot beyond the palette marks neither a swatch nor Auto.
    const bool marked = has_slot && current_slot == i;
    row.push(swatch(marked ? "●√" : "●", palette[i], scale,
                    m::SetColor{target_kind, target_id, true, static_cast<unsigned>(i)}));
  }
  return row;
}

Element group_colour_swatches(const std::vector<theme::Color>& palette, bool compact, float scale,
                              theme::Color automatic, bool has_slot, std::uint64_t current_slot,
                              std::uint64_t group_id) {
  return colour_swatches(palette, compact, scale, automatic, has_slot, current_slot,
                         editor_app::kColourGroup, group_id);
}

Element anchored_popup(Element content, float x, float y, std::optional<EditorMessage> dismiss) {
  auto backdrop = toolkit::mouse_area<EditorMessage>(
      toolkit::container(toolkit::space(toolkit::Length::fill(), toolkit::Length::fill()))
          .width(toolkit::Length::fill())
          .height(toolkit::Length::fill()));
  // Without a message the backdrop gets no press handler, so a press outside the content sends
  // nothing from here.
  if (dismiss) backdrop.on_press(std::move(*dismiss));
  // The content claims the pointer, so that the backdrop beneath sees no press on it.
  Element held = toolkit::mouse_area<EditorMessage>(std::move(content))
                     .interaction(toolkit::Interaction::Idle);
  // The content is placed by blank space: a spacer of height y above its row and one of width x to
  // its left.
  return toolkit::stack<EditorMessage>(
             std::move(backdrop),
             toolkit::column<EditorMessage>(
                 toolkit::vertical_space(y),
                 toolkit::row<EditorMessage>(toolkit::horizontal_space(x), std::move(held))))
      .width(toolkit::Length::fill())
      .height(toolkit::Length::fill());
}

std::optional<Element> color_picker_view(const EditorApp& app) {
  if (!app.colour_picker) return std::nullopt;
  const editor_app::ColourPicker& picker = *app.colour_picker;
  const theme::ResolvedTheme& th = app.theme;
  const float s = editor_app::chrome_scale(app.font_size);
  const bool group = picker.kind == editor_app::kColourGroup;

  // Stays empty when a group has no explicit slot, when the group isn't found or when the tab has
  // no entry in the map; the swatches then show Auto as chosen.
  std::optional<std::uint64_t> slot;
  if (group) {
    if (const tabs::TabGroup* found = app.tabs.find_group(picker.id)) slot = found->color_slot;
  } else if (const auto entry = app.tab_colours.find(picker.id); entry != app.tab_colours.end()) {
    slot = entry->second;
  }

  // The two indications have different sources: the √ follows the stored slot, while the lower
  // caption follows the picker's own entry, where 0 reads "Auto". They can differ until a choice
  // is applied.
  auto content =
      toolkit::column<EditorMessage>(
          caption_text(group ? "Group colour" : "Tab colour", 13, th.fg),
          colour_swatches(group ? th.group_colors : th.tab_palette, true, s, th.accent,
                          slot.has_value(), slot.value_or(0), picker.kind, picker.id),
          caption_text(picker.entry == 0 ? "Auto" : "Slot " + std::to_string(picker.entry), 11,
                       th.muted))
          .spacing(6);
  Element card = toolkit::container(std::move(content))
                     .padding(10)
                     .style(view_styles::dialog(th.surface, th.accent));

  // In a window 1000 wide at scale 1 the limit is 640, so a picker opened at x = 900 is drawn at
  // 640. With an unknown window size there is no limit.
  const std::optional<float> max_x =
      app.window_width ? std::optional(*app.window_width - kPopupRoomRight * s) : std::nullopt;
  const std::optional<float> max_y =
      app.window_height ? std::optional(*app.window_height - kPopupRoomBelow * s) : std::nullopt;
  const float x = placed(picker.at.x, max_x);
  // The gap below the pointer is added before limiting, so it gives way near the lower edge: in a
  // window 600 high at scale 1, a pointer at 550 asks for 558 and gets 496.
  const float y = placed(picker.at.y + kBelowPointer, max_y);
  return anchored_popup(std::move(card), x, y, EditorMessage{m::CloseColorPicker{}});
}

}  // namespace editor_render

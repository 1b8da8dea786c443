/*
 * Builds the find bar from the editor's state as a tree of toolkit elements and changes nothing in
 * that state itself. Button presses leave as editor messages, and the option flags, the query, the
 * replacement and the match status shown are read from app.find_bar whenever the view is built.
 * Two helpers draw the repeated pieces, a label with its value and an outlined button, and both
 * can be called by other views. The bar places the option group on the left and a column of one or
 * two rows of fields on the right.
 */
#include "vessmer-editor/src/render/find_bar.hpp"

#include <cmath>

#include "platform/src/invariant.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

using editor_app::EditorMessage;
namespace message = editor_app::message;

// The least width of the option buttons' group.
constexpr float kOptionsWidth = 148;

Element field_text(std::string text, float scale, theme::Color color) {
  return toolkit::text(std::move(text))
      .font(hack_font())
      .size(13 * scale)
      .color(theme::to_toolkit(color))
      .no_wrap();
}

// The number in `option` goes out with the message and stands for a flag: 0 is case_sensitive, 1
// whole_word, 2 in_selection and 3 regex, as find_bar_view pairs them. Reordering the buttons
// there must keep each number with its flag.
Element option_button(std::string label, bool on, std::uint8_t option, float scale,
                      const theme::ResolvedTheme& th) {
  return outlined_button(std::move(label), on ? th.accent : th.muted, scale,
                         message::ToggleFindOption{option});
}

}  // namespace

Element outlined_button(std::string label, theme::Color color, float scale,
                        std::optional<EditorMessage> message) {
  // The sidebar's chip has this look and size; the chrome's text is set in Hack.
  const float size = 16 * scale;
  // The padding is rounded to whole pixels after scaling: at scale 1.25 it is 5 above and below,
  // and 12.5 becomes 13 at the sides.
  return toolkit::button<EditorMessage>(toolkit::text(std::move(label))
                                            .font(hack_font())
                                            .size(size)
                                            .line_height(1.3f)
                                            .no_wrap())
      .padding(toolkit::Padding::symmetric(std::round(4 * scale), std::round(10 * scale)))
      .style(view_styles::standard_button(color))
      .on_press_maybe(std::move(message));
}

Element find_field(std::string label, std::string value, bool focused, float scale,
                   const theme::ResolvedTheme& theme) {
  // `value` is this function's own copy, so the caret does not get into the stored query or
  // replacement. It stands after the last character, and an empty focused field shows the caret
  // alone.
  if (focused) value += "▌";
  return toolkit::row<EditorMessage>()
      .spacing(8)
      .align(toolkit::Alignment::Center)
      .push(toolkit::column<EditorMessage>()
                .width(64 * scale)
                .push(field_text(std::move(label), scale, theme.muted)))
      .push(field_text(std::move(value), scale, focused ? theme.fg : theme.muted));
}

Element find_bar_view(const editor_app::EditorApp& app) {
  // Checked before the dereference below, which is undefined for an empty optional.
  ZQM_INVARIANT(app.find_bar.has_value(), "the find bar is open");
  const editor_app::FindBar& bar = *app.find_bar;
  const theme::ResolvedTheme& th = app.theme;
  const float s = editor_app::chrome_scale(app.font_size);
  // The key handling types into Replace only while its row is shown.
  const bool replace_focused = bar.replace_shown && bar.replace_focused;

  // The four option buttons need more than 148 × s at every scale (their padding alone takes
  // 80 × s), so the group is at least that wide and grows to hold them; it stands in a column
  // of its own beside the rows of fields, which keeps the Replace field under the Find field
  // whatever the group's width.
  auto options = toolkit::container(toolkit::row<EditorMessage>()
                                        .spacing(8)
                                        .push(option_button("Aa", bar.case_sensitive, 0, s, th))
                                        .push(option_button("ab", bar.whole_word, 1, s, th))
                                        .push(option_button("⊂", bar.in_selection, 2, s, th))
                                        .push(option_button(".*", bar.regex, 3, s, th)))
                     .min_width(kOptionsWidth * s);
  // The Find field gets the negated flag, so exactly one field shows the caret: with the Replace
  // row hidden, a replace_focused that is still true leaves it in Find. The flexible space pushes
  // the match status and the buttons to the right.
  auto find_row = toolkit::row<EditorMessage>()
                      .spacing(8)
                      .align(toolkit::Alignment::Center)
                      .push(find_field("Find:", bar.query, !replace_focused, s, th))
                      .push(toolkit::horizontal_space())
                      .push(toolkit::text(editor_search::match_status_text(bar))
                                .font(hack_font())
                                .size(13 * s)
                                .line_height(1.3f)
                                .color(theme::to_toolkit(th.accent_3))
                                .no_wrap())
                      .push(outlined_button("‹", th.accent, s, message::FindStep{false}))
                      .push(outlined_button("›", th.accent, s, message::FindStep{true}))
                      .push(outlined_button("✕hl", th.accent_3, s, message::ClearSearchHighlight{}))
                      .push(outlined_button("✕", th.muted, s, message::CloseFind{}));
  auto fields = toolkit::column<EditorMessage>()
                    .spacing(4)
                    .width(toolkit::Length::fill())
                    .push(std::move(find_row));
  if (bar.replace_shown) {
    // Built like the Find row, with the same label column and spacing, so both values start at the
    // same horizontal position.
    fields.push(toolkit::row<EditorMessage>()
                    .spacing(8)
                    .align(toolkit::Alignment::Center)
                    .push(find_field("Replace:", bar.replacement, replace_focused, s, th))
                    .push(toolkit::horizontal_space())
                    .push(outlined_button("Replace", th.accent, s, message::ReplaceOne{}))
                    .push(outlined_button("All", th.accent, s, message::ReplaceAll{})));
  }
  // The column of fields fills the width that the option group leaves. The spacing and padding
  // here are fixed pixels, whatever the scale.
  return toolkit::container(toolkit::row<EditorMessage>()
                                .spacing(8)
                                .padding(toolkit::Padding::symmetric(4, 10))
                                .width(toolkit::Length::fill())
                                .push(std::move(options))
                                .push(std::move(fields)))
      .width(toolkit::Length::fill())
      .background(theme::to_toolkit(th.surface));
}

}  // namespace editor_render

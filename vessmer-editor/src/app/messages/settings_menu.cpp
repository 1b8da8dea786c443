/*
 * Turns the options of a menu row into a styled toolkit pick list. The list works with labels and
 * positions, so the options are split into two vectors in the same order, and a picked position is
 * mapped back to its message.
 */
#include "vessmer-editor/src/app/messages/settings_menu.hpp"

#include <string>

#include "toolkit/src/pick_list.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {

toolkit::Element<editor_app::EditorMessage> settings_menu(
    const theme::ResolvedTheme& theme, float scale,
    const std::vector<editor_app::SettingOption>& options, std::optional<std::size_t> selected) {
  using M = editor_app::EditorMessage;
  std::vector<std::string> labels;
  std::vector<M> messages;
  labels.reserve(options.size());
  messages.reserve(options.size());
  for (const auto& option : options) {
    labels.push_back(option.label);
    messages.push_back(option.message);
  }
  // Valid positions end at size - 1: with three options, 3 is dropped and the field shows no
  // selection.
  if (selected && *selected >= options.size()) selected.reset();
  // Dark or light by the surface's relative luminance.
  const theme::WidgetPalette palette = theme::widget_palette(theme);
  // The callback owns the messages, so it doesn't depend on the caller's options staying alive. It
  // returns a copy, which lets the same option be picked again.
  auto picked = [messages = std::move(messages)](std::size_t i) { return messages.at(i); };
  auto field = toolkit::pick_list<M>(std::move(labels), selected, std::move(picked))
                   .text_size(14 * scale)
                   .line_height(toolkit::LineHeight::relative(1.3f))
                   .padding(toolkit::Padding::symmetric(5 * scale, 8 * scale))
                   .handles("\u25BE", "\u25B4", 0.9f)
                   .style(view_styles::drop_down(palette))
                   .menu_style(view_styles::drop_down_menu(palette))
                   .menu_scrollbar_style(view_styles::drop_down_scrollbar(palette));
  return toolkit::Element<M>(std::move(field));
}

}  // namespace editor_render

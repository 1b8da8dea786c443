#include "vessmer-editor/src/app/messages/settings_menu.hpp"

#include <string>

#include "toolkit/src/pick_list.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {
namespace {

theme::PickListStatus status_of(toolkit::PickListStatus status) {
  switch (status) {
    case toolkit::PickListStatus::Hovered:
      return theme::PickListStatus::Hovered;
    case toolkit::PickListStatus::Opened:
      return theme::PickListStatus::Opened;
    case toolkit::PickListStatus::Active:
      break;
  }
  return theme::PickListStatus::Idle;
}

}  // namespace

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
  if (selected && *selected >= options.size()) selected.reset();
  // Dark or light by the surface's relative luminance.
  const theme::WidgetPalette palette = theme::widget_palette(theme);
  const theme::MenuListStyle list = theme::menu_list_style(palette);
  auto picked = [messages = std::move(messages)](std::size_t i) { return messages.at(i); };
  auto field =
      toolkit::pick_list<M>(std::move(labels), selected, std::move(picked))
          .text_size(14 * scale)
          .line_height(toolkit::LineHeight::relative(1.3f))
          .padding(toolkit::Padding::symmetric(5 * scale, 8 * scale))
          .handles("\u25BE", "\u25B4", 0.9f)
          .style([palette](toolkit::PickListStatus status) {
            const theme::PickListStyle s = theme::pick_list_style(palette, status_of(status));
            return toolkit::PickListStyle{s.text, s.placeholder, s.handle, s.background, s.border};
          })
          .menu_style(toolkit::PickListMenuStyle{list.text, list.background, list.border,
                                                 list.selected_text, list.selected_background});
  return toolkit::Element<M>(std::move(field));
}

}  // namespace editor_render

/*
 * Builds short lists of labelled choices, each carrying the message that selects it, and draws
 * such a list as a column of pressable boxes. The builders mark an item by comparing its index
 * with the current value, so a value outside the list leaves nothing selected. The drawing
 * function takes the list by value and moves labels and messages out of it.
 */
#include "vessmer-editor/src/render/choice_lists.hpp"

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/keyhelp/key_bindings.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorMessage;

// The same number is sent in SetKeymapProfile and compared with app.keymap_profile; the other
// value, 0, is labelled STANDARD.
constexpr std::uint8_t kVimProfile = 1;

}  // namespace

std::vector<ChoiceItem> help_categories(const editor_app::EditorApp& app) {
  std::vector<ChoiceItem> items;
  for (std::uint8_t i = 0; i < keyhelp::kCategoryCount; ++i) {
    items.push_back({std::string(keyhelp::category_name(keyhelp::Category{i})), i == app.help_page,
                     EditorMessage{m::SetHelpPage{i}}});
  }
  return items;
}

std::vector<ChoiceItem> settings_sections(std::uint8_t current) {
  std::vector<ChoiceItem> items;
  for (std::uint8_t i : {0, 1}) {
    items.push_back(
        {i == 0 ? "General" : "Tab Groups", i == current, EditorMessage{m::SetSettingsSection{i}}});
  }
  return items;
}

std::vector<ChoiceItem> keymap_choices(const editor_app::EditorApp& app) {
  std::vector<ChoiceItem> items;
  for (std::uint8_t profile : {0, 1}) {
    items.push_back({profile == kVimProfile ? "VIM" : "STANDARD", profile == app.keymap_profile,
                     EditorMessage{m::SetKeymapProfile{profile}}});
  }
  return items;
}

Element category_list(std::vector<ChoiceItem> items, theme::Color normal, theme::Color selected,
                      float width, float scale) {
  // Converted once for the selected label's text; the box style further down takes the unconverted
  // theme colour.
  const toolkit::Color lit = theme::to_toolkit(selected);
  auto list = toolkit::column<EditorMessage>().spacing(4 * scale).width(width);
  for (ChoiceItem& item : items) {
    auto label = toolkit::text(std::move(item.label))
                     .size(14 * scale)
                     .line_height(1.3f)
                     .color(item.selected ? lit : theme::to_toolkit(normal));
    auto box = toolkit::container(std::move(label))
                   .padding(toolkit::Padding::symmetric(6 * scale, 8 * scale))
                   .style(view_styles::choice(selected, item.selected));
    // The mouse area wraps the padded box and not just the label, so a press on the padding beside
    // the text selects the item too.
    list.push(toolkit::mouse_area<EditorMessage>(std::move(box))
                  .on_press(std::move(item.message))
                  .interaction(toolkit::Interaction::Pointer));
  }
  return list;
}

}  // namespace editor_render

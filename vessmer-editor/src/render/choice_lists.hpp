// The small sets of mutually exclusive choices the editor offers (help categories, settings
// sections, keymap profile), built from the state on every frame, and the vertical category
// list the full-window pages draw their categories with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

struct ChoiceItem {
  std::string label;
  bool selected = false;
  editor_app::EditorMessage message;
};

// The seven categories of the keyboard help, the current one selected.
std::vector<ChoiceItem> help_categories(const editor_app::EditorApp& app);
// "General" and "Tab Groups".
std::vector<ChoiceItem> settings_sections(std::uint8_t current);
// "STANDARD" and "VIM".
std::vector<ChoiceItem> keymap_choices(const editor_app::EditorApp& app);

// A fixed-width column of the labels; the selected one tinted on a faint fill of its colour.
Element category_list(std::vector<ChoiceItem> items, theme::Color normal, theme::Color selected,
                      float width, float scale);

}  // namespace editor_render

// The editor's settings as one description both settings surfaces draw from, the settings
// page with its preview and Dismiss, and the setters every settings gesture ends in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

namespace setting_control {
struct Button {
  std::string label;
  EditorMessage message;
};
struct Steps {
  std::string value;
  std::vector<Button> buttons;
};
struct Segment {
  std::string label;
  EditorMessage message;
  bool lit = false;
};
struct Segments {
  std::vector<Segment> segments;
};
struct Choice {
  std::string label;
  EditorMessage message;
  bool current = false;
};
struct Menu {
  std::vector<Choice> choices;
};
struct Toggle {
  std::function<EditorMessage(bool)> message;
  bool on = false;
};
}  // namespace setting_control
using SettingControl = std::variant<setting_control::Steps, setting_control::Segments,
                                    setting_control::Menu, setting_control::Toggle>;

struct SettingsRow {
  SettingControl control;
  std::string_view key;
  std::string_view label;
  std::optional<std::string_view> help;
};

std::vector<SettingsRow> settings_schema(const EditorApp& app);
void open_settings(EditorApp& app);
void save_settings(EditorApp& app);
void dismiss_settings(EditorApp& app);

// The values the host's Editor settings page shows and applies.
struct EditorSettings {
  std::optional<SyntaxChoice> syntax_choice;
  std::string theme_name;
  float font_size = 15;
  std::uint64_t indent_width = 4;
  bool wrap = false;
  std::uint8_t keymap_profile = 1;
  bool show_menu_bar = true;
};
EditorSettings current_settings(const EditorApp& app);
void apply_settings(EditorApp& app, const EditorSettings& settings);

void set_font_size(EditorApp& app, float size);
void set_keymap_profile(EditorApp& app, std::uint8_t profile);
void set_wrap(EditorApp& app, bool on);
void step_indent(EditorApp& app, std::int64_t step);
// Loads the theme by name; a failure leaves the theme and reports on standard error.
void apply_theme_by_name(EditorApp& app, std::string_view name);
void cycle_theme(EditorApp& app);
// The Theme menu's choices and the Syntax menu's choices of the focused document.
std::vector<setting_control::Choice> theme_choices(const EditorApp& app);
std::vector<setting_control::Choice> syntax_choices(const EditorApp& app);

}  // namespace editor_app

namespace editor_host {

inline editor_app::EditorSettings current_settings(const editor_app::EditorApp& app) {
  return editor_app::current_settings(app);
}
inline void apply_settings(editor_app::EditorApp& app, const editor_app::EditorSettings& values) {
  editor_app::apply_settings(app, values);
}

}  // namespace editor_host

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
}  // namespace setting_control

// One choice of a drop-down row. Two options are the same option when their labels are.
struct SettingOption {
  std::string label;
  EditorMessage message;
  bool selected = false;
  friend bool operator==(const SettingOption& a, const SettingOption& b) {
    return a.label == b.label;
  }
};

namespace setting_control {
struct Menu {
  std::vector<SettingOption> choices;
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
// The settings page: opening takes the snapshot; Save keeps what was previewed; Dismiss puts
// the snapshot back (groups, tab colours, every setting) and persists nothing of its own.
void open_settings(EditorApp& app);
void save_settings(EditorApp& app);
void dismiss_settings(EditorApp& app);

// The live values as the host's record; the syntax is Auto while a host tab is active.
EditorSettings focused_syntax(const EditorApp& app);
// Applies the record: each value that differs from the live one takes effect (the syntax
// choice and the menu bar flag are always written), then the settings persist once more.
void apply_settings(EditorApp& app, const EditorSettings& settings);
SettingsSnapshot settings_snapshot(const EditorApp& app);

void set_font_size(EditorApp& app, float size);
void set_keymap_profile(EditorApp& app, std::uint8_t profile);
void set_wrap(EditorApp& app, bool on);
void step_indent(EditorApp& app, std::int64_t step);
// Loads the theme by name; a failure leaves the theme and reports on standard error.
void apply_theme_by_name(EditorApp& app, std::string_view name);
void cycle_theme(EditorApp& app);
// The Theme row's choices (the current theme always among them) and the Syntax row's choices
// of the focused document (none on a host tab).
std::vector<SettingOption> theme_options(const EditorApp& app);
std::vector<SettingOption> syntax_options(const EditorApp& app);

}  // namespace editor_app

namespace editor_host {

inline editor_app::EditorSettings focused_syntax(const editor_app::EditorApp& app) {
  return editor_app::focused_syntax(app);
}
inline void apply_settings(editor_app::EditorApp& app, const editor_app::EditorSettings& values) {
  editor_app::apply_settings(app, values);
}

}  // namespace editor_host

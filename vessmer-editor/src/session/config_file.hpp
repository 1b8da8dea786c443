// The editor's settings file: config.json in the application's settings folder. Read strictly
// (one fault rejects the whole file, so a damaged file is never mistaken for defaults and
// overwritten), written with the eleven settings keys in a fixed order and replaced
// atomically. The session keys of older files are read but never written.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/os_error.hpp"
#include "vessmer-editor/src/session/records.hpp"

namespace session {

inline constexpr std::string_view kEditorAppId = "vessmer-editor";

enum class KeymapProfile : std::uint8_t { Standard = 0, Vim = 1 };

// Unset optional fields leave the live value alone when the record is applied.
struct EditorConfig {
  std::optional<float> font_size;
  std::optional<KeymapProfile> keymap_profile;
  std::optional<std::string> theme;
  std::vector<EditorSession> windows;
  std::uint64_t focused_window = 0;
  std::vector<TabConfig> tabs;
  std::uint64_t active_tab = 0;
  std::vector<GroupConfig> groups;
  std::optional<std::uint64_t> indent_width;
  std::optional<bool> wrap;
  std::optional<std::vector<std::string>> asm_extensions;
  std::optional<bool> basic_auto_line_numbers;
  std::optional<bool> show_menu_bar;
  std::vector<std::string> recent_files;
  std::optional<std::string> settings_page;
  std::optional<std::string> help_page;
  friend bool operator==(const EditorConfig&, const EditorConfig&) = default;
};

struct ConfigLoad {
  EditorConfig config;
  // Why an existing file cannot be used; absent when it was read or does not exist.
  std::optional<std::string> error;
};

// Never fails: every problem gives the default record, and says why.
[[nodiscard]] ConfigLoad load_config(std::string_view app_id);
// The same, without the reason.
[[nodiscard]] EditorConfig read_config_file(std::string_view app_id);
// Writes the record over the settings file; does not read the old one.
[[nodiscard]] platform::OsResult<void> save_config(std::string_view app_id,
                                                   const EditorConfig& config);
// Removes beside the settings file the temporary files of saves that were killed before their
// rename (a save removes them too).
void remove_config_leftovers(std::string_view app_id);

// The file's text and back, for the readers and writer above.
[[nodiscard]] std::expected<EditorConfig, std::string> parse_config(std::string_view text);
[[nodiscard]] std::expected<std::string, std::string> write_config(const EditorConfig& config);

}  // namespace session

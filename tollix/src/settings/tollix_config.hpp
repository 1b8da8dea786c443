// The workbench's global settings file, `.config/tollix/config.json`: the window and panel
// layout, every opened project's stored session, the recent projects, the theme, the projects
// folder, the update switches and the tool settings of older versions. Every change reads the
// whole file, changes one group of keys and replaces the file through a temporary one; a file
// that exists but cannot be read is never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/settings/session_writer.hpp"
#include "vessmer-editor/src/bookmarks/store.hpp"
#include "vessmer-editor/src/session/records.hpp"
#include "vessmer-file-manager/src/config/config.hpp"
#include "zqm-core/src/json/value.hpp"

namespace tollix_app {
struct Workbench;
}

namespace tollix_config {

// The unit enumerations of the file, by their declared order (their names in the file are
// "editor", "terminal"; "explorer", "docs", "outline"; "build", "source-control", "search";
// "general", "editor", "machine", "project", "target").
enum class FocusArea : std::uint8_t { Editor = 0, Terminal = 1 };

// A File Manager location: the provider that issued it and its path inside that provider.
using Place = config::Place;

// A project's File Manager pane: both sides' places, the active side and its bookmarks.
using FileManagerSession = config::FileManagerSession;

// One project's record, keyed by the canonical path text of its folder.
struct ProjectConfig {
  std::optional<std::string> active_target;
  std::optional<session::EditorSession> editor_session;
  std::optional<FileManagerSession> file_manager_session;
  bookmarks::StoredList bookmarks;
  std::optional<std::filesystem::path> compare_repository;
  friend bool operator==(const ProjectConfig&, const ProjectConfig&) = default;
};

// The file's record; the members in the order the file writes them. Floats are 32-bit, the
// two row counts unsigned 64-bit; the three enumerations of the workbench's own panels are kept
// as their declared index.
struct TollixConfig {
  std::optional<float> window_width;
  std::optional<float> window_height;
  std::optional<FocusArea> focus;
  std::optional<std::string> last_project;
  std::map<std::string, ProjectConfig> projects;
  std::optional<bool> sidebar_visible;
  std::optional<bool> terminal_visible;
  std::optional<bool> terminal_manager_visible;
  std::optional<bool> output_visible;
  std::optional<std::uint8_t> bottom_tab;
  std::optional<std::uint8_t> sidebar_panel;
  // Tool key → its settings as stored by older versions, objects' keys in byte order.
  std::map<std::string, zqm::json::Value> tools;
  std::vector<std::string> recent_projects;
  std::optional<std::string> theme;
  std::optional<float> sidebar_width;
  std::optional<std::uint64_t> tool_rows;
  std::optional<std::uint64_t> tool_rows_before_maximize;
  std::optional<float> output_body_height;
  std::optional<std::uint8_t> settings_page;
  std::optional<std::string> projects_dir;
  std::optional<bool> check_for_updates;
  std::optional<bool> offer_betas;
  friend bool operator==(const TollixConfig&, const TollixConfig&) = default;
};

struct ConfigRead {
  TollixConfig config;
  // Set when the file exists but could not be read or parsed; the defaults stand in.
  std::optional<std::string> error;
};

// The file's text as a record, or the reader's text with " at line {n} column {m}".
[[nodiscard]] std::expected<TollixConfig, std::string> parse_config(std::string_view text);
// The record as the file's pretty JSON; fails only for a comparison repository whose path is
// not valid UTF-8.
[[nodiscard]] std::expected<std::string, std::string> render_config(const TollixConfig& config);

// Waits for the session saves already queued.
[[nodiscard]] ConfigRead read_config_file(const std::filesystem::path& path);
// The record at the user's settings file; defaults whatever goes wrong.
[[nodiscard]] TollixConfig load(std::string_view app_name);
// Replaces the file (links followed) through `{name}.tmp-{pid}` beside it, held by this
// process until its rename, after removing what writers killed before their rename left
// there; the error's text.
[[nodiscard]] std::optional<std::string> write_config_file(const std::filesystem::path& path,
                                                           const TollixConfig& config);
// Removes beside the file the temporary files of writers that no longer run (at start).
void remove_leftovers(const std::filesystem::path& path);

// The user's settings file, or nothing without a home folder.
[[nodiscard]] std::optional<std::filesystem::path> settings_path();
// The refusal for a file that cannot be read.
[[nodiscard]] std::string unreadable_text(const std::filesystem::path& path,
                                          std::string_view reason);

// One read-modify-write of the file at the path, after the session saves already queued: the
// refusal of an unreadable file, or of a failed write; nothing on success.
[[nodiscard]] std::optional<std::string> change_file(
    const std::filesystem::path& path, const std::function<void(TollixConfig&)>& change);

// The writer of the workbench's session saves. Reading the file and the other changes wait
// for the saves it holds, so they see them and land after them.
[[nodiscard]] SessionWriter& session_writer();
// For tests: while held, the session writer takes no save in hand.
void hold_session_writes_for_tests(bool held);

// The operations on the user's settings file; each answers a failure text for the user. The
// session saved here is written on the caller's thread, after the queued ones.
[[nodiscard]] std::optional<std::string> save_project_session(tollix_app::Workbench& wb);
[[nodiscard]] std::optional<std::string> clear_last_project();
[[nodiscard]] std::optional<std::string> save_projects_dir(std::string_view folder);
[[nodiscard]] std::optional<std::string> save_general_settings(
    std::optional<std::string> projects_dir, std::optional<bool> check_for_updates,
    std::optional<bool> offer_betas);

// A setting moved into the shared setup: the tool, the setting's name and the value moved.
struct MovedSetting {
  std::string tool;
  std::string setting;
  zqm::json::Value value;
};
[[nodiscard]] std::optional<std::string> remove_migrated_tools(
    const std::filesystem::path& path, const std::vector<MovedSetting>& moved);

}  // namespace tollix_config

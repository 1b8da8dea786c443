// The workbench's global settings file and the per-project records it keeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/bookmarks/store.hpp"
#include "vessmer-editor/src/session/records.hpp"

namespace tollix_app {
struct Workbench;
}

namespace tollix_config {

struct CompareRepository {
  std::string path;
  bool flag = false;
};

// One project's record, keyed by the canonical path text of its folder.
struct ProjectConfig {
  std::optional<std::string> active_target;
  std::optional<session::EditorSession> editor_session;
  std::optional<bookmarks::StoredList> bookmarks;
  std::optional<CompareRepository> compare_repository;
};

struct TollixConfig {
  std::optional<std::string> theme;
  std::optional<std::string> last_project;
  std::map<std::string, ProjectConfig> projects;
  std::vector<std::string> recent_projects;
  std::optional<std::string> projects_dir;
  std::optional<std::uint64_t> tool_rows;
  std::optional<std::uint64_t> tool_rows_before_maximize;
  std::optional<float> sidebar_width;
  std::optional<float> output_body_height;
  std::optional<bool> sidebar_visible;
  std::optional<bool> output_visible;
  std::optional<std::uint8_t> sidebar_panel;
  std::optional<std::uint8_t> bottom_tab;
  std::optional<std::uint8_t> settings_page;
  std::optional<bool> check_for_updates;
  std::optional<bool> offer_betas;
  std::optional<float> window_width;
  std::optional<float> window_height;
};

struct ConfigRead {
  TollixConfig config;
  // Set when the file exists but could not be read or parsed; the defaults stand in.
  std::optional<std::string> error;
};

[[nodiscard]] ConfigRead read_config_file(const std::filesystem::path& path);
// Defaults whatever goes wrong.
[[nodiscard]] TollixConfig load(std::string_view app_name);
// Stores the open project's session in the settings file; the failure's text.
[[nodiscard]] std::optional<std::string> save_project_session(const tollix_app::Workbench& wb);

}  // namespace tollix_config

// What the recent-projects list holds at one moment, taken together so that a dialog and its
// keys work from the same entries.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace project {

struct RecentSnapshot {
  std::vector<std::filesystem::path> entries;         // project folders, most recent first
  std::optional<std::filesystem::path> open_project;  // its folder, canonical
};

}  // namespace project

// The Source Control panel's record: the project folder it follows and the repository above it.
#pragma once

#include <filesystem>
#include <optional>

namespace source_control {

struct SourceControl {
  std::optional<std::filesystem::path> folder;
  // Absent: not a git repository (or not looked for yet).
  std::optional<std::filesystem::path> repository_root;
};

// Follows another folder; a different repository starts the panel afresh.
void set_folder(SourceControl& control, std::optional<std::filesystem::path> folder);

}  // namespace source_control

// What a File Manager job tells the workbench about host files: the step it is about to take,
// which the workbench approves or refuses, and the host paths it created, renamed, removed or
// changed. Plain records, light enough for every workbench header that passes them on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace approval {

// What an approval request's operation does.
inline constexpr std::uint8_t kCreate = 0;  // a new entry at the destination
inline constexpr std::uint8_t kCopy = 1;    // writes at the destination
inline constexpr std::uint8_t kMove = 2;    // writes at the destination, removes the source
inline constexpr std::uint8_t kRename = 3;  // the source becomes the destination
inline constexpr std::uint8_t kDelete = 4;  // removes the source

// The step a job is about to take, as host paths.
struct ApprovalRequest {
  std::optional<std::string> source;       // what the step reads, moves or deletes
  std::optional<std::string> destination;  // what it writes
  // 1 when the step deletes an existing destination entry to make room for an incoming one.
  std::uint8_t replacing = 0;
  std::uint8_t operation = kCreate;
  friend bool operator==(const ApprovalRequest&, const ApprovalRequest&) = default;
};

// What a job did to host paths.
struct FileChanges {
  std::vector<std::string> created;  // exists now because of the job (new or overwritten)
  std::vector<std::pair<std::string, std::string>> renames;  // old path, new path
  std::vector<std::string> removed;
  std::vector<std::string> changed;  // content changed: views need a refresh
  [[nodiscard]] bool empty() const {
    return created.empty() && renames.empty() && removed.empty() && changed.empty();
  }
  friend bool operator==(const FileChanges&, const FileChanges&) = default;
};

}  // namespace approval

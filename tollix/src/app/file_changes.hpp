// What passes between the workbench and the File Manager about changes on disk: the approval
// the File Manager asks before an operation and the report of what an operation (or an Explorer
// gesture) changed.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fm_bridge {

// What an approval request's operation does to its target.
inline constexpr std::uint8_t kTransferOnto = 2;
inline constexpr std::uint8_t kRename = 3;
inline constexpr std::uint8_t kRemoval = 4;

// An operation the File Manager wants to start, as paths it typed or listed.
struct ApprovalRequest {
  std::optional<std::string> source;  // what the operation takes away
  std::optional<std::string> target;  // what it creates, writes or replaces
  std::uint8_t kind = 0;
};

// A file an operation wrote, with the File Manager's change flags.
struct WrittenPath {
  std::filesystem::path path;
  std::uint8_t flags = 0;
  friend auto operator<=>(const WrittenPath&, const WrittenPath&) = default;
};

// What an operation changed on disk.
struct FileChangeSet {
  std::vector<std::filesystem::path> created;
  std::vector<WrittenPath> written;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renamed;
  std::vector<std::filesystem::path> removed;
};

}  // namespace fm_bridge

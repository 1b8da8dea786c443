// What passes between the workbench and the File Manager about changes on disk: the report of
// what an operation (or an Explorer gesture) changed. The approval the File Manager asks before
// an operation is its own record, approval::ApprovalRequest.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fm_bridge {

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

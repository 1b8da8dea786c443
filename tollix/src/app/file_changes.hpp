// What passes between the workbench and the File Manager about changes on disk: the approval
// the File Manager asks before an operation, the report of what an operation (or an Explorer
// gesture) changed, and the pane's end that takes the workbench's verdicts.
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

// The File Manager pane's end of the approvals: a verdict goes to the job waiting for it,
// nothing for go-ahead or the refusal's one line; an id no job waits for is ignored.
class FileManagerPane {
 public:
  virtual ~FileManagerPane() = default;
  virtual void answer_approval(std::uint64_t request, std::optional<std::string> refusal) = 0;
};

}  // namespace fm_bridge

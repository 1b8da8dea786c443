// The editor's file access as the workbench holds it: the read client with its helper process,
// the save agent, the tables that tie their ids to the editor's, and the Explorer roots that a
// read of a path is filed under.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace editor_program {
class FileAccess;
}
namespace fs_agent {
struct OwnerKey;
struct RequestBody;
}  // namespace fs_agent

namespace tollix_app {

struct Workbench;

struct ExplorerRoot {
  std::filesystem::path folder;
  std::uint64_t number = 0;
};

// Reads inside a root share one admission key, apart from the window's own keys.
inline constexpr std::uint64_t kRootKeyFirst = ~std::uint64_t{0};

struct FileServices {
  explicit FileServices(std::unique_ptr<editor_program::FileAccess> access);
  FileServices(FileServices&&) noexcept;
  FileServices& operator=(FileServices&&) noexcept;
  ~FileServices();

  // The read client, the save agent and their pending tables.
  std::unique_ptr<editor_program::FileAccess> access;
  // Shared with the read client's key choice, which outlives moves of this record.
  std::shared_ptr<std::vector<ExplorerRoot>> roots;
  std::uint64_t next_root_number = 0;
};

// Reads sent to the helper and saves being written: none of either.
[[nodiscard]] bool file_services_idle(const FileServices& files);
// Replaces the roots in the given order: a folder listed before keeps its number, a new one
// takes the next; the counter never goes back, so a number is never reused.
void set_explorer_roots(FileServices& files, const std::vector<std::filesystem::path>& folders);
// A path read inside registered roots goes under the deepest one's key (the later of equally
// deep roots); other requests keep the window's key.
[[nodiscard]] fs_agent::OwnerKey admission_key(const std::vector<ExplorerRoot>& roots,
                                               const fs_agent::RequestBody& body,
                                               fs_agent::OwnerKey key);

}  // namespace tollix_app

namespace app {

// The helper started from this program, and an idle save agent.
[[nodiscard]] tollix_app::FileServices start_file_services();

}  // namespace app

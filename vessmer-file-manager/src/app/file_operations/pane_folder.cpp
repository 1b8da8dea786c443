#include "vessmer-file-manager/src/app/file_operations/pane_folder.hpp"

#include <string>
#include <vector>

#include "vessmer-file-manager/src/host_path/host_path.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"

namespace app {
namespace {

// The path's components without the empty ones a doubled or trailing separator leaves.
std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : path) {
    if (!part.empty()) parts.push_back(part.native());
  }
  return parts;
}

}  // namespace

std::optional<std::filesystem::path> path_in_pane_folder(
    const std::optional<std::filesystem::path>& path, const FileManager& fm, Side side) {
  if (!path || !fm.local_provider) return std::nullopt;
  const provider::LocationId& location = pane_of(fm, side).location.id;
  if (location.provider != fm.local_provider->id()) return std::nullopt;
  auto folder = host_path::to_path(location.opaque);
  if (!folder) return std::nullopt;
  std::vector<std::string> parts = components(*path);
  // A root alone has no parent, and a single relative name none that a pane could show.
  if (parts.size() < 2) return std::nullopt;
  parts.pop_back();
  if (parts != components(*folder)) return std::nullopt;
  return path;
}

}  // namespace app

/*
 * Answers questions about a project record already in memory: which target has a name, which disk
 * a target gets by default, and which folders the Explorer shows. The functions keep no state, and
 * their path handling works on the text without looking at the disk.
 */
#include "tollix/src/project.hpp"

#include <algorithm>
#include <cctype>

namespace project {

std::expected<OpenedFolder, std::string> open_folder(std::optional<Path>) {
  return std::unexpected(std::string("opening projects is not built yet"));
}

// The pointer leads into the manifest's own vector, so it dangles once the targets are changed or
// the manifest is gone. Of two targets with one name, the first is found.
const Target* find_target(const ProjectManifest& manifest, const std::string& name) {
  const auto found = std::ranges::find(manifest.targets, name, &Target::name);
  return found == manifest.targets.end() ? nullptr : &*found;
}

bool target_by_name(const OpenProject& project, const std::string& name, std::string& slot) {
  // An unknown name leaves the slot as it was.
  if (find_target(project.manifest, name) == nullptr) return false;
  slot = name;
  return true;
}

std::optional<Distribution> distribution_or_default(const Target& target) {
  if (target.distribution) return target.distribution;
  if (target.machine != "c64" && target.machine != "mega65") return std::nullopt;
  std::string disk_name;
  for (const char c : target.name) {
    // The character functions are undefined for negative values, which a plain char can have for
    // non-ASCII bytes.
    const auto u = static_cast<unsigned char>(c);
    // Other characters are skipped and do not count towards the 16: "my-game 2" becomes "MYGAME
    // 2".
    if ((std::isalnum(u) || c == ' ') && disk_name.size() < 16)
      disk_name.push_back(static_cast<char>(std::toupper(u)));
  }
  if (disk_name.empty()) disk_name = "VESSMER";
  return Distribution{disk_name, "ZQ", std::nullopt,
                      target.machine == "c64" ? DistributionFormat::D64 : DistributionFormat::D81};
}

}  // namespace project

namespace folders {

std::vector<project::Path> explorer_roots(const project::OpenProject& project) {
  std::vector<project::Path> roots{project.folder};
  for (const auto& folder : project.manifest.folders)
    roots.push_back(folder.is_absolute() ? folder : project.folder / folder);
  return roots;
}

project::Path normalize(const project::Path& path) {
  // A trailing separator survives lexically_normal as an empty file name, and taking the parent
  // removes it. The root has no file name either and is left alone.
  project::Path normal = path.lexically_normal();
  // "a/b/" and "a/b" name one folder.
  if (!normal.empty() && !normal.has_filename() && normal != normal.root_path())
    normal = normal.parent_path();
  return normal;
}

}  // namespace folders

namespace project {

std::expected<ProjectManifest, std::string> parse_manifest(std::string_view) {
  return std::unexpected(std::string("reading project files is not built yet"));
}

}  // namespace project

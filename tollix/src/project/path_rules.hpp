// Small rules about folders and paths that several workbench operations share. Paths are
// compared by their components, never as texts: "." components and the empty one a trailing
// separator leaves are not counted, so /work/./game/ and /work/game are the same.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "tollix/src/project/recent.hpp"

namespace platform::trash {
struct TrashContext;
}

namespace paths {

[[nodiscard]] bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether every component of the base begins the path (a path starts with itself).
[[nodiscard]] bool starts_with(const std::filesystem::path& path,
                               const std::filesystem::path& base);
[[nodiscard]] std::size_t component_count(const std::filesystem::path& path);

// The path with the base's components taken off its front (empty for the base itself), or
// nothing when the path does not start with the base.
[[nodiscard]] std::optional<std::filesystem::path> relative_to(const std::filesystem::path& path,
                                                               const std::filesystem::path& base);

}  // namespace paths

namespace folders {

// The file's path inside the folder, both made canonical where they can be (kept as given
// otherwise); nothing for a file outside the folder or the folder itself.
[[nodiscard]] std::optional<std::filesystem::path> path_in_folder(
    const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace folders

namespace samples {

// parent/<name>-<number> when nothing is there; an entry that cannot even be looked at
// counts as free, so creating it is what reports the problem.
[[nodiscard]] std::optional<std::filesystem::path> numbered_candidate(
    const std::filesystem::path& parent, std::string_view name, unsigned number);

// "cannot create <path>: <the system's text>".
[[nodiscard]] std::string cannot_create_message(const std::filesystem::path& path,
                                                std::error_code error);

}  // namespace samples

namespace folders {

// Equal components, or, when the first path's canonical form is known, that form against the
// second path made canonical (links resolved; a path that cannot be resolved is not the same).
[[nodiscard]] bool same_path(const std::filesystem::path& first,
                             const std::optional<std::filesystem::path>& first_canonical,
                             const std::filesystem::path& second);

template <class Root>
struct RootMatch {
  const Root* root;  // never null: one of the roots or the default
  std::size_t components;
};

// The root that holds the path with the most components, the later one of equally deep roots;
// a root must reach at least the starting count. Without one, the default and the starting
// count. `path_of` gives a root's folder.
template <class Root, class PathOf>
requires std::convertible_to < std::invoke_result_t<PathOf&, const Root&>,
const std::filesystem::path& >
    [[nodiscard]] RootMatch<Root> deepest_root(std::span<const Root> roots,
                                               const std::filesystem::path& path,
                                               const Root& default_root, std::size_t starting_count,
                                               PathOf path_of) {
  RootMatch<Root> best{&default_root, starting_count};
  for (const Root& root : roots) {
    const std::filesystem::path& folder = path_of(root);
    if (!paths::starts_with(path, folder)) continue;
    const std::size_t count = paths::component_count(folder);
    if (count >= best.components) best = {&root, count};
  }
  return best;
}

}  // namespace folders

namespace explorer_files {

// Whether the Trash can take the entry, joined to the root unless it is absolute.
[[nodiscard]] bool can_trash(const std::filesystem::path& entry, const std::filesystem::path& root);
[[nodiscard]] bool can_trash(const std::filesystem::path& entry, const std::filesystem::path& root,
                             const platform::trash::TrashContext& context);

}  // namespace explorer_files

namespace project {

// The folders the Open Recent Project dialog lists, in stored order: the recent entries other
// than the open project that hold a project file ("vessmer-project.json", a regular file).
[[nodiscard]] std::vector<std::filesystem::path> recent_project_folders(
    const RecentSnapshot& snapshot);
// The listed folder at the selected row, the selection clamped to the last row; none while
// nothing is listed.
[[nodiscard]] std::optional<std::filesystem::path> recent_project_at(const RecentSnapshot& snapshot,
                                                                     std::uint64_t selection);

}  // namespace project

namespace recent {

// How many entries the Open Recent Project dialog lists. Its selection wraps by this count.
[[nodiscard]] std::size_t listed_count(project::RecentSnapshot snapshot);
// The row a stored selection marks among `listed` rows: the last one when the list has
// shrunk beneath it since it was stored, 0 when nothing is listed.
[[nodiscard]] std::size_t shown_row(std::size_t listed, std::uint64_t selection);

}  // namespace recent

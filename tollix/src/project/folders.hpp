// The Explorer's roots and the folders attached beside a project, with the path operations
// they share with the Explorer's file operations, the include paths and the distribution
// inputs. Paths are byte strings taken apart into components; only the operations that say so
// look at the file system.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace project {
struct OpenProject;
}

namespace folders {

// The configured folder, trimmed, when it is not blank; else Tollix in the user's documents
// folder (the home folder's Documents unless the desktop names another). Nothing is created.
[[nodiscard]] std::filesystem::path projects_dir(const std::optional<std::string>& configured);

// "." skipped and ".." taking back the last name appended, never the root or a name above
// the start; by the text alone, so links are not resolved.
[[nodiscard]] std::filesystem::path normalize(const std::filesystem::path& path);
// The path from the base to the path, with ".." for each component of the base after the
// shared front; the path unchanged when only one of them is empty or they begin differently
// (one absolute, the other relative); "." when nothing is left. By the text alone.
[[nodiscard]] std::filesystem::path relative_to(const std::filesystem::path& path,
                                                const std::filesystem::path& base);
// A picked path as a target stores it: made canonical where it can be (kept as picked when
// it cannot), then relative to the project folder as stored.
[[nodiscard]] std::filesystem::path picked_relative(const std::filesystem::path& picked,
                                                    const std::filesystem::path& project_folder);

// The project folder as stored, then each attached folder joined to it and normalised, in
// the project file's order; none is checked for existence.
[[nodiscard]] std::vector<std::filesystem::path> explorer_roots(
    const project::OpenProject& project);
// The first root that holds the path (a root holds itself), compared by components.
[[nodiscard]] std::optional<std::filesystem::path> root_containing(
    std::span<const std::filesystem::path> roots, const std::filesystem::path& path);
// The root that holds an existing path, compared in canonical forms: the project folder as
// stored, else the normalised join of the first attached folder that does.
[[nodiscard]] std::optional<std::filesystem::path> root_of_path(const project::OpenProject& project,
                                                                const std::filesystem::path& path);

// Whether the path is the root or lies below it, both normalised first; by the text alone.
[[nodiscard]] bool is_within(const std::filesystem::path& root, const std::filesystem::path& path);
// The two paths normalised are equal component by component; by the text alone.
[[nodiscard]] bool same_normalized(const std::filesystem::path& a, const std::filesystem::path& b);

// The last name of the path as text; none for a path that ends in a root or "..".
[[nodiscard]] std::optional<std::string> final_component(const std::filesystem::path& path);
// The last name, or the whole path when it has none, as text.
[[nodiscard]] std::string folder_label(const std::filesystem::path& path);

// Attaches an existing folder that neither is nor overlaps a root, as its canonical path
// relative to the project folder, and writes the project file; on failure nothing changes.
[[nodiscard]] std::expected<void, std::string> attach_folder(project::OpenProject& project,
                                                             const std::filesystem::path& folder);
// Detaches the first entry naming the same folder as the path (joined to the project
// folder), also when that folder has gone, and writes the project file; on failure nothing
// changes. Files are never touched.
[[nodiscard]] std::expected<void, std::string> remove_attached_folder(
    project::OpenProject& project, const std::filesystem::path& path);

}  // namespace folders

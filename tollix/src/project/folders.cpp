/*
 * Works out a project's roots, finds the root that holds a path, and attaches or detaches folders
 * in the project's manifest. Two kinds of comparison run side by side: text ones built on
 * components() and normalize(), and canonical ones built on resolved_form(), which need the path
 * to exist. Manifest entries become folders through joined(), so listing, lookup and detaching see
 * them in the same form. Attaching and detaching copy the manifest, change the project's own and
 * then pass the old copy to save_manifest.
 */
#include "tollix/src/project/folders.hpp"

#include <system_error>
#include <utility>

#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/project/project.hpp"
#include "zqm-core/src/os.hpp"

namespace fs = std::filesystem;

namespace folders {
namespace {

// The components that count: the empty one a trailing separator leaves is dropped, and so is
// every "." but a leading one, which keeps "./a" apart from "a".
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    // "a/./b/" gives a and b, while "./." gives a single ".".
    if (part.empty() || (part.native() == "." && !parts.empty())) continue;
    parts.push_back(part);
  }
  return parts;
}

// Canonical form follows links and needs every component to exist, so a missing path gives none.
// Each caller decides whether that means no match or a fallback to the path as written.
std::optional<fs::path> resolved_form(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

// The error code overload turns a missing or unreadable path into false instead of an exception. A
// link to a folder counts as a folder.
bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// An entry of the project file as the folder it names.
fs::path joined(const project::OpenProject& project, const fs::path& entry) {
  // An absolute entry replaces the project folder in this join, so entries that relative_to had to
  // leave absolute still name the right place.
  return normalize(project.folder / entry);
}

}  // namespace

fs::path normalize(const fs::path& path) {
  fs::path normal;
  // Counts the names in the result that a ".." may still take back; the root is not counted. For
  // "/a/../../b" the first ".." removes a, the second finds zero and is skipped, and the result is
  // "/b".
  std::size_t names = 0;
  for (const fs::path& part : path) {
    const std::string& text = part.native();
    if (text.empty() || text == ".") continue;
    if (text == "..") {
      if (names == 0) continue;
      normal = normal.parent_path();
      --names;
      continue;
    }
    normal /= part;
    if (part != path.root_directory()) ++names;
  }
  return normal;
}

fs::path relative_to(const fs::path& path, const fs::path& base) {
  const std::vector<fs::path> to = components(path);
  const std::vector<fs::path> from = components(base);
  if (to.empty() && from.empty()) return ".";
  if (to.empty() || from.empty() || to.front().native() != from.front().native()) return path;
  std::size_t shared = 0;
  while (shared < to.size() && shared < from.size() &&
         to[shared].native() == from[shared].native()) {
    ++shared;
  }
  fs::path relative;
  // From "/p/app" to "/p/lib" the shared front is "/" and "p", so one ".." climbs out of app and
  // "lib" follows: "../lib".
  for (std::size_t i = shared; i < from.size(); ++i) relative /= "..";
  for (std::size_t i = shared; i < to.size(); ++i) relative /= to[i];
  return relative.empty() ? fs::path(".") : relative;
}

std::vector<fs::path> explorer_roots(const project::OpenProject& project) {
  // The project folder must stay at index 0: attach_folder picks its error text by that index.
  std::vector<fs::path> roots{project.folder};
  for (const fs::path& entry : project.manifest.folders) roots.push_back(joined(project, entry));
  return roots;
}

std::optional<fs::path> root_containing(std::span<const fs::path> roots, const fs::path& path) {
  for (const fs::path& root : roots) {
    if (paths::starts_with(path, root)) return root;
  }
  return std::nullopt;
}

std::optional<fs::path> root_of_path(const project::OpenProject& project, const fs::path& path) {
  const auto resolved = resolved_form(path);
  if (!resolved) return std::nullopt;
  // A root that has gone or is not a folder is passed over, so it cannot hide a later one that
  // matches.
  const auto inside = [&](const fs::path& folder) {
    if (!is_folder(folder)) return false;
    const auto root = resolved_form(folder);
    return root && paths::starts_with(*resolved, *root);
  };
  if (inside(project.folder)) return project.folder;
  for (const fs::path& entry : project.manifest.folders) {
    // Returned in the joined form, not the canonical one, so it equals the matching entry of
    // explorer_roots.
    fs::path candidate = joined(project, entry);
    if (inside(candidate)) return candidate;
  }
  return std::nullopt;
}

bool is_within(const fs::path& root, const fs::path& path) {
  // Normalising first keeps "/p/a/../../x" from counting as inside "/p": it becomes "/x".
  return paths::starts_with(normalize(path), normalize(root));
}

bool same_normalized(const fs::path& a, const fs::path& b) {
  return paths::same_components(normalize(a), normalize(b));
}

std::optional<std::string> final_component(const fs::path& path) {
  const std::vector<fs::path> parts = components(path);
  if (parts.empty()) return std::nullopt;
  const fs::path& last = parts.back();
  if (last.native() == ".." || last.native() == "." || last == path.root_directory())
    return std::nullopt;
  return os::path_text(last);
}

std::string folder_label(const fs::path& path) {
  return final_component(path).value_or(os::path_text(path));
}

fs::path picked_relative(const fs::path& picked, const fs::path& project_folder) {
  // The canonical path is absolute, so against a relative project folder relative_to hands it back
  // unchanged.
  return relative_to(resolved_form(picked).value_or(picked), project_folder);
}

std::expected<void, std::string> attach_folder(project::OpenProject& project,
                                               const fs::path& folder) {
  const std::string named = os::path_text(folder);
  if (!is_folder(folder)) return std::unexpected(named + " is not a folder");
  std::error_code error;
  const fs::path resolved = fs::canonical(folder, error);
  if (error) return std::unexpected("cannot resolve " + named + ": " + error.message());

  const std::vector<fs::path> roots = explorer_roots(project);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // A root that no longer resolves is still compared, in its stored form, so a vanished attached
    // folder keeps its place in the check.
    const fs::path root = resolved_form(roots[i]).value_or(roots[i]);
    // Equality is tested before overlap because a root also holds itself, and the overlap text
    // would otherwise hide the more exact message.
    if (paths::same_components(root, resolved)) {
      return std::unexpected(named + (i == 0 ? " is the project folder" : " is already attached"));
    }
    if (paths::starts_with(root, resolved) || paths::starts_with(resolved, root))
      return std::unexpected(named + " overlaps " + os::path_text(roots[i]));
  }

  project::ProjectManifest before = project.manifest;
  // The new entry goes into a copy that must pass validation first, so a refused manifest never
  // reaches the project.
  project::ProjectManifest edited = project.manifest;
  edited.folders.push_back(relative_to(resolved, project.folder));
  if (auto checked = project::validate_manifest(edited); !checked)
    return std::unexpected(checked.error().text());
  project.manifest = std::move(edited);
  return project::save_manifest(project, std::move(before));
}

std::expected<void, std::string> remove_attached_folder(project::OpenProject& project,
                                                        const fs::path& path) {
  const fs::path target = joined(project, path);
  // Resolved once for all the comparisons below; none when the folder has gone.
  const std::optional<fs::path> target_canonical = resolved_form(target);
  if (same_path(target, target_canonical, normalize(project.folder)))
    return std::unexpected(std::string("the project folder cannot be detached"));

  const std::vector<fs::path>& entries = project.manifest.folders;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!same_path(target, target_canonical, joined(project, entries[i]))) continue;
    // Copied before the erase, while it still holds the entry. The return straight after matters
    // too, since entries refers to the vector being changed.
    project::ProjectManifest before = project.manifest;
    project.manifest.folders.erase(project.manifest.folders.begin() +
                                   static_cast<std::ptrdiff_t>(i));
    return project::save_manifest(project, std::move(before));
  }
  return std::unexpected(os::path_text(path) + " is not attached");
}

}  // namespace folders

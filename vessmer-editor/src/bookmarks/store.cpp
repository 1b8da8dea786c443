/*
 * Keeps an ordered list of bookmarks, each aimed at a path relative to a numbered root or at an
 * external path, and turns them back into paths and row texts. Entries are addressed by id because
 * their positions shift with moves and removals. New ids come from next_id, so a store filled by
 * other means than add needs normalize_next_id before the next add, or an id could occur twice.
 * Paths are compared by their elements alone, without asking the file system.
 */
#include "vessmer-editor/src/bookmarks/store.hpp"

#include <algorithm>

#include "platform/src/utf8.hpp"

namespace bookmarks {
namespace {

// The elements that take part in a comparison: empty ones (from a trailing separator) never,
// "." only at the front.
std::vector<Path> elements(const Path& path) {
  std::vector<Path> out;
  for (const Path& e : path) {
    if (e.empty()) continue;
    if (e == "." && !out.empty()) continue;
    out.push_back(e);
  }
  return out;
}

bool normal(const Path& e, const Path& whole) {
  if (e.empty() || e == "." || e == "..") return false;
  if (whole.has_root_name() && e == whole.root_name()) return false;
  return !(whole.has_root_directory() && e == whole.root_directory());
}

// For the parts a, b, c a g of 2 gives "b/c"; a g beyond the count gives them all.
std::string last_parts(const std::vector<std::string>& parts, std::size_t g) {
  const std::size_t from = parts.size() > g ? parts.size() - g : 0;
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += '/';
    out += parts[i];
  }
  return out;
}

}  // namespace

// "a/./b/" equals "a/b", but ".." is not resolved, so "a/../b" differs from "b".
bool same_path(const Path& a, const Path& b) {
  return elements(a) == elements(b);
}

std::string_view text(RelPathError error) {
  switch (error) {
    case RelPathError::Absolute:
      return "path is absolute";
    case RelPathError::Escapes:
      return "path escapes its root";
    case RelPathError::Empty:
      return "path is empty";
    case RelPathError::VolumePrefix:
      return "path carries a volume prefix";
  }
  // Reached for a value that no case names, so that the function still returns something.
  return "path is empty";
}

// Rebuilds the path without "." and empty elements, so "a/./b" comes back as "a/b". Any ".." is
// refused, even in "a/../b", which would stay below the root.
std::expected<Path, RelPathError> check_relative(const Path& path) {
  Path out;
  for (const Path& e : path) {
    // The root name precedes the root directory in iteration, so a path with both is reported as
    // VolumePrefix.
    if (path.has_root_name() && e == path.root_name() && out.empty()) {
      return std::unexpected(RelPathError::VolumePrefix);
    }
    if (path.has_root_directory() && e == path.root_directory() && out.empty()) {
      return std::unexpected(RelPathError::Absolute);
    }
    if (e.empty() || e == ".") continue;
    if (e == "..") return std::unexpected(RelPathError::Escapes);
    out /= e;
  }
  if (out.empty()) return std::unexpected(RelPathError::Empty);
  return out;
}

std::expected<Path, RelPathError> relative_to_root(const Path& root, const Path& file) {
  const std::vector<Path> prefix = elements(root);
  const std::vector<Path> whole = elements(file);
  // The size test must come first, since std::equal would otherwise read past the end of the
  // shorter file path. Whole elements are compared, so "/a/bc" does not lie in "/a/b".
  if (prefix.size() > whole.size() || !std::equal(prefix.begin(), prefix.end(), whole.begin())) {
    return std::unexpected(RelPathError::Escapes);
  }
  Path rest;
  for (std::size_t i = prefix.size(); i < whole.size(); ++i) rest /= whole[i];
  // A file equal to the root leaves nothing over and yields Empty, and a ".." in the rest yields
  // Escapes.
  return check_relative(rest);
}

BookmarkTarget target_for_path(std::uint64_t root, const Path& root_folder, const Path& path) {
  // Any failure, also for the root folder itself, falls through to an external target with the
  // path as given.
  if (auto rel = relative_to_root(root_folder, path)) return InRoot{root, std::move(*rel)};
  return External{path};
}

std::uint64_t add(StoredList& store, BookmarkTarget target, BookmarkKind kind,
                  std::optional<std::string> label) {
  // For a target already in the list the old id is returned, and the given kind and label are
  // dropped.
  if (auto existing = find_by_target(store, target)) return *existing;
  // next_id holds the last id handed out, so it is raised before use.
  store.next_id += 1;
  store.entries.push_back(Bookmark{store.next_id, std::move(target), kind, std::move(label)});
  return store.next_id;
}

// The pointer goes into the entries vector and may dangle once entries are added, removed or
// moved.
const Bookmark* find_by_id(const StoredList& store, std::uint64_t id) {
  for (const Bookmark& b : store.entries) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

std::optional<std::uint64_t> find_by_target(const StoredList& store, const BookmarkTarget& target) {
  for (const Bookmark& b : store.entries) {
    if (b.target == target) return b.id;
  }
  return std::nullopt;
}

std::optional<std::size_t> position_of(const StoredList& store, std::uint64_t id) {
  for (std::size_t i = 0; i < store.entries.size(); ++i) {
    if (store.entries[i].id == id) return i;
  }
  return std::nullopt;
}

bool remove(StoredList& store, std::uint64_t id) {
  auto at = position_of(store, id);
  if (!at) return false;
  store.entries.erase(store.entries.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

bool remove_target(StoredList& store, const BookmarkTarget& target) {
  return std::erase_if(store.entries, [&](const Bookmark& b) { return b.target == target; }) > 0;
}

bool move_to(StoredList& store, std::uint64_t id, std::size_t index) {
  auto from = position_of(store, id);
  if (!from) return false;
  // A found id means the list isn't empty, so the subtraction can't wrap.
  const std::size_t to = std::min(index, store.entries.size() - 1);
  if (to == *from) return false;
  Bookmark moving = std::move(store.entries[*from]);
  store.entries.erase(store.entries.begin() + static_cast<std::ptrdiff_t>(*from));
  // The index is the final position, so it needs no correction after the erase: moving A to 2 in A
  // B C D leaves B C D, then gives B C A D.
  store.entries.insert(store.entries.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
  return true;
}

bool move_by(StoredList& store, std::uint64_t id, std::int64_t step) {
  auto from = position_of(store, id);
  if (!from) return false;
  const auto to = static_cast<std::int64_t>(*from) + step;
  // A step past either end is refused here, while move_to would cut a large index to the last
  // position.
  if (to < 0 || to >= static_cast<std::int64_t>(store.entries.size())) return false;
  return move_to(store, id, static_cast<std::size_t>(to));
}

bool retarget(StoredList& store, const BookmarkTarget& old_target,
              const BookmarkTarget& new_target) {
  // For equal targets the removal below would delete the very entry to be changed.
  if (old_target == new_target) return false;
  // Tested before anything is removed, so a missing old target leaves the list as it was.
  if (!find_by_target(store, old_target)) return false;
  // An entry already at the new target gives way, or two entries would share it.
  remove_target(store, new_target);
  for (Bookmark& b : store.entries) {
    if (b.target == old_target) b.target = new_target;
  }
  return true;
}

void normalize_next_id(StoredList& store) {
  // Only ever raises the counter: with ids 3 and 7 and next_id 5 it becomes 7, and the next add
  // hands out 8.
  for (const Bookmark& b : store.entries) store.next_id = std::max(store.next_id, b.id);
}

std::expected<Path, RootUnavailable> resolve(const Bookmark& bookmark, const RootLookup& lookup) {
  if (const auto* external = std::get_if<External>(&bookmark.target)) return external->path;
  const auto& in_root = std::get<InRoot>(bookmark.target);
  std::optional<Path> folder = lookup ? lookup(in_root.root) : std::nullopt;
  // An empty lookup ends here like an unknown root. The error carries the relative path, from
  // which bookmark_parts can still build a row.
  if (!folder) return std::unexpected(RootUnavailable{in_root.rel, in_root.root});
  return *folder / in_root.rel;
}

std::optional<Path> path_by_id(const StoredList& store, std::uint64_t id,
                               const RootLookup& lookup) {
  const Bookmark* b = find_by_id(store, id);
  if (!b) return std::nullopt;
  auto path = resolve(*b, lookup);
  if (!path) return std::nullopt;
  return std::move(*path);
}

std::vector<std::string> path_parts(const Path& path) {
  std::vector<std::string> parts;
  for (const Path& e : path) {
    if (normal(e, path)) parts.push_back(platform::utf8::lossy(e.string()));
  }
  // A path such as "/" has no ordinary names, so its whole text is used and the result is never
  // empty.
  if (parts.empty()) parts.push_back(platform::utf8::lossy(path.string()));
  return parts;
}

std::vector<std::string> bookmark_parts(const Bookmark& bookmark, const RootLookup& lookup) {
  auto path = resolve(bookmark, lookup);
  return path_parts(path ? *path : path.error().rel);
}

// Gives each unlabelled entry the shortest tail of its path that no other unlabelled entry shares
// at that length. "src/a/main.cpp" and "src/b/main.cpp" clash with one part and become
// "a/main.cpp" and "b/main.cpp" with two.
std::vector<std::string> list_rows(const StoredList& store, const RootLookup& lookup) {
  std::vector<std::vector<std::string>> parts;
  parts.reserve(store.entries.size());
  // The longest part count bounds the search, so entries with identical parts end up with equal
  // rows instead of looping forever.
  std::size_t most = 1;
  for (const Bookmark& b : store.entries) {
    parts.push_back(bookmark_parts(b, lookup));
    most = std::max(most, parts.back().size());
  }
  std::vector<std::string> rows;
  rows.reserve(store.entries.size());
  for (std::size_t i = 0; i < store.entries.size(); ++i) {
    if (store.entries[i].label) {
      rows.push_back(*store.entries[i].label);
      continue;
    }
    std::size_t g = 1;
    std::string row = last_parts(parts[i], g);
    // Captures g and row by reference, so each call tests the lengthened row against the others at
    // the same length.
    auto clashes = [&] {
      for (std::size_t j = 0; j < store.entries.size(); ++j) {
        if (j != i && !store.entries[j].label && last_parts(parts[j], g) == row) return true;
      }
      return false;
    };
    while (g < most && clashes()) row = last_parts(parts[i], ++g);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace bookmarks

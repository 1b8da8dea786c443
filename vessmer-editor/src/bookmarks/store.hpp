// The bookmark store: an ordered list of pinned files and folders with ids from a counter that
// never goes back. A bookmark names its target under a workspace root (so it survives the
// root's folder moving) or by an absolute path. Plain data: nothing here reads or writes files.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bookmarks {

using Path = std::filesystem::path;

// Paths equal by their components: repeated or trailing separators and inner "." make no
// difference; letters compare exactly.
[[nodiscard]] bool same_path(const Path& a, const Path& b);

enum class BookmarkKind : std::uint8_t { File = 0, Folder = 1 };

struct InRoot {
  std::uint64_t root = 0;
  Path rel;  // always a checked, normalised relative path
  friend bool operator==(const InRoot& a, const InRoot& b) {
    return a.root == b.root && same_path(a.rel, b.rel);
  }
};

struct External {
  Path path;
  friend bool operator==(const External& a, const External& b) { return same_path(a.path, b.path); }
};

// Equal when the same variant with equal fields; an `InRoot` and an `External` target are
// never equal, even when they name the same file.
using BookmarkTarget = std::variant<InRoot, External>;

struct Bookmark {
  std::uint64_t id = 0;
  BookmarkTarget target;
  BookmarkKind kind = BookmarkKind::File;
  std::optional<std::string> label;  // chosen by the user; an empty text is still a label
  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

struct StoredList {
  std::vector<Bookmark> entries;  // the order of the BOOKMARKS list
  std::uint64_t next_id = 0;      // the last id handed out
  friend bool operator==(const StoredList&, const StoredList&) = default;
};

// The root id under which the workbench files bookmarks of its project folder.
inline constexpr std::uint64_t kProjectRoot = ~std::uint64_t{0};

enum class RelPathError : std::uint8_t { Absolute, Escapes, Empty, VolumePrefix };
[[nodiscard]] std::string_view text(RelPathError error);

// A root id to that root's folder; nothing when the root is not (or no longer) in the workspace.
using RootLookup = std::function<std::optional<Path>(std::uint64_t root)>;

// A bookmark whose root is gone: what it still knows.
struct RootUnavailable {
  Path rel;
  std::uint64_t root = 0;
  friend bool operator==(const RootUnavailable&, const RootUnavailable&) = default;
};

// Drops "." components and joins the rest with "/"; refuses roots, "..", volume prefixes and
// an empty result. The first failing component decides the error.
[[nodiscard]] std::expected<Path, RelPathError> check_relative(const Path& path);
// The file's path under the root, checked as above; a file outside the root escapes it, the
// root itself is empty.
[[nodiscard]] std::expected<Path, RelPathError> relative_to_root(const Path& root,
                                                                 const Path& file);
// `InRoot` under that root when the path lies inside it, else `External` with the path as given.
[[nodiscard]] BookmarkTarget target_for_path(std::uint64_t root, const Path& root_folder,
                                             const Path& path);

// The id of the bookmark for the target: an existing one keeps its kind and label.
std::uint64_t add(StoredList& store, BookmarkTarget target, BookmarkKind kind,
                  std::optional<std::string> label = std::nullopt);
[[nodiscard]] const Bookmark* find_by_id(const StoredList& store, std::uint64_t id);
[[nodiscard]] std::optional<std::uint64_t> find_by_target(const StoredList& store,
                                                          const BookmarkTarget& target);
[[nodiscard]] std::optional<std::size_t> position_of(const StoredList& store, std::uint64_t id);
// True when the bookmark was there.
bool remove(StoredList& store, std::uint64_t id);
// Removes every bookmark for the target; true when any went.
bool remove_target(StoredList& store, const BookmarkTarget& target);
// An index past the end means the last place; true when the bookmark moved.
bool move_to(StoredList& store, std::uint64_t id, std::size_t index);
// One or more places up (negative) or down, only when the new place is inside the list.
bool move_by(StoredList& store, std::uint64_t id, std::int64_t step);
// Points the bookmarks of a moved or renamed file at its new target, dropping any bookmark the
// new target already had; true when anything changed.
bool retarget(StoredList& store, const BookmarkTarget& old_target,
              const BookmarkTarget& new_target);
// Raises `next_id` to the largest id present, so that an edited store cannot reuse ids.
void normalize_next_id(StoredList& store);

[[nodiscard]] std::expected<Path, RootUnavailable> resolve(const Bookmark& bookmark,
                                                           const RootLookup& lookup);
// Nothing when no bookmark has the id or its root is unavailable.
[[nodiscard]] std::optional<Path> path_by_id(const StoredList& store, std::uint64_t id,
                                             const RootLookup& lookup);

// The normal components of a path as text (invalid UTF-8 replaced); a path without any gives
// the whole path as its one part.
[[nodiscard]] std::vector<std::string> path_parts(const Path& path);
// The parts of the resolved path, or of the stored relative path when the root is unavailable.
[[nodiscard]] std::vector<std::string> bookmark_parts(const Bookmark& bookmark,
                                                      const RootLookup& lookup);
// One display text per bookmark in list order: the label, or the fewest trailing parts that
// tell it apart from the other unlabelled bookmarks.
[[nodiscard]] std::vector<std::string> list_rows(const StoredList& store, const RootLookup& lookup);

}  // namespace bookmarks

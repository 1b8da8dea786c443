#include "zqm-core/src/os.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/src/ascii_case.hpp"
#include "platform/src/environment.hpp"
#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/git_environment.hpp"
#include "zqm-core/src/unicode.hpp"

namespace os {
namespace {

using platform::OsErrorKind;

bool lstat_ok(const std::filesystem::path& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_folder_following_links(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<platform::trash::TrashContext> user_trash() {
  auto context = platform::trash::user_context(platform::Environment::current());
  if (!context) return std::nullopt;
  return *context;
}

// The last component, ignoring trailing separators; nothing for the root.
std::string last_component(const std::string& text) {
  std::string_view t = text;
  while (t.size() > 1 && t.ends_with('/')) t.remove_suffix(1);
  const std::size_t slash = t.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? t : t.substr(slash + 1);
  return std::string(name);
}

}  // namespace

platform::process::Command git_command(const std::filesystem::path& folder) {
  platform::process::Command command;
  command.program = "git";
  command.arguments = {"-C", folder.string(), "-c", "core.fsmonitor=false"};
  command.environment.set("LC_ALL", "C").unset("LANGUAGE").set("GIT_TERMINAL_PROMPT", "0");
  forget_git_redirections(command.environment);
  return command;
}

std::optional<std::filesystem::path> find_git_root(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  if (!is_folder_following_links(path)) {
    if (!path.has_relative_path() || !path.has_parent_path()) return std::nullopt;
    current = path.parent_path();
  }
  for (;;) {
    struct stat st {};
    if (::stat((current / ".git").c_str(), &st) == 0) return current;
    if (!current.has_relative_path()) return std::nullopt;  // the root
    std::filesystem::path parent = current.parent_path();
    if (parent.empty() || parent == current) return std::nullopt;
    current = std::move(parent);
  }
}

platform::OsResult<std::filesystem::path> normalize_path(const std::filesystem::path& path) {
  if (path.empty())
    return platform::fail(OsErrorKind::InvalidInput, "cannot make an empty path absolute");
  std::string text = path.string();
  if (!path.is_absolute()) {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) return platform::os_fail(ec.value(), "cannot find the working folder");
    text = platform::files::join(cwd.string(), text);
  }
  return std::filesystem::path(platform::files::normalize(text));
}

bool trash_available(const std::filesystem::path& path,
                     const platform::trash::TrashContext& context) {
  auto normalised = normalize_path(path);
  if (!normalised) return false;
  // The path itself when it exists; a trash serves what lies on its volume.
  std::filesystem::path subject = *normalised;
  struct stat st {};
  if (!lstat_ok(subject, st) && subject.has_relative_path()) subject = subject.parent_path();
  return platform::trash::can_trash(context, subject.string()).has_value();
}

bool trash_available(const std::filesystem::path& path) {
  const auto context = user_trash();
  return context && trash_available(path, *context);
}

platform::OsResult<void> move_to_trash(const std::filesystem::path& path,
                                       const platform::trash::TrashContext& context) {
  struct stat st {};
  if (!lstat_ok(path, st))
    return platform::os_fail(errno, "cannot move " + path_text(path) + " to the Trash");
  if (!trash_available(path, context)) {
    return platform::fail(OsErrorKind::Unsupported,
                          path_text(path) + " is on a volume without a Trash");
  }
  auto normalised = normalize_path(path);
  if (!normalised) return std::unexpected(normalised.error());
  const std::string shown = path_text(*normalised);
  if (auto moved = platform::trash::move_to_trash(context, normalised->string()); !moved) {
    return platform::fail(OsErrorKind::Other,
                          "could not move " + shown + " to the Trash: " + moved.error().message);
  }
  if (lstat_ok(path, st)) {
    return platform::fail(OsErrorKind::Other,
                          shown + " is still there after the move to the Trash");
  }
  return {};
}

platform::OsResult<void> move_to_trash(const std::filesystem::path& path) {
  const auto context = user_trash();
  if (!context) {
    return platform::fail(OsErrorKind::Unsupported,
                          path_text(path) + " is on a volume without a Trash");
  }
  return move_to_trash(path, *context);
}

platform::OsResult<DeleteOutcome> delete_path(const std::filesystem::path& path,
                                              const platform::trash::TrashContext& context) {
  struct stat st {};
  if (!lstat_ok(path, st)) return platform::os_fail(errno, "cannot delete " + path_text(path));
  if (trash_available(path, context)) {
    if (auto moved = move_to_trash(path, context); !moved) return std::unexpected(moved.error());
    return DeleteOutcome{false};
  }
  if (auto removed = platform::files::remove_tree(path.string()); !removed) {
    return std::unexpected(removed.error());
  }
  return DeleteOutcome{true};
}

platform::OsResult<DeleteOutcome> delete_path(const std::filesystem::path& path) {
  if (const auto context = user_trash()) return delete_path(path, *context);
  // Without a trash context (no home), nothing can serve as a trash: remove for good.
  struct stat st {};
  if (!lstat_ok(path, st)) return platform::os_fail(errno, "cannot delete " + path_text(path));
  if (auto removed = platform::files::remove_tree(path.string()); !removed) {
    return std::unexpected(removed.error());
  }
  return DeleteOutcome{true};
}

bool open_in_file_browser(const std::filesystem::path& folder,
                          const platform::desktop::OpenOptions& options) {
  auto absolute = normalize_path(folder);
  if (!absolute) return false;
  return platform::desktop::open_with_default_program(absolute->string(), options).has_value();
}

bool open_in_file_browser(const std::filesystem::path& folder) {
  return open_in_file_browser(folder, platform::desktop::OpenOptions{});
}

std::string path_text(const std::filesystem::path& path) {
  return platform::utf8::lossy(path.native());
}

bool tree_order(const TreeRow& a, const TreeRow& b) {
  if (a.is_folder != b.is_folder) return a.is_folder;
  return zqm::unicode::lower_case(a.name) < zqm::unicode::lower_case(b.name);
}

std::optional<bool> listed_is_folder(int folder_fd, const char* name, unsigned char listed_type) {
  if (listed_type != DT_UNKNOWN) return listed_type == DT_DIR;
  struct stat st {};
  if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return S_ISDIR(st.st_mode);
}

namespace {

// One entry of a folder's listing: where its stored name, its name's text and its sort key lie
// in the folder's one buffer, so that sorting moves a few numbers instead of strings.
struct ListedEntry {
  std::uint32_t stored_at = 0, stored_size = 0;
  std::uint32_t text_at = 0, text_size = 0;
  std::uint32_t key_at = 0, key_size = 0;
  std::uint32_t order = 0;  // the listing's own order, which breaks ties as a stable sort would
  // The key's first sixteen bytes as two numbers, most significant first and zero-filled: they
  // order two keys as their bytes do (no name holds a zero byte), and nearly all pairs differ
  // within them, even in a folder of numbered files whose names share their first eight.
  std::uint64_t head = 0, next = 0;
  bool is_folder = false;
};

std::uint64_t key_bytes(std::string_view key, std::size_t from) {
  std::uint64_t bytes = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    bytes = bytes << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return bytes;
}

bool ascii_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// `folder` is the folder's path as stored, `prefix` its text and a separator.
void walk_stored(const std::string& folder, const std::string& prefix, std::size_t depth,
                 const ExpandedSet& expanded, bool hide_dot_files, std::vector<TreeRow>& rows) {
  std::string buffer;
  std::vector<ListedEntry> entries;
  {
    // The listing's own entry types answer whether an entry is a folder without a call per
    // entry; the folder is closed again before anything below it is opened.
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* found = ::readdir(listing)) {
      const std::string_view stored = found->d_name;
      if (stored == "." || stored == "..") continue;
      ListedEntry e;
      e.stored_at = static_cast<std::uint32_t>(buffer.size());
      e.stored_size = static_cast<std::uint32_t>(stored.size());
      buffer += stored;
      // Most names are ASCII, whose text is their bytes and whose lower case is A to Z alone.
      const bool plain = ascii_text(stored);
      if (plain || platform::utf8::valid(stored)) {
        e.text_at = e.stored_at, e.text_size = e.stored_size;
      } else {
        e.text_at = static_cast<std::uint32_t>(buffer.size());
        buffer += platform::utf8::lossy(stored);
        e.text_size = static_cast<std::uint32_t>(buffer.size() - e.text_at);
      }
      const std::string_view name = std::string_view(buffer).substr(e.text_at, e.text_size);
      if (name == ".git" || (hide_dot_files && name.starts_with('.'))) {
        buffer.resize(e.stored_at);
        continue;
      }
      // A link to a folder is a plain entry and never walked.
      const std::optional<bool> folder_entry =
          listed_is_folder(::dirfd(listing), found->d_name, found->d_type);
      if (!folder_entry) {
        buffer.resize(e.stored_at);
        continue;
      }
      e.is_folder = *folder_entry;
      e.key_at = static_cast<std::uint32_t>(buffer.size());
      const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
      if (plain && std::none_of(stored.begin(), stored.end(), upper)) {
        // Already in lower case: the stored bytes are the key.
        e.key_at = e.stored_at;
      } else if (plain) {
        buffer.resize(buffer.size() + stored.size());
        std::transform(stored.begin(), stored.end(), buffer.begin() + e.key_at,
                       [](char c) { return platform::ascii_lower(c); });
      } else {
        buffer += zqm::unicode::lower_case(std::string_view(buffer).substr(e.text_at, e.text_size));
      }
      e.key_size = e.key_at == e.stored_at ? e.stored_size
                                           : static_cast<std::uint32_t>(buffer.size() - e.key_at);
      const std::string_view key = std::string_view(buffer).substr(e.key_at, e.key_size);
      e.head = key_bytes(key, 0);
      e.next = key_bytes(key, 8);
      e.order = static_cast<std::uint32_t>(entries.size());
      entries.push_back(e);
    }
    ::closedir(listing);
  }
  const std::string_view all = buffer;
  std::sort(entries.begin(), entries.end(), [all](const ListedEntry& a, const ListedEntry& b) {
    if (a.is_folder != b.is_folder) return a.is_folder;
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    // Equal in their first sixteen bytes: both are at least that long, or equal keys.
    const std::size_t skip = std::min<std::size_t>({16, a.key_size, b.key_size});
    const int keys = all.substr(a.key_at + skip, a.key_size - skip)
                         .compare(all.substr(b.key_at + skip, b.key_size - skip));
    if (keys != 0) return keys < 0;
    return a.order < b.order;
  });
  // Room for this folder's rows at once; growing by at least half keeps a tree of many open
  // folders from moving its rows once per folder.
  if (const std::size_t need = rows.size() + entries.size(); need > rows.capacity())
    rows.reserve(std::max(need, rows.capacity() + rows.capacity() / 2));
  for (const ListedEntry& e : entries) {
    const std::string_view name = all.substr(e.text_at, e.text_size);
    TreeRow row;
    row.path.reserve(prefix.size() + name.size());
    row.path.append(prefix).append(name);
    row.name.assign(name);
    row.depth = depth;
    row.is_folder = e.is_folder;
    row.expanded = e.is_folder && expanded.contains(row.path);
    if (!row.expanded) {
      rows.push_back(std::move(row));
      continue;
    }
    // A replaced sequence never spans the separator, so an entry's text is its folder's text, the
    // separator and its own name's text; the folder is walked by its stored bytes.
    std::string child_prefix = row.path + '/';
    std::string child = folder;
    if (!child.ends_with('/')) child += '/';
    child += all.substr(e.stored_at, e.stored_size);
    rows.push_back(std::move(row));
    walk_stored(child, child_prefix, depth + 1, expanded, hide_dot_files, rows);
  }
}

}  // namespace

void walk_dir(const std::filesystem::path& folder, std::size_t depth, const ExpandedSet& expanded,
              bool hide_dot_files, std::vector<TreeRow>& rows) {
  std::string prefix = path_text(folder);
  if (!prefix.ends_with('/')) prefix += '/';
  walk_stored(folder.native(), prefix, depth, expanded, hide_dot_files, rows);
}

std::vector<TreeRow> tree_rows(const std::filesystem::path& root, bool hide_dot_files,
                               const ExpandedSet& expanded) {
  const std::string text = path_text(root);
  std::string name = last_component(text);
  if (name.empty() || name == "/") name = text;
  const bool is_expanded = expanded.contains(text);
  std::vector<TreeRow> rows{TreeRow{text, std::move(name), 0, true, is_expanded}};
  if (is_expanded) walk_dir(root, 1, expanded, hide_dot_files, rows);
  return rows;
}

std::optional<std::filesystem::path> existing_file_under(const std::filesystem::path& base,
                                                         const std::string& text) {
  const std::filesystem::path path(text);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (!platform::files::is_under(text, base.string())) return std::nullopt;
  return path;
}

}  // namespace os

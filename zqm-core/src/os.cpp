#include "zqm-core/src/os.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

void walk_dir(const std::filesystem::path& folder, std::size_t depth, const ExpandedSet& expanded,
              bool hide_dot_files, std::vector<TreeRow>& rows) {
  // Lower-cased names are computed once per entry, not once per comparison; only folders keep
  // their path as stored, to walk into.
  struct Entry {
    TreeRow row;
    std::string key;
    std::filesystem::path path;
  };
  // A replaced sequence never spans the separator, so an entry's text is its folder's text, the
  // separator and its own name's text.
  std::string prefix = path_text(folder);
  if (!prefix.ends_with('/')) prefix += '/';
  std::vector<Entry> entries;
  {
    // The listing's own entry types answer whether an entry is a folder without a call per
    // entry; the folder is closed again before anything below it is opened.
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* found = ::readdir(listing)) {
      const std::string_view stored = found->d_name;
      if (stored == "." || stored == "..") continue;
      std::string name = platform::utf8::lossy(stored);
      if (name == ".git" || (hide_dot_files && name.starts_with('.'))) continue;
      // A link to a folder is a plain entry and never walked.
      const std::optional<bool> folder_entry =
          listed_is_folder(::dirfd(listing), found->d_name, found->d_type);
      if (!folder_entry) continue;
      const bool is_folder = *folder_entry;
      std::string key = zqm::unicode::lower_case(name);
      std::string text = prefix + name;
      entries.push_back(Entry{TreeRow{std::move(text), std::move(name), depth, is_folder, false},
                              std::move(key),
                              is_folder ? folder / stored : std::filesystem::path()});
    }
    ::closedir(listing);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.row.is_folder != b.row.is_folder) return a.row.is_folder;
    return a.key < b.key;
  });
  for (Entry& e : entries) {
    e.row.expanded = e.row.is_folder && expanded.contains(e.row.path);
    const bool walk = e.row.expanded;
    rows.push_back(std::move(e.row));
    if (walk) walk_dir(e.path, depth + 1, expanded, hide_dot_files, rows);
  }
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

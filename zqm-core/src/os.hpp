// Small services of the operating system shared by the three applications: a quiet git
// command, the nearest repository, absolute paths, the Trash, deletion that prefers it,
// opening a folder in the system file manager, the rows of a folder tree and finding a file
// inside a folder. Stateless and synchronous; callers run the slow ones in background jobs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/src/open.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/process.hpp"
#include "platform/src/trash.hpp"

namespace os {

// `git -C <folder> -c core.fsmonitor=false`, untranslated (LC_ALL=C, no LANGUAGE), never
// prompting and pointed at the folder's own repository (`forget_git_redirections`); the caller
// appends its own arguments and runs it.
platform::process::Command git_command(const std::filesystem::path& folder);

// The nearest folder at or above `path` that holds an entry named ".git".
std::optional<std::filesystem::path> find_git_root(const std::filesystem::path& path);

// Absolute and lexically normalised; the path need not exist and links are not followed.
platform::OsResult<std::filesystem::path> normalize_path(const std::filesystem::path& path);

// Whether a Trash serves the volume of the path.
bool trash_available(const std::filesystem::path& path);
bool trash_available(const std::filesystem::path& path,
                     const platform::trash::TrashContext& context);

platform::OsResult<void> move_to_trash(const std::filesystem::path& path);
platform::OsResult<void> move_to_trash(const std::filesystem::path& path,
                                       const platform::trash::TrashContext& context);

struct DeleteOutcome {
  bool permanent = false;  // false: it went to the Trash
  friend bool operator==(const DeleteOutcome&, const DeleteOutcome&) = default;
};

// To the Trash where one serves the path; otherwise removed for good. Links are removed
// themselves, never followed. A failed move to the Trash is not retried as a removal.
platform::OsResult<DeleteOutcome> delete_path(const std::filesystem::path& path);
platform::OsResult<DeleteOutcome> delete_path(const std::filesystem::path& path,
                                              const platform::trash::TrashContext& context);

// True when the system file manager was started on the folder.
bool open_in_file_browser(const std::filesystem::path& folder);
bool open_in_file_browser(const std::filesystem::path& folder,
                          const platform::desktop::OpenOptions& options);

// The path as text, bytes that are not UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

struct TreeRow {
  std::string path;
  std::string name;
  std::size_t depth = 0;
  bool is_folder = false;
  bool expanded = false;
  friend bool operator==(const TreeRow&, const TreeRow&) = default;
};

using ExpandedSet = std::unordered_set<std::string>;  // path texts

std::vector<TreeRow> tree_rows(const std::filesystem::path& root, bool hide_dot_files,
                               const ExpandedSet& expanded);
void walk_dir(const std::filesystem::path& folder, std::size_t depth, const ExpandedSet& expanded,
              bool hide_dot_files, std::vector<TreeRow>& rows);

// Whether an entry a listing of the open folder gave is a folder: the type the listing gave
// (a `dirent` d_type), or, where the file system left it unknown, the entry itself asked
// without following a link; nothing when the entry cannot be asked (it went away).
std::optional<bool> listed_is_folder(int folder_fd, const char* name, unsigned char listed_type);

// Folders first, then by name lower-cased with full Unicode case mapping, as UTF-8 bytes.
bool tree_order(const TreeRow& a, const TreeRow& b);

// The text as a path when it names an existing regular file (links followed) at or below
// `base`, compared component by component after lexical normalisation.
std::optional<std::filesystem::path> existing_file_under(const std::filesystem::path& base,
                                                         const std::string& path_text);

}  // namespace os

// Files and folders on the host: bounded reads, atomic replacement, a rename that never
// replaces, private temporary names and folders, removal that never follows links, and
// lexical path comparison. Paths are POSIX byte strings; messages name the path and keep the
// system's text.
#pragma once

#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

// The whole of a regular file (links followed). FIFOs, devices, sockets and folders are refused
// without blocking; a file of more than `limit` bytes fails with TooLarge, found out without
// reading more than limit + 1 bytes.
[[nodiscard]] OsResult<std::string> read_file(const std::string& path, std::size_t limit);

// ".prefix-" followed by random hexadecimal digits: a hidden name for a temporary sibling.
[[nodiscard]] std::string hidden_temp_name(std::string_view prefix);

struct TempFile {
  UniqueFd fd;
  std::string path;
};

// A new file with a hidden temporary name in `folder`, created O_EXCL|O_NOFOLLOW, mode 0600.
[[nodiscard]] OsResult<TempFile> create_hidden_temp(const std::string& folder,
                                                    std::string_view prefix);

// Replaces the file's contents so that a reader sees either the old or the new bytes: a hidden
// sibling gets the target's mode (or `new_file_mode` for a new file, umask not applied) before
// the first byte, is written, synced and renamed over the target, and the folder is synced.
// A symbolic link is written through: the file it names is replaced, the link stays. Nothing
// temporary is left behind on failure.
[[nodiscard]] OsResult<void> replace_file(const std::string& path, std::string_view bytes,
                                          mode_t new_file_mode = 0644,
                                          std::string_view temp_prefix = "tollix");

// Renames, refusing with AlreadyExists when `to` exists (also where the file system has no
// renameat2 and a link and unlink stand in).
[[nodiscard]] OsResult<void> rename_no_replace(const std::string& from, const std::string& to);

// A new folder "prefix-XXXXXX" of mode 0700 in `base`, or in TMPDIR (when absolute) or /tmp.
[[nodiscard]] OsResult<std::string> make_private_folder(std::string_view prefix,
                                                        const std::string& base = {});

// Removes a file, a link (never what it names) or a folder with everything below it. Links
// inside are removed, not followed; a file system mounted below it is refused (CrossDevice).
// A removal that fails half-way leaves what it has not reached.
[[nodiscard]] OsResult<void> remove_tree(const std::string& path);

// Lexical path work, without touching the file system: "a//b/./c/../d" is "a/b/d"; ".." at
// the root stays at the root; an empty relative path is ".".
[[nodiscard]] std::string normalize(std::string_view path);
// Components of the normalised path; an absolute path starts with "/".
[[nodiscard]] std::vector<std::string> components(std::string_view path);
[[nodiscard]] bool same_path(std::string_view a, std::string_view b);
// True when `path` is `base` or lies below it, compared component by component.
[[nodiscard]] bool is_under(std::string_view path, std::string_view base);
// Bytes other than letters, digits, "-._~" and "/" as %XX: a path inside a URL or an info file.
[[nodiscard]] std::string percent_encode(std::string_view path);
// `base` and `name` with one separator between them.
[[nodiscard]] std::string join(std::string_view base, std::string_view name);
// The folder part ("." for a bare name, "/" for the root) and the last component.
[[nodiscard]] std::string parent_of(std::string_view path);
[[nodiscard]] std::string name_of(std::string_view path);

}  // namespace platform::files

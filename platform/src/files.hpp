// Files and folders on the host: bounded reads, atomic replacement, a rename that never
// replaces, private temporary names and folders, removal that never follows links, and
// lexical path comparison. Paths are POSIX byte strings; messages name the path and keep the
// system's text.
#pragma once

#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

enum class Links : bool { NoFollow, Follow };

// A regular file opened for reading, decided on what was opened: the open does not wait (a FIFO
// without a writer, a device), fstat of the descriptor must call it a regular file, and reads
// on it then wait as usual. With NoFollow a final symbolic link is not followed but refused.
// Refused: Unsupported "Not a regular file: {path}"; an open that fails: "cannot open {path}:
// {system text}".
[[nodiscard]] OsResult<UniqueFd> open_regular(const std::string& path, Links links);

// The whole of a regular file (links followed). FIFOs, devices, sockets and folders are refused
// without blocking; a file of more than `limit` bytes fails with TooLarge, found out without
// reading more than limit + 1 bytes.
[[nodiscard]] OsResult<std::string> read_file(const std::string& path, std::size_t limit);

// A temporary file its writer holds: `path` created new (O_CREAT|O_EXCL|O_NOFOLLOW,
// close-on-exec, `mode` under the umask) and locked exclusively (flock) for as long as the
// descriptor stays open, so the writer keeps it open until its rename is done. The kernel drops
// the lock when the writer ends, however it ends: a sweep tells a live writer's file from a
// leftover by trying the lock, which a process id in the name cannot do (ids are reused, and
// differ between pid namespaces that share a folder). The errno on failure, EEXIST when the
// name is taken (also when a sweep removed the new file before it was locked). On a file
// system without locks the file is made unlocked, and a sweep there cannot lock it either.
[[nodiscard]] std::expected<UniqueFd, int> create_held_temp(const std::string& path,
                                                            mode_t mode = 0600);

// Writes all of `bytes` to `fd`, again after a short write and after EINTR. The errno of the
// first failed write (EIO for a write that took nothing).
[[nodiscard]] std::expected<void, int> write_all(int fd, std::string_view bytes);

// Removes from `folder` the temporary files of writers that no longer run: regular files of
// this user whose names `ours` accepts and on which no lock is held (create_held_temp). One
// listing of the folder; links are never followed, only the candidates are opened, and a file
// that changes while it is looked at stays. Best effort: a folder that cannot be listed, or a
// file that cannot be locked or removed, is left as it is. Answers how many were removed.
std::size_t remove_leftover_temps(const std::string& folder,
                                  const std::function<bool(std::string_view name)>& ours);

// Whether `name` is `head`, then `fields` runs of decimal digits joined by "-", then `tail`:
// the shape of a temporary name that carries its writer's numbers ("config.json.tmp-4242").
[[nodiscard]] bool is_numbered_name(std::string_view name, std::string_view head, int fields,
                                    std::string_view tail = {});

// ".prefix-" followed by 16 random hexadecimal digits: a hidden name for a temporary sibling.
[[nodiscard]] std::string hidden_temp_name(std::string_view prefix);
// Whether `name` is one that hidden_temp_name gives for `prefix`.
[[nodiscard]] bool is_hidden_temp_name(std::string_view name, std::string_view prefix);

struct TempFile {
  UniqueFd fd;
  std::string path;
};

// A new file with a hidden temporary name in `folder`, made by create_held_temp (mode 0600).
[[nodiscard]] OsResult<TempFile> create_hidden_temp(const std::string& folder,
                                                    std::string_view prefix);

// A new staging file in `folder` named `prefix`, 6 random lower-case letters and digits, then
// `extension` (".vessmer-disk-k3x9q2.d81"): opened for reading and writing, created only when
// the name is free (O_CREAT|O_EXCL|O_NOFOLLOW, close-on-exec; a taken name draws another),
// and given `mode` (umask not applied) before its first byte. Like create_held_temp, the file
// is locked (flock, exclusive) while its descriptor, or a duplicate of it, stays open, so that
// remove_staging_leftovers takes only what a writer that no longer runs left. The errno on
// failure.
[[nodiscard]] std::expected<TempFile, int> create_staging_file(const std::string& folder,
                                                               std::string_view prefix,
                                                               std::string_view extension,
                                                               mode_t mode);
// Removes from `folder` the staging files of `prefix` and `extension` (create_staging_file)
// that no writer holds: what a killed one left (remove_leftover_temps). Answers how many.
std::size_t remove_staging_leftovers(const std::string& folder, std::string_view prefix,
                                     std::string_view extension);

// Flushes a folder's entries to the device, so that a rename or a new name in it lasts. File
// systems that cannot sync a folder pass. The errno on failure.
[[nodiscard]] std::expected<void, int> sync_folder(const std::string& folder);

// Flushes every file written on the file system that holds the folder in one call (syncfs), so
// that a step taken after it never rests on bytes a power cut could lose. The errno on failure.
[[nodiscard]] std::expected<void, int> sync_file_system(const std::string& folder);

// Replaces the file's contents so that a reader sees either the old or the new bytes: a hidden
// sibling gets the target's mode (or `new_file_mode` for a new file, umask not applied) before
// the first byte, is written, synced and renamed over the target, and the folder is synced.
// A symbolic link is written through: the file it names is replaced, the link stays. Nothing
// temporary is left behind on failure, and the leftovers of writers with the same prefix that
// were killed mid-write are removed from the folder first (remove_leftover_temps).
[[nodiscard]] OsResult<void> replace_file(const std::string& path, std::string_view bytes,
                                          mode_t new_file_mode = 0644,
                                          std::string_view temp_prefix = "tollix");
// Removes beside `path` (links not followed) what replace_file calls with this prefix left
// when their writer was killed before the rename; `path` itself always stays.
void remove_replace_leftovers(const std::string& path, std::string_view temp_prefix);

// Replaces a settings file whole through the sibling "{name}.tmp-{pid}": the target is the
// path with its links resolved (a link stays a link, its file is replaced), or the path as
// given when that cannot be resolved; the folder ("." for a bare name) and its parents are
// made first; a path without a file name fails with "config path has no file name". Whatever
// was planted at the temporary name is unlinked first and never written through (a folder
// there fails the write); the new file is made O_EXCL|O_NOFOLLOW and held locked
// (create_held_temp), given the target's mode (0600 for a new file) before its first byte,
// written, synced and renamed over the target, and the folder is synced. On failure the
// temporary file is removed and the target keeps its bytes. Leftovers of killed writers are
// swept first. The message is the system's text alone: callers name the file.
[[nodiscard]] OsResult<void> replace_settings_file(const std::string& path, std::string_view bytes);
// Removes beside the settings file (links resolved) what writers killed before their rename
// left at "{name}.tmp-{pid}".
void remove_settings_leftovers(const std::string& path);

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

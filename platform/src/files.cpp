/*
 * Reads, replaces, renames and removes files through Linux system calls, and takes paths apart as
 * text. Both replace functions write the new bytes to a temporary file beside the target, sync it
 * and rename it over the target, so the name leads to the old content or the new, not to a
 * half-written file. A temporary file is locked with flock for as long as its descriptor is open;
 * the sweeps remove only files with a matching name whose lock they can take, which tells a
 * leftover from a file in use. Functions answer an OsResult with a message, or a bare errno for
 * the caller to word.
 */
#include "platform/src/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::files {
namespace {

// An inode number is unique only within its device, so both are compared. It ties a name to a
// descriptor, or to an earlier look at the same name.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file of this user under `name` in the folder, opened without following a link and
// locked, or nothing when it is not that or someone holds it.
UniqueFd lock_unheld(int folder_fd, const char* name, struct stat& seen) {
  // On success `seen` describes the locked file, so remove_leftover_temps can check that the name
  // still leads to it before the unlink.
  if (::fstatat(folder_fd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (!S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid()) return {};
  // Reading is enough for a lock here; NFS maps an exclusive flock to a write lock, which wants
  // a descriptor opened for writing (EBADF otherwise).
  for (int access : {O_RDONLY, O_WRONLY}) {
    // The name may have changed hands since the look: O_NOFOLLOW refuses a link put there, and
    // O_NONBLOCK keeps the open from hanging on a FIFO.
    UniqueFd fd(::openat(folder_fd, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) continue;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !same_file(opened, seen)) return {};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
    // Only EBADF is worth the second access mode. A lock held elsewhere gives EWOULDBLOCK and ends
    // the attempt.
    if (errno != EBADF) return {};
  }
  return {};
}

OsResult<void> write_all(int fd, std::string_view bytes, const std::string& path) {
  // The qualifier reaches the two-argument write_all of the enclosing namespace; the bare name
  // would find only this function. `path` serves the message alone, so a caller can name the final
  // target while it writes to a temporary file.
  if (auto written = files::write_all(fd, bytes); !written)
    return os_fail(written.error(), "cannot write " + path);
  return {};
}

OsResult<void> sync_folder_or_fail(const std::string& folder) {
  if (auto synced = sync_folder(folder); !synced) {
    return os_fail(synced.error(), "cannot sync " + folder);
  }
  return {};
}

// The path a chain of symbolic links ends at (which need not exist yet).
OsResult<std::string> final_target(const std::string& path) {
  std::string current = path;
  // Links may form a loop, so the walk gives up with ELOOP after 40 of them.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      // A missing end is a valid answer, since replace_file can create it: with /a/l linking to
      // "new" and no such file, the result is /a/new.
      if (errno == ENOENT) return current;
      return os_fail(errno, "cannot read " + current);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    // For a link st_size is the length of its text, but some file systems report 0, hence the
    // fallback of 255.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return os_fail(errno, "cannot read the link " + current);
    // readlink writes no terminating zero and answers the length, so the unused rest of the buffer
    // is cut off here.
    target.resize(static_cast<std::size_t>(n));
    // Relative link text counts from the folder that holds the link, not from the working folder:
    // /etc/app.conf linking to ../srv/x becomes /etc/../srv/x.
    current = target.starts_with('/') ? target : join(parent_of(current), target);
  }
  return os_fail(ELOOP, "cannot follow " + path);
}

// Opened for reading without waiting: O_NONBLOCK keeps the open of a FIFO from waiting for a
// writer (and of a device for its carrier). What was opened is in `opened`; the errno on failure.
std::expected<UniqueFd, int> open_without_waiting(const std::string& path, int flags,
                                                  struct stat& opened) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags));
  if (!fd || ::fstat(fd.get(), &opened) != 0) return std::unexpected(errno);
  return fd;
}

// Reads on the descriptor wait again, as they do for a regular file anyway. F_SETFL sets only
// the append, async, direct, no-atime and non-blocking flags, and open_without_waiting set none
// of them but the last: setting them all clear is one call, with no F_GETFL before it.
OsResult<void> make_blocking(int fd, const std::string& path) {
  if (::fcntl(fd, F_SETFL, 0) != 0) return os_fail(errno, "cannot read " + path);
  return {};
}

// Empties the folder behind `folder_fd`, depth first, and leaves the folder itself to the caller.
// Entries are reached through the descriptor, while `path` only words the messages. `device` goes
// down unchanged, so a mount is noticed at any depth. The first error stops the work, and what was
// removed by then stays removed.
OsResult<void> remove_below(int folder_fd, dev_t device, const std::string& path) {
  // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
  // `folder_fd` stays open for the calls below.
  int listing_fd = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) return os_fail(errno, "cannot list " + path);
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    // Saved first, because close may overwrite errno.
    int error = errno;
    ::close(listing_fd);
    return os_fail(error, "cannot list " + path);
  }
  // Names first, removal after: a folder changed while it is read may repeat or skip names.
  std::vector<std::string> names;
  // readdir answers null both at the end and on an error; only errno tells them apart, so it must
  // be zero before the loop.
  errno = 0;
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) return os_fail(read_error, "cannot list " + path);

  for (const std::string& name : names) {
    std::string child = join(path, name);
    struct stat st {};
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Someone else removed the entry since the listing, which is the state wanted anyway.
      if (errno == ENOENT) continue;
      return os_fail(errno, "cannot remove " + child);
    }
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev != device) {
        return fail(OsErrorKind::CrossDevice,
                    "cannot remove " + child + ": another file system is mounted there");
      }
      UniqueFd sub(
          ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub) return os_fail(errno, "cannot remove " + child);
      struct stat opened {};
      if (::fstat(sub.get(), &opened) != 0) return os_fail(errno, "cannot remove " + child);
      // Replaced between the look and the open: do not descend into something else.
      if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        return fail(OsErrorKind::Busy, "cannot remove " + child + ": it changed while removed");
      }
      // The child has to be emptied first, since unlinkat with AT_REMOVEDIR refuses a folder that
      // still has entries.
      if (auto below = remove_below(sub.get(), device, child); !below) return below;
      if (::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) != 0) {
        return os_fail(errno, "cannot remove " + child);
      }
    } else if (::unlinkat(folder_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      return os_fail(errno, "cannot remove " + child);
    }
  }
  return {};
}

}  // namespace

// One write may take fewer bytes than offered, so the view is trimmed and the rest offered again:
// of 10 bytes with 4 taken, 6 remain. An empty view succeeds without a call. On failure some of
// the bytes may already be written.
std::expected<void, int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // A write that takes nothing of a non-empty buffer would be asked again for ever.
    if (n == 0) return std::unexpected(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

OsResult<UniqueFd> open_regular(const std::string& path, Links links) {
  struct stat st {};
  auto fd = open_without_waiting(path, links == Links::Follow ? 0 : O_NOFOLLOW, st);
  if (!fd) {
    // O_NOFOLLOW refuses a final link with ELOOP, as it does a loop of links on the way.
    struct stat named {};
    // ELOOP alone does not say which case it was, so lstat looks at the name itself. A refused
    // final link goes on to the "Not a regular file" answer below, while every other failure keeps
    // its own errno.
    const bool link = links == Links::NoFollow && fd.error() == ELOOP &&
                      ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
    if (!link) return os_fail(fd.error(), "cannot open " + path);
  }
  if (!fd || !S_ISREG(st.st_mode)) {
    return fail(OsErrorKind::Unsupported, "Not a regular file: " + path);
  }
  // Waiting is switched back on only once the file is known to be regular, so a FIFO is turned
  // away above without a read.
  if (auto blocking = make_blocking(fd->get(), path); !blocking) {
    return std::unexpected(std::move(blocking.error()));
  }
  return std::move(*fd);
}

OsResult<std::string> read_file(const std::string& path, std::size_t limit) {
  struct stat st {};
  auto opened = open_without_waiting(path, 0, st);
  if (!opened) return os_fail(opened.error(), "cannot open " + path);
  const UniqueFd fd = std::move(*opened);
  if (S_ISDIR(st.st_mode))
    return fail(OsErrorKind::IsAFolder, "cannot read " + path + ": it is a folder");
  if (!S_ISREG(st.st_mode)) {
    return fail(OsErrorKind::InvalidInput, "cannot read " + path + ": not a regular file");
  }
  std::string too_large = path + " is larger than " + std::to_string(limit) + " bytes";
  // Refuses early by the reported size, before anything is read. The check after the loop covers a
  // file that grew meanwhile or whose size was reported too small.
  if (static_cast<std::size_t>(st.st_size) > limit) return fail(OsErrorKind::TooLarge, too_large);
  if (auto blocking = make_blocking(fd.get(), path); !blocking) {
    return std::unexpected(std::move(blocking.error()));
  }
  std::string bytes;
  // The size can change under us (and /proc files say 0): read at most one byte too many.
  const std::size_t cap = limit == SIZE_MAX ? limit : limit + 1;
  // The extra byte leaves room for the read that finds the end. A 10-byte file under a larger
  // limit gets 11 bytes: the first read can bring 10 and the next answers 0, with no growth in
  // between.
  bytes.resize(std::min(cap, static_cast<std::size_t>(st.st_size) + 1));
  std::size_t have = 0;
  while (have < cap) {
    // A file that reports size 0 starts with one byte of room, then gets 4096, then twice what was
    // read each time, never more than `cap`.
    if (have == bytes.size()) bytes.resize(std::min(cap, std::max<std::size_t>(4096, have * 2)));
    ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno, "cannot read " + path);
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  // With a limit of 100, `cap` is 101, so reading the 101st byte proves the file too large without
  // reading the rest.
  if (have > limit) return fail(OsErrorKind::TooLarge, too_large);
  bytes.resize(have);
  return bytes;
}

// EEXIST means either that the name is taken or that a sweep got to the new file first. Callers
// treat both alike: create_hidden_temp picks another name, and replace_settings_file clears its
// name and tries again. The umask may narrow `mode`, so callers that need exact bits set them with
// fchmod.
std::expected<UniqueFd, int> create_held_temp(const std::string& path, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return std::unexpected(errno);
  int locked = 0;
  do {
    locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Held already: a sweep found the new file unlocked and removes it.
    if (errno == EWOULDBLOCK) return std::unexpected(EEXIST);
    return fd;  // no locks on this file system
  }
  // A sweep that locked and removed the file before us leaves this descriptor on a file
  // without a name.
  struct stat mine {};
  struct stat named {};
  if (::fstat(fd.get(), &mine) != 0) return std::unexpected(errno);
  if (::lstat(path.c_str(), &named) != 0 || !same_file(mine, named)) {
    return std::unexpected(EEXIST);
  }
  return fd;
}

// Works as far as it can: a file that cannot be locked or removed is passed over without an error,
// and the answer counts only those removed. `ours` sees bare names and is the only filter on them,
// so it must refuse everything that is not a temporary file of the caller.
std::size_t remove_leftover_temps(const std::string& folder,
                                  const std::function<bool(std::string_view name)>& ours) {
  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd) return 0;
  std::vector<std::string> candidates;
  {
    const int listing_fd = ::fcntl(folder_fd.get(), F_DUPFD_CLOEXEC, 0);
    if (listing_fd < 0) return 0;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
      ::close(listing_fd);
      return 0;
    }
    while (dirent* entry = ::readdir(listing)) {
      if (ours(entry->d_name)) candidates.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }
  std::size_t removed = 0;
  for (const std::string& name : candidates) {
    struct stat seen {};
    // `held` lives to the end of this round, so the lock covers the unlink. A process that has
    // just created the file then finds it either locked or without its name, and create_held_temp
    // checks for both.
    UniqueFd held = lock_unheld(folder_fd.get(), name.c_str(), seen);
    if (!held) continue;
    // Only the file that was locked goes, never one put under its name since.
    struct stat now {};
    if (::fstatat(folder_fd.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(now, seen)) {
      continue;
    }
    if (::unlinkat(folder_fd.get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

// Matches `head`, then `fields` runs of digits joined by '-', then `tail`. With head "a-", two
// fields and tail ".t", "a-12-3.t" fits, while "a-12.t" and "a-12-.t" do not.
bool is_numbered_name(std::string_view name, std::string_view head, int fields,
                      std::string_view tail) {
  if (fields < 1 || !name.starts_with(head) || !name.ends_with(tail)) return false;
  // Head and tail may overlap in a short name: "abc" starts with "ab" and ends with "bc", yet 3 -
  // 2 - 2 would wrap around in the unsigned length below.
  if (name.size() < head.size() + tail.size()) return false;
  std::string_view numbers = name.substr(head.size(), name.size() - head.size() - tail.size());
  for (int field = 0; field < fields; ++field) {
    if (field > 0) {
      if (!numbers.starts_with('-')) return false;
      numbers.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < numbers.size() && numbers[digits] >= '0' && numbers[digits] <= '9') ++digits;
    if (digits == 0) return false;
    numbers.remove_prefix(digits);
  }
  // Text left after the last field refuses the name: with one field, "12-3" leaves "-3".
  return numbers.empty();
}

// Builds a dot, the prefix, a dash and 16 lowercase hexadecimal digits, two for each random byte
// (0x0a gives "0a"). is_hidden_temp_name tests for exactly this form, so a change to one needs the
// same change in the other, or leftovers are no longer found.
std::string hidden_temp_name(std::string_view prefix) {
  unsigned char random[8];
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    // Uniqueness is still guarded by O_EXCL; this only makes a clash likelier.
    auto seed = static_cast<unsigned long long>(::getpid()) ^
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&prefix));
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(seed >>= 3);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string name = ".";
  name.append(prefix).append("-");
  for (unsigned char byte : random) {
    name += digits[byte >> 4];
    name += digits[byte & 15];
  }
  return name;
}

// Creates a locked file named prefix, six random characters, extension, and hands back its open
// descriptor and path. A taken name or a sweep that came first costs one of 32 attempts; other
// failures to create the file end the call at once.
std::expected<TempFile, int> create_staging_file(const std::string& folder, std::string_view prefix,
                                                 std::string_view extension, mode_t mode) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 32; ++attempt) {
    unsigned char random[6];
    std::size_t have = 0;
    while (have < sizeof random) {
      const ssize_t n = ::getrandom(random + have, sizeof random - have, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    // Without the system's source a clash is only likelier, and O_EXCL catches it.
    for (std::size_t i = have; i < sizeof random; ++i) {
      random[i] = static_cast<unsigned char>((::getpid() >> i) + attempt * 7);
    }
    std::string name(prefix);
    // The alphabet has 36 characters, so byte 0 gives 'a', 26 gives '0', 35 gives '9' and 36
    // starts again at 'a'.
    for (const unsigned char byte : random) name += kAlphabet[byte % 36];
    name.append(extension);
    std::string path = join(folder, name);
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return std::unexpected(errno);
    }
    int locked = 0;
    do {
      locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    // A lock taken leads to the check of the name, and one held by a sweep leads to a new name.
    // Any other lock error, as on a file system without locks, lets the file be used unlocked.
    if (locked == 0) {
      // A sweep that locked and removed the new file first leaves it without its name.
      struct stat mine {};
      struct stat named {};
      if (::fstat(fd.get(), &mine) != 0 || ::lstat(path.c_str(), &named) != 0 ||
          !same_file(mine, named)) {
        continue;
      }
    } else if (errno == EWOULDBLOCK) {
      continue;  // a sweep holds it and removes it
    }
    // The final mode before the first byte, so no reader ever sees the file wider or narrower.
    if (::fchmod(fd.get(), mode) != 0) {
      // The unlink may change errno, so the cause is kept first.
      const int error = errno;
      ::unlink(path.c_str());
      return std::unexpected(error);
    }
    return TempFile{std::move(fd), std::move(path)};
  }
  return std::unexpected(EEXIST);
}

std::size_t remove_staging_leftovers(const std::string& folder, std::string_view prefix,
                                     std::string_view extension) {
  return remove_leftover_temps(folder, [&](std::string_view name) {
    // The 6 is the number of random characters create_staging_file puts in. With prefix "x-" and
    // extension ".c", "x-ab12cd.c" fits at 2 + 6 + 2 = 10 characters. The exact length also keeps
    // prefix and extension from overlapping.
    if (name.size() != prefix.size() + 6 + extension.size() || !name.starts_with(prefix) ||
        !name.ends_with(extension))
      return false;
    for (const char c : name.substr(prefix.size(), 6))
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
  });
}

// syncfs writes out the whole file system that holds the folder, not just the folder, so one call
// can stand for many single syncs.
std::expected<void, int> sync_file_system(const std::string& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd || ::syncfs(fd.get()) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, int> sync_folder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  // Syncing a folder makes its entries durable, such as a name just renamed into it. EINVAL, where
  // a folder cannot be synced, and EROFS, on a read-only file system, count as success.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return std::unexpected(errno);
  return {};
}

bool is_hidden_temp_name(std::string_view name, std::string_view prefix) {
  constexpr std::size_t kDigits = 16;
  // The 2 stands for the dot and the dash: prefix "app" needs 3 + 2 + 16 = 21 characters. The
  // exact length also keeps name[prefix.size()] below in range.
  if (name.size() != prefix.size() + 2 + kDigits || !name.starts_with('.')) return false;
  name.remove_prefix(1);
  if (!name.starts_with(prefix) || name[prefix.size()] != '-') return false;
  for (char c : name.substr(prefix.size() + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

OsResult<TempFile> create_hidden_temp(const std::string& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string path = join(folder, hidden_temp_name(prefix));
    auto fd = create_held_temp(path);
    if (fd) return TempFile{std::move(*fd), std::move(path)};
    // Only a clash is worth a fresh name; an error such as a missing folder would come back on
    // each attempt.
    if (fd.error() != EEXIST) {
      return os_fail(fd.error(), "cannot create a temporary file in " + folder);
    }
  }
  return fail(OsErrorKind::AlreadyExists, "cannot create a temporary file in " + folder);
}

void remove_replace_leftovers(const std::string& path, std::string_view temp_prefix) {
  const std::string target_name = name_of(path);
  remove_leftover_temps(parent_of(path), [&](std::string_view name) {
    // The target is spared even when its own name has the form of a temporary one.
    return name != target_name && is_hidden_temp_name(name, temp_prefix);
  });
}

// `new_file_mode` counts only when the target does not exist yet; an existing file passes its
// permission bits on to the new one. Links are followed first, so the rename replaces the file
// they lead to and the links stay.
OsResult<void> replace_file(const std::string& path, std::string_view bytes, mode_t new_file_mode,
                            std::string_view temp_prefix) {
  auto target = final_target(path);
  if (!target) return std::unexpected(target.error());
  mode_t mode = new_file_mode & 07777;
  struct stat st {};
  if (::stat(target->c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      return fail(OsErrorKind::InvalidInput, "cannot write " + *target + ": not a regular file");
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return os_fail(errno, "cannot write " + *target);
  }
  const std::string folder = parent_of(*target);
  remove_replace_leftovers(*target, temp_prefix);
  auto temp = create_hidden_temp(folder, temp_prefix);
  if (!temp) return std::unexpected(temp.error());
  // The steps sit in one lambda so that a failure in any of them reaches the single place below
  // that removes the temporary file.
  auto written = [&]() -> OsResult<void> {
    if (::fchmod(temp->fd.get(), mode) != 0) return os_fail(errno, "cannot write " + *target);
    if (auto ok = write_all(temp->fd.get(), bytes, *target); !ok) return ok;
    // Synced before the rename; otherwise a crash could leave the target's name on a file whose
    // bytes had not reached the disk.
    if (::fsync(temp->fd.get()) != 0) return os_fail(errno, "cannot write " + *target);
    // Renamed while still open and locked, so that no sweep takes it for a leftover.
    if (::rename(temp->path.c_str(), target->c_str()) != 0) {
      return os_fail(errno, "cannot replace " + *target);
    }
    return {};
  }();
  if (!written) {
    ::unlink(temp->path.c_str());
    return written;
  }
  // The bytes reached the device with the sync; the descriptor only held the lock.
  temp->fd.reset();
  // An error from here comes after the rename, so the new content already stands under the
  // target's name.
  return sync_folder_or_fail(folder);
}

namespace {

// The file a link names is the one replaced, so its folder is where the new bytes go.
std::filesystem::path settings_target(const std::string& path) {
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  // canonical fails for a file that does not exist yet, and then the path is used as it was given.
  return ec ? std::filesystem::path(path) : target;
}

std::filesystem::path settings_folder(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  // A bare "app.conf" has an empty parent, which no call can open or create, so the working folder
  // is named instead.
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string settings_temp_head(const std::filesystem::path& target) {
  // For app.conf this gives "app.conf.tmp-". replace_settings_file adds its process id, and the
  // sweep accepts the head followed by digits alone.
  return target.filename().string() + ".tmp-";
}

void sweep_settings_temps(const std::filesystem::path& folder,
                          const std::filesystem::path& target) {
  const std::string head = settings_temp_head(target);
  remove_leftover_temps(folder.string(),
                        [&](std::string_view name) { return is_numbered_name(name, head, 1); });
}

OsError system_error(int error) {
  return OsError{os_error_kind(error), system_text(error)};
}

}  // namespace

// Differs from replace_file in that it creates missing folders, names the temporary file after the
// process id, answers with the system's error text without a path, and ignores a failed sync of
// the folder.
OsResult<void> replace_settings_file(const std::string& path, std::string_view bytes) {
  const std::filesystem::path target = settings_target(path);
  const std::filesystem::path folder = settings_folder(target);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(system_error(ec.value()));
  if (target.filename().empty())
    return fail(OsErrorKind::InvalidInput, "config path has no file name");
  const std::filesystem::path temporary =
      folder / (settings_temp_head(target) + std::to_string(::getpid()));

  // A new file is for its owner alone, while an existing one keeps its permission bits.
  mode_t mode = 0600;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;
  sweep_settings_temps(folder, target);
  // Held until the rename is done, so that no other process's sweep takes it for a leftover.
  std::expected<UniqueFd, int> held = std::unexpected(EEXIST);
  // A sweep may take the new file between its creation and its lock: the name is made again.
  for (int attempt = 0; attempt < 3 && !held && held.error() == EEXIST; ++attempt) {
    // A file left by an earlier process with the same id may hold this name, and the exclusive
    // create would refuse it.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
      return std::unexpected(system_error(errno));
    held = create_held_temp(temporary, mode);
  }
  if (!held) return std::unexpected(system_error(held.error()));
  const int fd = held->get();
  // The callers' errno arrives by value, so the unlink cannot overwrite the cause.
  const auto failed = [&](int error) -> OsResult<void> {
    ::unlink(temporary.c_str());
    return std::unexpected(system_error(error));
  };
  if (::fchmod(fd, mode) != 0) return failed(errno);
  if (auto written = write_all(fd, bytes); !written) return failed(written.error());
  if (::fsync(fd) != 0) return failed(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return failed(errno);
  // The bytes reached the device with the sync; the descriptor only held the lock.
  held->reset();
  // The rename itself reaches the disk with the folder.
  static_cast<void>(sync_folder(folder.string()));
  return {};
}

void remove_settings_leftovers(const std::string& path) {
  const std::filesystem::path target = settings_target(path);
  // A path ending in '/' may have no file name; the head would then be a bare ".tmp-" that belongs
  // to no target.
  if (!target.filename().empty()) sweep_settings_temps(settings_folder(target), target);
}

OsResult<void> rename_no_replace(const std::string& from, const std::string& to) {
  const std::string context = "cannot rename " + from + " to " + to;
  // The kernel checks for the new name and renames in one step, so nobody can create the name in
  // between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int error = errno;
  if (error == EEXIST) return fail(OsErrorKind::AlreadyExists, context + ": it already exists");
  // EINVAL or ENOSYS can mean the flag is not supported and leads to the fallback; other errors
  // are final.
  if (error != EINVAL && error != ENOSYS) return os_fail(error, context);
  // File systems without the flag: a new link cannot replace anything either.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return os_fail(errno, context);
  // Folders cannot be hard linked, so the first error is the answer for them.
  if (S_ISDIR(st.st_mode)) return os_fail(error, context);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return fail(OsErrorKind::AlreadyExists, context + ": it already exists");
    return os_fail(errno, context);
  }
  // Until this succeeds both names lead to the same file. If the old one cannot be removed, the
  // new one is taken back, so that a failure does not leave two.
  if (::unlink(from.c_str()) != 0) {
    int unlink_error = errno;
    ::unlink(to.c_str());
    return os_fail(unlink_error, context);
  }
  return {};
}

OsResult<std::string> make_private_folder(std::string_view prefix, const std::string& base) {
  std::string folder = base;
  if (folder.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    // TMPDIR counts only when absolute; a relative one would depend on the working folder.
    folder = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  }
  std::string pattern = join(folder, std::string(prefix) + "-XXXXXX");
  // mkdtemp replaces the six X in place and creates the folder with mode 0700, so `pattern` holds
  // the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return os_fail(errno, "cannot create a private folder in " + folder);
  }
  return pattern;
}

OsResult<void> remove_tree(const std::string& path) {
  struct stat st {};
  // lstat does not follow a final link, so a link is removed itself and what it leads to stays. A
  // missing path is an error here, unlike an entry that vanishes inside remove_below.
  if (::lstat(path.c_str(), &st) != 0) return os_fail(errno, "cannot remove " + path);
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0) return os_fail(errno, "cannot remove " + path);
    return {};
  }
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return os_fail(errno, "cannot remove " + path);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return os_fail(errno, "cannot remove " + path);
  if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    return fail(OsErrorKind::Busy, "cannot remove " + path + ": it changed while removed");
  }
  // The top folder's device is the measure for everything below it.
  if (auto below = remove_below(fd.get(), opened.st_dev, path); !below) return below;
  fd.reset();
  if (::rmdir(path.c_str()) != 0) return os_fail(errno, "cannot remove " + path);
  return {};
}

// Encodes byte by byte and keeps '/', so the path keeps its structure: "/a b" becomes "/a%20b",
// and a '%' becomes "%25".
std::string percent_encode(std::string_view path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string encoded;
  // Unsigned, because a negative char would give a negative index into `digits`.
  for (unsigned char c : path) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += digits[c >> 4];
      encoded += digits[c & 15];
    }
  }
  return encoded;
}

// Works on the text alone, without asking the disk about links. "/a//b/./../c" gives "/", "a",
// "c", and "a/../../b" gives "..", "b".
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  const bool absolute = path.starts_with('/');
  if (absolute) parts.emplace_back("/");
  // Keeps ".." from removing the "/" entry of an absolute path.
  const std::size_t floor = parts.size();
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.size() > floor && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;  // the root's parent is the root
    }
    parts.emplace_back(part);
  }
  return parts;
}

std::string normalize(std::string_view path) {
  std::vector<std::string> parts = components(path);
  // An empty path, or one that cancels out such as "a/..", has no parts left.
  if (parts.empty()) return ".";
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The root entry is a slash already, so none is added after it: "/", "a", "b" gives "/a/b".
    if (i > 0 && !(i == 1 && parts[0] == "/")) text += '/';
    text += parts[i];
  }
  return text;
}

bool same_path(std::string_view a, std::string_view b) {
  // Spelling does not matter, so "a//b/" equals "a/b"; "a" and "/a" differ, since only the second
  // has a root entry.
  return components(a) == components(b);
}

// Compares whole parts, so "/ab" is not under "/a", as a plain prefix test would say. A path
// counts as under itself.
bool is_under(std::string_view path, std::string_view base) {
  std::vector<std::string> inner = components(path), outer = components(base);
  if (outer.size() > inner.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (inner[i] != outer[i]) return false;
  }
  return true;
}

std::string join(std::string_view base, std::string_view name) {
  // A slash put after an empty base would turn a relative name into an absolute one.
  if (base.empty()) return std::string(name);
  std::string path;
  path.reserve(base.size() + 1 + name.size());
  path.append(base);
  if (path.back() != '/') path += '/';
  path.append(name);
  return path;
}

// "/a/b/" and "/a//b" both give "/a", "/a" gives "/" and "a" gives ".". A ".." is treated as an
// ordinary name.
std::string parent_of(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.ends_with('/')) parent.remove_suffix(1);
  return std::string(parent);
}

// Trailing slashes are ignored, so "/a/b/" gives "b"; the root has no name and gives an empty
// string.
std::string name_of(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  if (path == "/") return {};
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace platform::files

/*
 * Puts one entry in the place of another and clears away what interrupted jobs left. Both moves
 * choose among three ways: a plain rename between non-folders, an exchange when a folder is
 * involved, and a removal or step aside followed by a rename where exchange is not supported.
 * Folder syncs come last and their failure is ignored. ReplacingLock takes the folder's lock
 * shared and remove_leftovers takes it exclusively, so replacing and clearing keep apart, provided
 * a job takes its lock before it makes its first staged name.
 */
#include "vessmer-file-manager/src/local/replacing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/src/files.hpp"

namespace local {
namespace {

// A link to a folder is not a folder here, so the plain rename replaces the link and leaves what
// it points to.
bool is_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Both names must exist. Failure is -1 with errno set, which the callers test at once to choose
// the fallback.
int exchange(const std::string& a, const std::string& b) {
  return static_cast<int>(
      ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
}

platform::UniqueFd open_folder(const std::string& folder) {
  return platform::UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int lock(int fd, int operation) {
  int done = 0;
  do {
    done = ::flock(fd, operation);
  } while (done != 0 && errno == EINTR);
  return done;
}

}  // namespace

provider::ProviderResult<void> replace_with(const std::string& staged, const std::string& target) {
  const std::string folder = platform::files::parent_of(target);
  if (!is_folder(staged) && !is_folder(target)) {
    if (::rename(staged.c_str(), target.c_str()) != 0) {
      return std::unexpected(provider::error_from_io(
          platform::os_fail(errno, "cannot replace " + provider::display_text(target)).error()));
    }
  } else if (exchange(staged, target) == 0) {
    // The new entry is in place. An old one that does not go now stays under the staged name
    // for the next job into the folder to remove.
    (void)platform::files::remove_tree(staged);
  } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    // Only errors that mean the exchange is unsupported lead here; after any other error the old
    // entry must stay.
    if (auto removed = platform::files::remove_tree(target); !removed)
      return std::unexpected(provider::error_from_io(removed.error()));
    if (auto moved = platform::files::rename_no_replace(staged, target); !moved)
      return std::unexpected(provider::error_from_io(moved.error()));
  } else {
    return std::unexpected(provider::error_from_io(
        platform::os_fail(errno, "cannot replace " + provider::display_text(target)).error()));
  }
  (void)platform::files::sync_folder(folder);
  return {};
}

provider::ProviderResult<void> move_over(const std::string& source, const std::string& target,
                                         const std::string& aside) {
  const auto failed = [&](int error) {
    return std::unexpected(provider::error_from_io(
        platform::os_fail(error, "cannot replace " + provider::display_text(target)).error()));
  };
  // Across two file systems rename and exchange both fail with EXDEV, which is not a fallback
  // error, so neither entry has moved.
  if (!is_folder(source) && !is_folder(target)) {
    if (::rename(source.c_str(), target.c_str()) != 0) return failed(errno);
  } else if (exchange(source, target) == 0) {
    (void)platform::files::remove_tree(source);
  } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    // Without an exchange the old entry steps aside first: killed then, the source is still
    // where it was and only the replaced entry lies under the staged name.
    if (auto put = platform::files::rename_no_replace(target, aside); !put)
      return std::unexpected(provider::error_from_io(put.error()));
    // If the source cannot move, the old entry is renamed back to its own name; the error returned
    // is that of the source's move.
    if (auto moved = platform::files::rename_no_replace(source, target); !moved) {
      (void)platform::files::rename_no_replace(aside, target);
      return std::unexpected(provider::error_from_io(moved.error()));
    }
    (void)platform::files::remove_tree(aside);
  } else {
    return failed(errno);
  }
  (void)platform::files::sync_folder(platform::files::parent_of(target));
  (void)platform::files::sync_folder(platform::files::parent_of(source));
  return {};
}

ReplacingLock::ReplacingLock(const std::string& folder) : folder_(open_folder(folder)) {
  if (folder_ && lock(folder_.get(), LOCK_SH) != 0) folder_.reset();
}

std::size_t remove_leftovers(const std::string& folder, std::string_view prefix) {
  platform::UniqueFd held = open_folder(folder);
  // flock belongs to the open file description, so a ReplacingLock on this folder in the same
  // process blocks this one too, and the answer is 0 without waiting.
  if (!held || lock(held.get(), LOCK_EX | LOCK_NB) != 0) return 0;
  std::vector<std::string> names;
  {
    // The listing gets a duplicate because closedir closes its descriptor; `held` keeps the lock
    // until the removals are done.
    const int listing_fd = ::fcntl(held.get(), F_DUPFD_CLOEXEC, 0);
    if (listing_fd < 0) return 0;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
      ::close(listing_fd);
      return 0;
    }
    while (const dirent* found = ::readdir(listing)) {
      const std::string_view name = found->d_name;
      if (name.size() > prefix.size() && name.starts_with(prefix)) names.emplace_back(name);
    }
    ::closedir(listing);
  }
  std::size_t removed = 0;
  // The names were collected first, so removing entries does not change the folder while it is
  // being read.
  for (const std::string& name : names)
    if (platform::files::remove_tree(platform::files::join(folder, name))) ++removed;
  return removed;
}

}  // namespace local

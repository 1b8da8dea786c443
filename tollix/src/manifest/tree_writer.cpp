/*
 * Creates folders, files and links below one open root descriptor. Each member operation first
 * asks `parent` for the descriptor of the containing folder, then acts on the last name alone,
 * relative to that descriptor. The most recent containing folder stays open as a cache shared by
 * all operations, so a writer must not be used from two threads at once without a lock.
 */
#include "tollix/src/manifest/tree_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/src/os_error.hpp"

namespace tool_install {

namespace {

std::unexpected<std::string> system_failure(std::string_view path, int error) {
  return std::unexpected(std::string(path) + ": " + platform::system_text(error));
}

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::expected<TreeWriter, std::string> TreeWriter::open(const std::string& root) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_failure(root, errno);
  return TreeWriter(platform::UniqueFd(fd));
}

// The descriptor returned is borrowed from `root_` or `cached_`; a later call for another folder
// may close it, so callers must use or duplicate it first. For "a/b/c.txt" the folder is "a/b"
// (size 3): `start` goes 0, 2, 4, opening "a" and then "b" before the loop ends.
std::expected<int, std::string> TreeWriter::parent(std::string_view path, bool make) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return root_.get();
  const std::string_view folder = path.substr(0, slash);
  if (cached_ && folder == cached_path_) return cached_.get();
  platform::UniqueFd current;
  int at = root_.get();
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    const std::string part(folder.substr(start, end - start));
    // EEXIST is no proof of a folder, since a file or link may hold the name; the openat below
    // decides that.
    if (make && ::mkdirat(at, part.c_str(), 0755) != 0 && errno != EEXIST) {
      return system_failure(folder.substr(0, end), errno);
    }
    const int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return system_failure(folder.substr(0, end), errno);
    // Closes the previous level's descriptor, which is no longer needed once the next one is open.
    current = platform::UniqueFd(next);
    at = next;
    start = end + 1;
  }
  // Set only after the whole walk succeeded, so a failed walk leaves the earlier path and
  // descriptor still matching.
  cached_path_ = folder;
  cached_ = std::move(current);
  return cached_.get();
}

std::expected<void, std::string> TreeWriter::folder(std::string_view path, mode_t mode) {
  auto at = parent(path, true);
  if (!at) return std::unexpected(std::move(at.error()));
  const std::string name(last_component(path));
  // The owner keeps the right to write into it, or its own members could not be unpacked.
  if (::mkdirat(*at, name.c_str(), (mode & 0777) | 0700) == 0) return {};
  // Saved because fstatat may overwrite errno, and the failure reported is mkdirat's. An existing
  // real folder counts as success and keeps its mode.
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::fstatat(*at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    return {};
  }
  return system_failure(path, error);
}

std::expected<platform::UniqueFd, std::string> TreeWriter::file(std::string_view path,
                                                                mode_t mode) {
  auto at = parent(path, true);
  if (!at) return std::unexpected(std::move(at.error()));
  const std::string name(last_component(path));
  // O_NOFOLLOW makes a link at the last name fail instead of being written through; the mask drops
  // set-user-ID, set-group-ID and sticky bits.
  const int fd = ::openat(*at, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          mode & 0777);
  if (fd < 0) return system_failure(path, errno);
  return platform::UniqueFd(fd);
}

std::expected<void, std::string> TreeWriter::symlink(std::string_view path,
                                                     const std::string& target) {
  auto at = parent(path, true);
  if (!at) return std::unexpected(std::move(at.error()));
  const std::string name(last_component(path));
  // A later member replaces an earlier file of its name, never a folder.
  (void)::unlinkat(*at, name.c_str(), 0);
  // The target is stored as given, unchecked; later walks refuse to pass through the link.
  if (::symlinkat(target.c_str(), *at, name.c_str()) != 0) return system_failure(path, errno);
  return {};
}

std::expected<void, std::string> TreeWriter::hard_link(std::string_view path,
                                                       std::string_view existing) {
  auto from = parent(existing, false);
  if (!from) return std::unexpected(std::move(from.error()));
  // Held apart from the cache, which the member's own folder takes next.
  const int held = ::fcntl(*from, F_DUPFD_CLOEXEC, 3);
  if (held < 0) return system_failure(existing, errno);
  // Without this duplicate, looking up the second folder could close the first one's descriptor
  // before linkat uses it.
  const platform::UniqueFd source(held);
  auto at = parent(path, true);
  if (!at) return std::unexpected(std::move(at.error()));
  const std::string source_name(last_component(existing));
  const std::string name(last_component(path));
  (void)::unlinkat(*at, name.c_str(), 0);
  if (::linkat(source.get(), source_name.c_str(), *at, name.c_str(), 0) != 0) {
    return system_failure(path, errno);
  }
  return {};
}

}  // namespace tool_install

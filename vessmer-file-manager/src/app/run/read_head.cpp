/*
 * Reads the start of a regular file into memory, up to a limit, and wraps the result for use as a
 * provider job.
 */
#include "vessmer-file-manager/src/app/run/read_head.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/src/files.hpp"

namespace run {

platform::OsResult<std::string> read_head_bytes(const std::string& path, std::uint64_t limit) {
  auto fd = platform::files::open_regular(path, platform::files::Links::Follow);
  if (!fd) return std::unexpected(std::move(fd.error()));
  // Starts with at most 1 MiB and doubles when full, so a large limit costs little for a small
  // file. With a limit of 3 MiB the buffer grows from 1 to 2 to 3 MiB.
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 1 << 20)), '\0');
  std::size_t have = 0;
  while (have < limit) {
    if (have == head.size())
      head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, head.size() * 2)));
    const ssize_t n = ::read(fd->get(), head.data() + have, head.size() - have);
    if (n < 0) {
      // A signal interrupted the read before any data came; it is tried again.
      if (errno == EINTR) continue;
      return platform::os_fail(errno, "cannot read " + path);
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  // Cuts off the unused zero bytes when the file ended before the buffer was full.
  head.resize(have);
  return head;
}

provider::ProviderResult<std::pair<std::string, std::string>> read_head_work(std::string path,
                                                                             std::uint64_t limit) {
  auto head = read_head_bytes(path, limit);
  if (!head) return provider::refuse(provider::ProviderErrorKind::Other, head.error().message);
  return std::pair(std::move(path), std::move(*head));
}

}  // namespace run

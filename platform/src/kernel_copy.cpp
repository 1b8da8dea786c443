/*
 * Wraps copy_file_range so callers can tell a byte count, a pair of files the kernel refuses and a
 * real failure apart.
 */
#include "platform/src/kernel_copy.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<std::expected<std::size_t, int>> copy_in_kernel(int from, int to, std::size_t limit) {
  for (;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, limit, 0);
    if (n >= 0) return std::expected<std::size_t, int>(static_cast<std::size_t>(n));
    // A signal arrived before any byte was copied, so repeating is harmless.
    if (errno == EINTR) continue;
    // The call refuses these before it moves anything.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
        errno == EBADF)
      return std::nullopt;
    return std::expected<std::size_t, int>(std::unexpect, errno);
  }
}

}  // namespace platform

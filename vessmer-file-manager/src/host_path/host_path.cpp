/*
 * Turns an identity's bytes into a host path and back, and fills buffers from an open file. The
 * three conversions pass through one check and hand on its refusal, so they agree on what they
 * accept and otherwise copy the bytes unchanged. The short read_exact_at supplies pread to the
 * longer one, which holds the loop.
 */
#include "vessmer-file-manager/src/host_path/host_path.hpp"

#include <unistd.h>

#include <cerrno>

namespace host_path {
namespace {

using provider::ProviderErrorKind;

provider::ProviderResult<void> check(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) {
    return provider::refuse(ProviderErrorKind::InvalidInput,
                            "Path contains a NUL: " + provider::display_text(bytes));
  }
  return {};
}

}  // namespace

provider::ProviderResult<std::filesystem::path> to_path(std::string_view bytes) {
  if (auto checked = check(bytes); !checked) return std::unexpected(checked.error());
  return std::filesystem::path(std::string(bytes));
}

provider::ProviderResult<std::string> to_native(std::string_view bytes) {
  if (auto checked = check(bytes); !checked) return std::unexpected(checked.error());
  return std::string(bytes);
}

provider::ProviderResult<std::string> to_string(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (auto checked = check(bytes); !checked) return std::unexpected(checked.error());
  return bytes;
}

platform::OsResult<void> read_exact_at(int fd, std::span<char> buffer, std::uint64_t offset) {
  return read_exact_at(
      fd, buffer, offset,
      [](int file, char* into, std::size_t size, std::uint64_t at) -> std::int64_t {
        return ::pread(file, into, size, static_cast<off_t>(at));
      });
}

platform::OsResult<void> read_exact_at(int fd, std::span<char> buffer, std::uint64_t offset,
                                       PositionalRead read) {
  // A short read moves both the buffer and the offset on: if 4096 bytes are wanted at 512 and 1000
  // arrive, the next call asks for 3096 at 1512. An empty buffer succeeds without a read.
  while (!buffer.empty()) {
    const std::int64_t n = read(fd, buffer.data(), buffer.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return platform::os_fail(errno, "cannot read at offset " + std::to_string(offset));
    }
    if (n == 0) {
      return platform::fail(platform::OsErrorKind::UnexpectedEnd, "failed to fill whole buffer");
    }
    buffer = buffer.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace host_path

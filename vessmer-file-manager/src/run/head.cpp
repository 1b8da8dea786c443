/*
 * Reads the leading bytes of a regular file and reports failure in the error type of the caller's
 * layer. read_head opens the file, checks it and reads; read_head_work wraps it for a job and
 * keeps only the message of its error.
 */
#include "vessmer-file-manager/src/run/head.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/fd.hpp"

namespace run {
namespace {

// The system's text alone: it follows the file's name in the notice.
std::unexpected<platform::OsError> system_failure(int errnum) {
  return platform::fail(platform::os_error_kind(errnum), platform::system_text(errnum));
}

}  // namespace

platform::OsResult<std::string> read_head(const std::filesystem::path& path, std::size_t limit) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return system_failure(errno);
  // The check is made on the open descriptor, not on the path, so the file tested is the one read.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return system_failure(errno);
  if (!S_ISREG(st.st_mode))
    return platform::fail(
        S_ISDIR(st.st_mode) ? platform::OsErrorKind::IsAFolder : platform::OsErrorKind::Unsupported,
        std::string("it is not a regular file"));
  std::string head(limit, '\0');
  std::size_t have = 0;
  // One read may give fewer bytes than asked, so only the limit or a read of 0 ends the loop. With
  // limit 4 and a 3-byte file, have goes to 3, the next read gives 0, and head is cut to 3.
  while (have < limit) {
    const ssize_t n = ::read(fd.get(), head.data() + have, limit - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_failure(errno);
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  head.resize(have);
  return head;
}

provider::ProviderResult<std::pair<std::string, std::string>> read_head_work(std::string path,
                                                                             std::uint64_t limit) {
  auto head = read_head(path, static_cast<std::size_t>(limit));
  if (!head) return provider::refuse(provider::ProviderErrorKind::Other, head.error().message);
  return std::pair(std::move(path), std::move(*head));
}

}  // namespace run

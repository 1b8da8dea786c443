/*
 * Keeps one hidden temporary file from its creation to its removal. create opens the new file a
 * second time, and all reading and writing goes through that second descriptor. Its single
 * position is shared by write, write_from and read, so a caller that has filled the file must
 * rewind before reading it back. The destructor and move assignment both give the file up through
 * remove.
 */
#include "vessmer-file-manager/src/staging/staged_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/src/files.hpp"
#include "platform/src/kernel_copy.hpp"

namespace staging {

std::string temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && tmpdir[0] == '/' ? std::string(tmpdir) : std::string("/tmp");
}

platform::OsResult<StagedFile> StagedFile::create(std::string_view prefix) {
  // The copies of owners that were killed, which no live one holds, go first.
  (void)platform::files::remove_leftover_temps(temporary_folder(), [&](std::string_view name) {
    return platform::files::is_hidden_temp_name(name, prefix);
  });
  auto made = platform::files::create_hidden_temp(temporary_folder(), prefix);
  if (!made) return std::unexpected(std::move(made.error()));
  platform::UniqueFd fd(::open(made->path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // unlink may overwrite errno, so the open's error is saved first.
    const int error = errno;
    ::unlink(made->path.c_str());
    return platform::os_fail(error, "cannot open " + made->path);
  }
  return StagedFile(std::move(made->fd), std::move(fd), std::move(made->path));
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // The file owned so far is deleted before its path is overwritten; otherwise it would stay on
    // disk. The self-assignment test keeps this from deleting the file being assigned.
    remove();
    held_ = std::move(other.held_);
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

StagedFile::~StagedFile() {
  remove();
}

void StagedFile::remove() {
  // A defaulted move may leave characters in path_, so the descriptor is tested as well: a
  // moved-from object must not unlink its new owner's file. The name goes before held_ releases
  // the lock.
  if (!path_.empty() && fd_) ::unlink(path_.c_str());
  fd_.reset();
  held_.reset();
  path_.clear();
}

platform::OsResult<std::size_t> StagedFile::write(std::string_view bytes) {
  for (;;) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return platform::os_fail(errno, "cannot write " + path_);
  }
}

// An empty optional means the kernel cannot do this copy and the caller should stream instead; an
// error inside it means the copy was tried and failed.
std::optional<platform::OsResult<std::size_t>> StagedFile::write_from(int from, std::size_t limit) {
  auto moved = platform::copy_in_kernel(from, fd_.get(), limit);
  if (!moved) return std::nullopt;
  if (!*moved) return platform::os_fail(moved->error(), "cannot write " + path_);
  return **moved;
}

platform::OsResult<std::size_t> StagedFile::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return platform::os_fail(errno, "cannot read " + path_);
  }
}

platform::OsResult<void> StagedFile::read_exact(std::span<char> buffer) {
  // A read may fall short: a buffer of 10 may take 6 bytes, then 4. An empty buffer succeeds
  // without reading.
  while (!buffer.empty()) {
    auto n = read(buffer);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0)
      return platform::fail(platform::OsErrorKind::UnexpectedEnd,
                            "cannot read " + path_ + ": the file ended early");
    buffer = buffer.subspan(*n);
  }
  return {};
}

platform::OsResult<std::uint64_t> StagedFile::size() const {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return platform::os_fail(errno, "cannot read " + path_);
  return static_cast<std::uint64_t>(st.st_size);
}

platform::OsResult<void> StagedFile::rewind() {
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0)
    return platform::os_fail(errno, "cannot rewind " + path_);
  return {};
}

}  // namespace staging

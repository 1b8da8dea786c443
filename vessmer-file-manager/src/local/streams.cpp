#include "vessmer-file-manager/src/local/streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/kernel_copy.hpp"

namespace local {

provider::IoResult<std::size_t> FileReader::read(std::span<char> buffer) {
  const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
  if (n < 0) return platform::os_fail(errno, "cannot read");
  return static_cast<std::size_t>(n);
}

provider::IoResult<std::size_t> LocalUpload::write(std::string_view bytes) {
  const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
  if (n < 0) return platform::os_fail(errno, "cannot write " + path());
  count_written(static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

std::optional<provider::IoResult<std::size_t>> LocalUpload::write_from(int from,
                                                                       std::size_t limit) {
  auto moved = platform::copy_in_kernel(from, fd_.get(), limit);
  if (!moved) return std::nullopt;
  if (!*moved) return platform::os_fail(moved->error(), "cannot write " + path());
  // Not handed to the device early: the kernel's copy keeps pace with cp only while the pages
  // stay in the cache, as cp's do.
  written_ += **moved;
  handed_to_device_ = written_;
  return **moved;
}

void LocalUpload::count_written(std::size_t n) {
  written_ += n;
  // Starts the device's writing of what has piled up, without waiting for it: a sync that
  // follows (a move's, before it removes the originals) then finds most of it done.
  if (written_ - handed_to_device_ >= kWritebackStep) {
    (void)::sync_file_range(fd_.get(), static_cast<off_t>(handed_to_device_),
                            static_cast<off_t>(written_ - handed_to_device_),
                            SYNC_FILE_RANGE_WRITE);
    handed_to_device_ = written_;
  }
}

provider::IoResult<std::size_t> LocalUpload::write_vectored(
    std::span<const std::string_view> buffers) {
  for (std::string_view bytes : buffers)
    if (!bytes.empty()) return write(bytes);
  return std::size_t{0};
}

provider::ProviderResult<std::optional<provider::EntryId>> LocalUpload::abort() {
  const platform::UniqueFd written = std::move(fd_);
  struct stat ours {};
  if (::fstat(written.get(), &ours) != 0) {
    return std::unexpected(
        provider::error_from_io(platform::os_fail(errno, "cannot read " + path()).error()));
  }
  struct stat there {};
  if (::lstat(path().c_str(), &there) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(
        provider::error_from_io(platform::os_fail(errno, "cannot read " + path()).error()));
  }
  if (S_ISDIR(there.st_mode) || S_ISLNK(there.st_mode)) return std::nullopt;
  if (there.st_dev != ours.st_dev || there.st_ino != ours.st_ino) return std::nullopt;
  return std::optional<provider::EntryId>(
      provider::EntryId{{provider_, path_.substr(0, folder_bytes_)}, path_});
}

}  // namespace local

/*
 * Holds an image's bytes in memory and writes the changed 256-byte chunks back to its file.
 * `bytes_mut` flags chunks in `changed_`, `write_back` writes the flagged ones, and `flush`,
 * `release` and `release_synced` decide when that happens and whether an fsync follows. Reading
 * goes through `view_`, which points into `bytes_` or at borrowed memory, so `bytes_` must not be
 * resized once the view is set.
 */
#include "vessmer-disk/src/cbm/disk/image.hpp"

#include "platform/src/invariant.hpp"
#include "platform/src/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cbm {
namespace {

constexpr std::size_t kChunk = 256;

IoResult<ImageStorage> fail_os(int errnum, const std::string& context) {
  return std::unexpected(os_io_error(errnum, context));
}

}  // namespace

// Read-only file systems are reported as `PermissionDenied`, and classes without a case here as
// `Other`; the system's text in the message keeps the detail.
IoError os_io_error(int errnum, const std::string& context) {
  IoErrorKind kind = IoErrorKind::Other;
  switch (platform::os_error_kind(errnum)) {
    case platform::OsErrorKind::NotFound:
      kind = IoErrorKind::NotFound;
      break;
    case platform::OsErrorKind::PermissionDenied:
    case platform::OsErrorKind::ReadOnly:
      kind = IoErrorKind::PermissionDenied;
      break;
    case platform::OsErrorKind::InvalidInput:
      kind = IoErrorKind::InvalidInput;
      break;
    default:
      break;
  }
  return IoError::message(kind, context + ": " + platform::system_text(errnum));
}

ImageStorage ImageStorage::from_bytes(std::vector<std::uint8_t> bytes) {
  ImageStorage storage;
  // Taken before the move, which empties `bytes`.
  storage.length_ = bytes.size();
  storage.bytes_ = std::move(bytes);
  storage.view_ = storage.bytes_;
  return storage;
}

ImageStorage ImageStorage::borrowed(std::span<const std::uint8_t> bytes) {
  ImageStorage storage;
  storage.length_ = bytes.size();
  // `bytes_` stays empty and `writable_` false, so borrowed memory can't be handed out for change.
  storage.view_ = bytes;
  return storage;
}

IoResult<ImageStorage> ImageStorage::map_file_readonly(const std::string& path) {
  return open_file(path, false, SyncMode::Now);
}

IoResult<ImageStorage> ImageStorage::map_file_writable(const std::string& path, SyncMode sync) {
  return open_file(path, true, sync);
}

ImageStorage ImageStorage::new_file(platform::UniqueFd fd, std::string path, std::size_t length) {
  ImageStorage storage;
  storage.bytes_.assign(length, 0);
  storage.view_ = storage.bytes_;
  storage.length_ = length;
  // Every chunk starts as changed, so release writes the whole file, zeros included. The count
  // rounds up: 700 bytes need (700 + 255) / 256 = 3 flags.
  storage.changed_.assign((length + kChunk - 1) / kChunk, true);
  storage.fd_ = std::move(fd);
  storage.path_ = std::move(path);
  storage.writable_ = true;
  storage.sync_ = SyncMode::AtRelease;
  return storage;
}

ImageStorage::ImageStorage(ImageStorage&&) noexcept = default;

ImageStorage& ImageStorage::operator=(ImageStorage&& other) noexcept {
  // This storage's pending changes must reach its own file before the members are replaced; an
  // error there is dropped. Assigning to itself must do nothing, as `release` would close the
  // file.
  if (this != &other) {
    (void)release();
    bytes_ = std::move(other.bytes_);
    // Moving the vector hands over its buffer, so the copied view still points at the right bytes.
    view_ = other.view_;
    length_ = other.length_;
    changed_ = std::move(other.changed_);
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
    writable_ = other.writable_;
    sync_ = other.sync_;
    unsynced_ = other.unsynced_;
  }
  return *this;
}

ImageStorage::~ImageStorage() {
  (void)release();
}

std::span<std::uint8_t> ImageStorage::bytes_mut(std::size_t offset, std::size_t length) {
  ZQM_INVARIANT(writable_ && offset + length <= bytes_.size(), "writable image bytes in range");
  // Flags are set when the span is handed out, as later writes through it go unseen. Make the
  // changes before the next write-back, which clears them. Offset 250 with length 10 flags chunks
  // 0 and 1.
  for (std::size_t chunk = offset / kChunk; chunk * kChunk < offset + length; ++chunk) {
    changed_[chunk] = true;
  }
  return std::span(bytes_).subspan(offset, length);
}

IoResult<void> ImageStorage::write_back() {
  if (!fd_) return {};
  std::size_t chunk = 0;
  while (chunk < changed_.size()) {
    if (!changed_[chunk]) {
      ++chunk;
      continue;
    }
    // Neighbouring changed chunks are joined into one write.
    std::size_t end = chunk;
    while (end < changed_.size() && changed_[end]) ++end;
    const std::size_t from = chunk * kChunk;
    // The last chunk may be partial: with 700 bytes, 3 * 256 = 768 is cut to 700.
    const std::size_t to = std::min(end * kChunk, bytes_.size());
    for (std::size_t at = from; at < to;) {
      const ssize_t n = ::pwrite(fd_.get(), bytes_.data() + at, to - at, static_cast<off_t>(at));
      if (n < 0) {
        // Interrupted before anything was written: try again at the same place. A short write goes
        // on from where it stopped.
        if (errno == EINTR) continue;
        return std::unexpected(os_io_error(errno, "cannot write " + path_));
      }
      at += static_cast<std::size_t>(n);
      // Set after each partial write, so that a later failure still leaves the file known as
      // unsynced.
      unsynced_ = true;
    }
    // Cleared only when the whole run is written; after an error the run stays flagged and is
    // written again next time.
    for (std::size_t c = chunk; c < end; ++c) changed_[c] = false;
    chunk = end;
  }
  return {};
}

IoResult<void> ImageStorage::flush() {
  if (!writable_) return disk_fail(DiskError::ReadOnly);
  // Success without writing: the changes stay flagged until release.
  if (sync_ == SyncMode::AtRelease) return {};
  if (auto written = write_back(); !written) return written;
  // A flush with nothing written since the last sync has nothing more to force out.
  if (!fd_ || sync_ != SyncMode::Now || !unsynced_) return {};
  // Reached only with `SyncMode::Now`; `BeforeRename` has written its chunks by now but leaves the
  // sync to `release_synced`.
  if (::fsync(fd_.get()) != 0) return std::unexpected(os_io_error(errno, "cannot sync " + path_));
  unsynced_ = false;
  return {};
}

// Writing needs the descriptor, so it comes first. The file is closed even if that fails, and the
// error is returned. A second call finds no descriptor and succeeds.
IoResult<void> ImageStorage::release() {
  auto written = write_back();
  fd_.reset();
  // Like an unmapped view, released storage takes no more changes.
  writable_ = false;
  return written;
}

IoResult<void> ImageStorage::release_synced() {
  if (auto written = write_back(); !written) {
    (void)release();
    return written;
  }
  if (fd_ && unsynced_ && ::fsync(fd_.get()) != 0) {
    // Saved first, because the calls inside `release` can overwrite `errno`.
    const int error = errno;
    (void)release();
    return std::unexpected(os_io_error(error, "cannot sync " + path_));
  }
  unsynced_ = false;
  return release();
}

IoResult<ImageStorage> ImageStorage::open_file(const std::string& path, bool writable,
                                               SyncMode sync) {
  platform::UniqueFd fd(::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC));
  if (!fd) return fail_os(errno, "cannot open " + path);
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) return fail_os(errno, "cannot read " + path);
  ImageStorage storage;
  storage.length_ = static_cast<std::size_t>(info.st_size);
  // For a longer file `length_` keeps the file's size while `bytes_` and the view stay empty, so
  // callers must not take `length` for the number of readable bytes.
  if (storage.length_ <= kLargestImage) {
    storage.bytes_.resize(storage.length_);
    std::size_t at = 0;
    while (at < storage.length_) {
      const ssize_t n = ::pread(fd.get(), storage.bytes_.data() + at, storage.length_ - at,
                                static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail_os(errno, "cannot read " + path);
      if (n == 0) break;  // shortened meanwhile: the storage is what could be read
      at += static_cast<std::size_t>(n);
    }
    // Cut to what was read before the view is set, since the view must match the final buffer.
    storage.bytes_.resize(at);
    storage.view_ = storage.bytes_;
    storage.length_ = at;
  }
  storage.writable_ = writable;
  storage.sync_ = sync;
  // Only writable storage keeps the descriptor; otherwise it closes on return, as the content is
  // already in memory.
  if (writable) {
    // Whatever the file holds may not be on stable storage yet (it may have just been resized
    // or copied), so the first flush syncs even with nothing of ours to write.
    storage.unsynced_ = true;
    storage.changed_.assign((storage.length_ + kChunk - 1) / kChunk, false);
    storage.fd_ = std::move(fd);
    storage.path_ = path;
  }
  return storage;
}

}  // namespace cbm

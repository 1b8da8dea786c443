// The bytes of an open image. They are held in memory, not mapped: a mapped file that another
// process truncates turns the next access into SIGBUS, which no error value catches. Writable
// storage keeps track of the blocks it handed out for change and writes those back at `flush`
// (then syncs) and at `release`, as a shared mapping would.
#pragma once

#include "platform/src/fd.hpp"
#include "vessmer-disk/src/cbm/disk/error.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cbm {

// The largest image (a D81 with error table); a longer file fits no geometry.
inline constexpr std::size_t kLargestImage = 822400;

enum class SyncMode : std::uint8_t {
  Now,           // flush syncs the file
  BeforeRename,  // an unpublished temporary image: its creator syncs once, before the rename
  AtRelease,     // an image built in memory: flush writes nothing, release writes it all
};

class ImageStorage {
 public:
  // Read-only storage over bytes already in memory (no file behind it).
  [[nodiscard]] static ImageStorage from_bytes(std::vector<std::uint8_t> bytes);
  // The same over bytes the caller owns and keeps unchanged while the storage lives.
  [[nodiscard]] static ImageStorage borrowed(std::span<const std::uint8_t> bytes);
  // The file read whole; neither created nor truncated, nobody locked out. A file longer than
  // the largest image is not read: its storage has the file's length and no bytes.
  [[nodiscard]] static IoResult<ImageStorage> map_file_readonly(const std::string& path);
  [[nodiscard]] static IoResult<ImageStorage> map_file_writable(const std::string& path,
                                                                SyncMode sync = SyncMode::Now);
  // Zero bytes of `length` over a new, empty file, built in memory and written whole at
  // release (`SyncMode::AtRelease`).
  [[nodiscard]] static ImageStorage new_file(platform::UniqueFd fd, std::string path,
                                             std::size_t length);

  ImageStorage(ImageStorage&&) noexcept;
  ImageStorage& operator=(ImageStorage&&) noexcept;
  ImageStorage(const ImageStorage&) = delete;
  ImageStorage& operator=(const ImageStorage&) = delete;
  // Writes the changed blocks back, dropping any error; call `release` to see it.
  ~ImageStorage();

  [[nodiscard]] bool writable() const noexcept { return writable_; }
  [[nodiscard]] std::size_t length() const noexcept { return length_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return view_; }
  // Bytes for change; the blocks they touch are written back later. Only on writable storage.
  [[nodiscard]] std::span<std::uint8_t> bytes_mut(std::size_t offset, std::size_t length);

  // Writes the changed blocks to the file and, unless deferred, forces it to stable storage;
  // after a sync of this storage's with nothing written since, no second sync.
  [[nodiscard]] IoResult<void> flush();
  // Writes the changed blocks back and closes the file; the bytes stay readable, and later
  // changes are refused as read-only. Later calls do nothing.
  [[nodiscard]] IoResult<void> release();
  // `release`, with the file forced to stable storage before it is closed (a file opened
  // writable is synced at least once, whoever wrote what it holds, such as a staged copy).
  [[nodiscard]] IoResult<void> release_synced();

 private:
  ImageStorage() = default;
  [[nodiscard]] static IoResult<ImageStorage> open_file(const std::string& path, bool writable,
                                                        SyncMode sync);
  [[nodiscard]] IoResult<void> write_back();

  std::vector<std::uint8_t> bytes_;
  std::span<const std::uint8_t> view_;  // `bytes_`, or the borrowed bytes
  std::size_t length_ = 0;
  std::vector<bool> changed_;  // one flag per 256 bytes of the file
  platform::UniqueFd fd_;
  std::string path_;
  bool writable_ = false;
  SyncMode sync_ = SyncMode::Now;
  bool unsynced_ = false;  // the file may hold bytes not yet synced by this storage
};

// An operating-system failure as an I/O error ("cannot open x.d64: No such file or directory").
[[nodiscard]] IoError os_io_error(int errnum, const std::string& context);

}  // namespace cbm

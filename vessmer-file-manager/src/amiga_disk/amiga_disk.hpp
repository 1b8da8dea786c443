// Amiga disk images in host files: floppy images (ADF) and hard-disk images (HDF) with or
// without a Rigid Disk Block. Finds the partitions, opens the OFS or FFS file system of one
// volume, lists its folders with checks against damage and streams a file's bytes through a
// pipe fed by a worker thread. Nothing here writes to an image. Outside a copy job nothing is
// kept between calls: each function opens the host file afresh and closes it before it returns;
// inside one (image_reuse), the partition table, the volumes' facts and the folders' listings
// read once are used again while the image file is unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/src/fd.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace amiga_disk {

inline constexpr std::size_t block_size = 512;

struct AmigaPartition {
  std::string name;  // the drive name, Latin-1 decoded
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  std::string dos_type;  // the four stored bytes ("DOS\x03")
  std::uint32_t block_size = 0;
  friend bool operator==(const AmigaPartition&, const AmigaPartition&) = default;
};

// The image blocks of one volume: the whole image or one partition.
struct VolumeSpan {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  friend bool operator==(const VolumeSpan&, const VolumeSpan&) = default;
};

// An open image and the span whose blocks it serves.
struct ImageBlockDevice {
  platform::UniqueFd file;
  VolumeSpan span;
};

enum class AmigaEntryClass : std::uint8_t { FileLike, FolderLike, SoftLink };

struct AmigaDirEntry {
  std::optional<std::uint64_t> size;     // files and hard links to files
  std::optional<std::int64_t> modified;  // seconds since 1970-01-01 00:00 UTC
  std::string raw_name;                  // as stored, at most 30 bytes
  std::string name;                      // the same, Latin-1 decoded to UTF-8
  std::uint32_t block = 0;               // the header block
  AmigaEntryClass entry_class = AmigaEntryClass::FileLike;
  friend bool operator==(const AmigaDirEntry&, const AmigaDirEntry&) = default;
};

enum class AmigaDiskErrorClass : std::uint8_t { Unreadable, Damaged, Missing, HostIo };

struct AmigaDiskError {
  std::string message;
  AmigaDiskErrorClass error_class = AmigaDiskErrorClass::HostIo;
  friend bool operator==(const AmigaDiskError&, const AmigaDiskError&) = default;
};

template <class T>
using DiskResult = std::expected<T, AmigaDiskError>;

struct AmigaVolume {
  ImageBlockDevice device;
  std::string name;   // the root block's name, Latin-1 decoded
  std::string label;  // "OFS", "FFS+INTL", "OFS+INTL+DIRCACHE", …
  std::uint32_t root_block = 0;
  std::uint8_t dos_flags = 0;
};

// Bytes as Latin-1, one character each, written as UTF-8.
[[nodiscard]] std::string latin1_text(std::string_view bytes);

// The image opened for reading (never waiting on a FIFO) over the span; HostIo "{path}: {text}".
[[nodiscard]] DiskResult<ImageBlockDevice> open_host_file(const std::string& image,
                                                          VolumeSpan span);

// None when the image has no Rigid Disk Block in its first 16 blocks.
[[nodiscard]] DiskResult<std::optional<std::vector<AmigaPartition>>> read_partition_table(
    const std::string& image);
[[nodiscard]] DiskResult<AmigaVolume> open_volume(const std::string& image, VolumeSpan span);

// What opening a volume tells, its host file closed again.
struct VolumeFacts {
  std::string name;
  std::string label;
  std::uint32_t root_block = 0;
  std::uint8_t dos_flags = 0;
};
[[nodiscard]] DiskResult<VolumeFacts> describe_volume(const std::string& image, VolumeSpan span);

[[nodiscard]] DiskResult<std::vector<AmigaDirEntry>> list_folder(const std::string& image,
                                                                 VolumeSpan span,
                                                                 std::uint32_t folder);

// How many times partition tables, volumes and folders were read from images, on every thread
// (what a job used again is not counted).
[[nodiscard]] std::uint64_t layout_reads();
[[nodiscard]] DiskResult<AmigaDirEntry> find_entry(const std::string& image, VolumeSpan span,
                                                   std::uint32_t folder, std::string_view raw_name);
[[nodiscard]] DiskResult<std::uint32_t> walk_path(const std::string& image, VolumeSpan span,
                                                  std::uint32_t root,
                                                  std::span<const std::string> components);

// The bytes of a file, read by a worker thread of its own and handed over through a pipe; inside
// a copy job, which has a thread of its own already, decoded on the reading thread from the
// image the opening checked, with the same bytes and the same end. Blocks are read in place
// from the image, so a program that rewrites the image meanwhile could hand over old blocks and
// new ones: at the file's end the image must be as the opening found it, or the read fails.
class AmigaFileReader final : public provider::Reader {
 public:
  struct InPlace;
  // The image file the blocks come from and its state when the reader was opened.
  struct Watched {
    platform::UniqueFd image;
    image_reuse::FileStamp opened;
  };
  AmigaFileReader(std::string name, platform::UniqueFd pipe, std::uint64_t expected,
                  Watched watched)
      : name_(std::move(name)),
        pipe_(std::move(pipe)),
        expected_(expected),
        watched_(std::move(watched)) {}
  AmigaFileReader(std::string name, std::shared_ptr<InPlace> in_place, std::uint64_t expected,
                  Watched watched)
      : name_(std::move(name)),
        in_place_(std::move(in_place)),
        expected_(expected),
        watched_(std::move(watched)) {}
  [[nodiscard]] provider::IoResult<std::size_t> read(std::span<char> buffer) override;

 private:
  [[nodiscard]] provider::IoResult<std::size_t> delivered(std::size_t n, bool empty_buffer);

  std::string name_;
  platform::UniqueFd pipe_;
  std::shared_ptr<InPlace> in_place_;
  std::uint64_t expected_ = 0;
  std::uint64_t delivered_ = 0;
  Watched watched_;
};

[[nodiscard]] DiskResult<AmigaFileReader> open_file_stream(const std::string& image,
                                                           VolumeSpan span,
                                                           const AmigaDirEntry& entry);

// The worker's body: the file's bytes into `pipe`, which it closes when the file ends or
// anything fails.
void stream_file(const std::string& image, VolumeSpan span, std::uint32_t header,
                 platform::UniqueFd pipe);
// The same from an image already open.
void stream_file(ImageBlockDevice device, std::uint32_t header, platform::UniqueFd pipe);

// The file system below the functions above, open to the fuzz target and the tests.
namespace fs {

enum class EntryType : std::uint8_t { Root, Folder, File, FileLink, FolderLink, SoftLink };

struct RawEntry {
  std::uint32_t block = 0;
  std::string name;
  EntryType type = EntryType::File;
  std::uint32_t size = 0;
  std::int32_t days = 0;
  std::int32_t minutes = 0;
  std::int32_t ticks = 0;
};

struct Volume {
  std::uint8_t flags = 0;
  std::uint32_t root = 0;
  std::string name;
};

// Errors of the file system are its fixed texts ("checksum mismatch", …).
template <class T>
using FsResult = std::expected<T, std::string_view>;

[[nodiscard]] FsResult<Volume> open(const ImageBlockDevice& device);

class FolderCursor {
 public:
  [[nodiscard]] static FsResult<FolderCursor> open(const ImageBlockDevice& device,
                                                   std::uint32_t header);
  // An entry, none at the end.
  [[nodiscard]] FsResult<std::optional<RawEntry>> next();

 private:
  const ImageBlockDevice* device_ = nullptr;
  std::vector<std::uint32_t> slots_;
  std::size_t slot_ = 0;
  std::uint32_t chain_ = 0;
  std::size_t yielded_ = 0;
  std::unordered_set<std::uint32_t> seen_;
};

class FileCursor {
 public:
  [[nodiscard]] static FsResult<FileCursor> open(const ImageBlockDevice& device,
                                                 std::uint32_t header, bool ffs);
  [[nodiscard]] FsResult<std::size_t> read(std::span<char> buffer);
  [[nodiscard]] std::uint32_t size() const { return size_; }
  // Every block this cursor has read so far, in order.
  [[nodiscard]] const std::vector<std::uint32_t>& visited() const { return visited_; }

 private:
  [[nodiscard]] FsResult<std::uint32_t> next_data_block();
  [[nodiscard]] FsResult<std::array<char, block_size>> data_block(std::uint32_t n);
  [[nodiscard]] FsResult<void> load_next();

  static constexpr std::size_t max_ahead = 16;

  const ImageBlockDevice* device_ = nullptr;
  bool ffs_ = false;
  std::uint32_t header_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t position_ = 0;
  std::uint32_t sequence_ = 0;
  std::vector<std::uint32_t> table_;  // data blocks of the current header or extension block
  std::size_t table_used_ = 0;
  std::uint32_t extension_ = 0;
  std::vector<char> block_;
  std::size_t block_offset_ = 0;
  std::size_t block_length_ = 0;
  std::vector<std::uint32_t> visited_;
  std::unordered_set<std::uint32_t> seen_;
  std::optional<std::string_view> failed_;
  std::vector<char> ahead_;  // the data blocks from ahead_first_ on, as last read together
  std::uint32_t ahead_first_ = 0;
  std::size_t ahead_count_ = 0;
};

}  // namespace fs
}  // namespace amiga_disk

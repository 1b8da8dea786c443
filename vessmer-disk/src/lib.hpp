// The disk-image library that the File Manager and the distribution build use: reading a D64 or
// D81 image into a listing, streaming one of its files, and writing new images. Its one error
// type carries the texts users see. The Commodore disk layer (cbm/) works underneath.
#pragma once

#include "vessmer-disk/src/cbm/disk/directory.hpp"

#include "platform/src/fd.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace disk {

using Bytes = std::vector<std::uint8_t>;

enum class DiskFormat : std::uint8_t { D64, D81 };

struct D64Geometry {
  std::uint8_t tracks = 35;  // 35 or 40
  bool error_table = false;
  friend bool operator==(const D64Geometry&, const D64Geometry&) = default;
};
struct D81Geometry {
  bool error_table = false;
  friend bool operator==(const D81Geometry&, const D81Geometry&) = default;
};
using DiskGeometry = std::variant<D64Geometry, D81Geometry>;

// The number of sectors of a geometry (683, 768 or 3200).
[[nodiscard]] std::size_t sector_count(const DiskGeometry& geometry) noexcept;
// The index of a sector in the image (its byte offset / 256), or the invalid-data error
// "invalid sector-chain location 36/0".
[[nodiscard]] cbm::IoResult<std::size_t> sector_index(const DiskGeometry& geometry,
                                                      std::uint8_t track, std::uint8_t sector);

using cbm::CbmFileType;

struct DiskEntry {
  Bytes name;  // PETSCII, without the 0xA0 padding
  std::string display_name;
  std::string host_name;
  CbmFileType file_type = CbmFileType::DEL;
  std::uint8_t type_code = 0;
  std::uint16_t blocks = 0;
  std::uint8_t start_track = 0;
  std::uint8_t start_sector = 0;
  bool closed = false;
  bool locked = false;
  bool linear = false;
  std::optional<std::uint64_t> size;  // exactly when linear
};

struct DiskListing {
  std::string path;
  DiskFormat format = DiskFormat::D64;
  DiskGeometry geometry;
  std::string disk_name;
  std::vector<DiskEntry> entries;
  // The image's bytes as they were judged, when the listing was read to keep them
  // (read_image_kept): its files are then streamed from these, not from the image file.
  std::shared_ptr<const Bytes> bytes;
};

enum class DiskFileType : std::uint8_t { Prg = 0, Seq = 1, Usr = 2 };
// The CBM type code written for it: PRG 2, SEQ 1, USR 3.
[[nodiscard]] std::uint8_t cbm_type_code(DiskFileType type) noexcept;

struct InvalidDiskName {
  std::string reason;
};
struct InvalidDiskId {
  std::string reason;
};
struct InvalidFileName {
  std::string name;
  std::string reason;
};
struct DuplicateFileName {
  std::string name;
};
struct SourceNotFile {
  std::string path;
};
struct UnsupportedFormat {
  std::string path;
};
struct InvalidImage {
  std::string path;  // may be empty
  std::string message;
};
struct FileGone {
  Bytes name;
};
struct CannotStream {
  std::string name;
  std::string type_name;
};
struct NoRoom {
  std::string name;
};
struct Refused {
  std::string context;
  std::string message;
};
struct Io {
  std::string context;
  cbm::IoError error;
};

using DiskImageError =
    std::variant<InvalidDiskName, InvalidDiskId, InvalidFileName, DuplicateFileName, SourceNotFile,
                 UnsupportedFormat, InvalidImage, FileGone, CannotStream, NoRoom, Refused, Io>;

template <class T>
using DiskResult = std::expected<T, DiskImageError>;

[[nodiscard]] std::string fmt_image_error(const DiskImageError& error);

// The ways a name is written: for display (upper case), as one host path component, inside
// messages (printable ASCII as is, everything else \xNN), and quoted like a debug string.
[[nodiscard]] std::string display_name(std::span<const std::uint8_t> name);
[[nodiscard]] std::string host_name(std::span<const std::uint8_t> name);
[[nodiscard]] std::string escaped_name(std::span<const std::uint8_t> name);
[[nodiscard]] std::string quoted(std::string_view text);

[[nodiscard]] std::string file_type_label(const DiskEntry& entry);
[[nodiscard]] std::optional<DiskFileType> file_type_from_text(std::string_view host_name);

// Reads one listed file sector by sector, straight from the image file, or from the listing's
// kept bytes when it has them. A read of the file takes the sector wanted and the few after it,
// which serve the chain's next sectors when they follow on, as the blocks of a file written in
// one go do.
class DiskFileStream final : public cbm::ByteReader {
 public:
  [[nodiscard]] cbm::IoResult<std::size_t> read(std::span<std::uint8_t> destination) override;

 private:
  friend DiskResult<DiskFileStream> read_file(const DiskListing& listing,
                                              std::span<const std::uint8_t> name);
  friend cbm::IoResult<std::size_t> chain_reader_read(DiskFileStream& stream,
                                                      std::span<std::uint8_t> buffer);
  DiskFileStream(platform::UniqueFd fd, std::shared_ptr<const Bytes> bytes, DiskGeometry geometry,
                 std::uint8_t track, std::uint8_t sector);

  platform::UniqueFd fd_;
  std::shared_ptr<const Bytes> bytes_;  // the image in memory; then `fd_` is unused
  DiskGeometry geometry_;
  std::vector<bool> visited_;
  std::array<std::uint8_t, 256> buffer_{};
  std::array<std::uint8_t, 16 * 256> ahead_;  // sectors from `ahead_first_` on, as last read
  std::size_t ahead_first_ = 0;
  std::size_t ahead_count_ = 0;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool has_next_ = true;
  std::uint8_t next_track_ = 0;
  std::uint8_t next_sector_ = 0;
};

[[nodiscard]] DiskResult<DiskListing> read_image(const std::string& path);
// As read_image, the listing keeping the bytes it was judged from, for a caller that reads many
// of its files while it knows the image file unchanged.
[[nodiscard]] DiskResult<DiskListing> read_image_kept(const std::string& path);
[[nodiscard]] DiskResult<DiskFileStream> read_file(const DiskListing& listing,
                                                   std::span<const std::uint8_t> name);
[[nodiscard]] cbm::IoResult<std::size_t> chain_reader_read(DiskFileStream& stream,
                                                           std::span<std::uint8_t> buffer);

// Writing images.

struct DiskImageFile {
  std::string source;
  std::string name;  // as typed, untrimmed
  DiskFileType file_type = DiskFileType::Prg;
};

struct DiskImageRequest {
  std::string disk_name;
  std::string disk_id;
  std::vector<DiskImageFile> files;
  DiskFormat format = DiskFormat::D64;
};

struct CreatedImage {
  std::string path;
  std::size_t file_count = 0;
  std::uint64_t byte_count = 0;
  std::size_t image_size = 0;
};

[[nodiscard]] DiskResult<CreatedImage> create_image(const DiskImageRequest& request,
                                                    const std::string& destination, bool replace);
[[nodiscard]] DiskResult<CreatedImage> create_distribution_image(const DiskImageRequest& request,
                                                                 const std::string& destination);
[[nodiscard]] DiskResult<DiskListing> create_new_image(DiskFormat format,
                                                       std::string_view disk_name,
                                                       std::string_view disk_id,
                                                       const std::string& destination);
[[nodiscard]] DiskResult<Bytes> validate_file_name(std::string_view text);
[[nodiscard]] std::optional<Bytes> petscii_from_text(std::string_view text);

// A host file opened for reading without blocking on a FIFO or a device; anything but a
// regular file is refused on the opened descriptor, so what is checked is what is read.
enum class SourceFailure : std::uint8_t { CannotOpen, CannotInspect, NotRegular };
struct OpenedSource {
  platform::UniqueFd fd;
  std::uint64_t size = 0;
};
struct SourceError {
  SourceFailure failure;
  cbm::IoError error;
};
[[nodiscard]] std::expected<OpenedSource, SourceError> open_source(const std::string& path);
// True when the path names a regular file (links followed).
[[nodiscard]] bool is_regular_file(const std::string& path);

}  // namespace disk

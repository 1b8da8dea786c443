// Addresses, geometries and the per-type layout constants of D64, D71 and D81 images. Each
// image type has one track table; a geometry is that table, a track count and whether an
// error table follows the data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cbm {

inline constexpr std::size_t kBlockSize = 256;

struct Location {
  std::uint8_t track = 0;
  std::uint8_t sector = 0;

  friend auto operator<=>(const Location&, const Location&) = default;
};

// "(18,0)".
[[nodiscard]] std::string to_text(Location location);

struct SectorPosition {
  std::uint8_t track = 0;
  std::uint8_t sector = 0;
  std::uint8_t offset = 0;

  friend auto operator<=>(const SectorPosition&, const SectorPosition&) = default;
};

// "(18,1@0x02)".
[[nodiscard]] std::string to_text(SectorPosition position);
// "(18,1) (18,4)": each location, separated by single blanks.
[[nodiscard]] std::string to_text(std::span<const Location> locations);

enum class DiskType : std::uint8_t { D64, D71, D81 };

struct TrackInfo {
  std::uint32_t offset = 0;
  std::uint16_t first_block = 0;
  std::uint8_t sectors = 0;
};

struct Geometry {
  DiskType type = DiskType::D64;
  std::span<const TrackInfo> tracks;  // index 0 is the empty row of the nonexistent track 0
  std::uint8_t track_count = 0;
  bool error_table = false;

  [[nodiscard]] std::size_t data_size() const noexcept;
  [[nodiscard]] std::size_t block_count() const noexcept;
  [[nodiscard]] std::size_t image_size() const noexcept;
  friend bool operator==(const Geometry& a, const Geometry& b) noexcept {
    return a.type == b.type && a.track_count == b.track_count && a.error_table == b.error_table;
  }
};

struct HeaderLayout {
  Location block;
  std::uint8_t version_offset = 0;
  std::optional<std::uint8_t> check_offset;  // D71 only, which must hold 0x80
  std::uint8_t name_offset = 0;
  std::uint8_t id_offset = 0;
  std::uint8_t dos_type_offset = 0;
  std::span<const std::uint8_t> fill_offsets;  // set to 0xA0 on every write
  std::uint8_t new_dos_type[2] = {};
  std::uint8_t new_version = 0;
};

inline constexpr std::uint8_t kHeaderCheckByte = 0x80;

struct BamSection {
  std::size_t bitmap_offset = 0;
  std::size_t bitmap_bytes = 0;
  std::size_t bitmap_stride = 0;
  std::size_t free_count_offset = 0;
  std::size_t free_count_stride = 0;
  std::size_t track_count = 0;
  Location bitmap_block;
  Location free_count_block;
};

struct DiskLayout {
  DiskType type = DiskType::D64;
  std::span<const TrackInfo> tracks;
  const HeaderLayout* header = nullptr;
  std::span<const BamSection> sections;
  std::uint8_t directory_track = 0;
  std::uint8_t first_directory_sector = 0;
  std::uint8_t reserved_track = 0;  // 0 = none
  std::uint8_t first_track = 0;
  std::uint8_t last_track = 0;
  std::uint8_t file_interleave = 0;
  std::uint8_t directory_interleave = 0;
  bool geos = false;  // set in a disk's own copy when its header carries the GEOS disk mark

  [[nodiscard]] std::uint8_t sectors(std::uint8_t track) const noexcept {
    return tracks[track].sectors;
  }
  [[nodiscard]] Location first_directory_block() const noexcept {
    return {directory_track, first_directory_sector};
  }
  // The header block, each section's bitmap block, the first directory block and every block
  // of the reserved track; sorted, duplicates removed.
  [[nodiscard]] std::vector<Location> system_blocks() const;
};

[[nodiscard]] const DiskLayout& layout_of(DiskType type) noexcept;
// The geometries of a type, in the order of their image sizes.
[[nodiscard]] std::span<const Geometry> geometries_of(DiskType type) noexcept;

}  // namespace cbm

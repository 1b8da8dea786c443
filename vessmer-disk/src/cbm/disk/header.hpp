// The disk header: name, ID, DOS type and version, the link to the first directory block, and
// the GEOS disk mark, at the places the image type's `HeaderLayout` gives.
#pragma once

#include "vessmer-disk/src/cbm/disk/block.hpp"

#include <array>
#include <optional>

namespace cbm {

struct GeosDiskMark {
  std::array<std::uint8_t, 16> version{};
  Location border_block;

  friend bool operator==(const GeosDiskMark&, const GeosDiskMark&) = default;
};

struct DiskHeader {
  Bytes name;  // as stored when read (16 bytes, fill included); at most 16 bytes to write
  std::optional<GeosDiskMark> geos;
  Location first_directory_block;
  std::array<std::uint8_t, 2> id{};
  std::array<std::uint8_t, 2> dos_type{};
  std::uint8_t dos_version = 0;

  friend bool operator==(const DiskHeader&, const DiskHeader&) = default;
};

[[nodiscard]] IoResult<DiskHeader> read_header(BlockDevice& device, const HeaderLayout& layout);
// Changes only the header's own bytes; the map bytes and a GEOS mark in the block stay.
[[nodiscard]] IoResult<void> write_header(const DiskHeader& header, BlockDevice& device,
                                          const HeaderLayout& layout);
// "GEOS format" at bytes 173 to 183 of the header block.
[[nodiscard]] std::optional<GeosDiskMark> geos_disk_mark(std::span<const std::uint8_t> block);

inline constexpr std::size_t kMaxNameLength = 16;

}  // namespace cbm

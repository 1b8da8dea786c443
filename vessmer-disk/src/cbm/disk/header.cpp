/*
 * Converts between a disk's header block and a `DiskHeader`. The caller's `HeaderLayout` gives
 * most field positions, while the directory link (bytes 0 and 1) and the GEOS mark have fixed
 * ones. Reading fills every field, the mark included; writing lays the fields over the block's
 * current content and doesn't store `geos`.
 */
#include "vessmer-disk/src/cbm/disk/header.hpp"

#include <algorithm>
#include <string_view>

namespace cbm {
namespace {

constexpr std::string_view kGeosFormat = "GEOS format";
// The signature is also the start of the version text: `version` takes 16 bytes from here, 173 to
// 188.
constexpr std::size_t kGeosVersionOffset = 173;
constexpr std::size_t kGeosBorderOffset = 171;

}  // namespace

std::optional<GeosDiskMark> geos_disk_mark(std::span<const std::uint8_t> block) {
  // Guards the fixed offsets below; a short block counts as having no mark.
  if (block.size() < kBlockSize) return std::nullopt;
  if (!std::equal(kGeosFormat.begin(), kGeosFormat.end(), block.begin() + kGeosVersionOffset)) {
    return std::nullopt;
  }
  GeosDiskMark mark;
  std::copy_n(block.begin() + kGeosVersionOffset, mark.version.size(), mark.version.begin());
  mark.border_block = {block[kGeosBorderOffset], block[kGeosBorderOffset + 1]};
  return mark;
}

IoResult<DiskHeader> read_header(BlockDevice& device, const HeaderLayout& layout) {
  auto access = device.shared();
  auto block = device.sector(layout.block);
  if (!block) return std::unexpected(block.error());
  const auto bytes = *block;
  // Layouts without a check offset skip this test.
  if (layout.check_offset && bytes[*layout.check_offset] != kHeaderCheckByte) {
    return disk_fail(DiskError::InvalidHeader);
  }
  DiskHeader header;
  header.first_directory_block = {bytes[0], bytes[1]};
  header.dos_version = bytes[layout.version_offset];
  // Takes all 16 bytes, so a shorter name keeps its 0xA0 fill.
  header.name.assign(bytes.begin() + layout.name_offset,
                     bytes.begin() + layout.name_offset + kMaxNameLength);
  header.id = {bytes[layout.id_offset], bytes[layout.id_offset + 1]};
  header.dos_type = {bytes[layout.dos_type_offset], bytes[layout.dos_type_offset + 1]};
  header.geos = geos_disk_mark(bytes);
  return header;
}

IoResult<void> write_header(const DiskHeader& header, BlockDevice& device,
                            const HeaderLayout& layout) {
  // Starts from the stored block, so bytes that no field covers are written back as they were.
  auto read = read_block(device, layout.block);
  if (!read) return std::unexpected(read.error());
  Block copy = *read;
  copy[0] = header.first_directory_block.track;
  copy[1] = header.first_directory_block.sector;
  copy[layout.version_offset] = header.dos_version;
  // Must precede the padding, where the unsigned difference would wrap for a longer name. The
  // device is still untouched here.
  if (header.name.size() > kMaxNameLength) return disk_fail(DiskError::FilenameTooLong);
  auto name = copy.begin() + layout.name_offset;
  // `copy` returns the end of the name, where the fill begins: a name of 4 bytes is followed by 12
  // of 0xA0.
  std::fill_n(std::copy(header.name.begin(), header.name.end(), name),
              kMaxNameLength - header.name.size(), 0xA0);
  copy[layout.id_offset] = header.id[0];
  copy[layout.id_offset + 1] = header.id[1];
  copy[layout.dos_type_offset] = header.dos_type[0];
  copy[layout.dos_type_offset + 1] = header.dos_type[1];
  if (layout.check_offset) copy[*layout.check_offset] = kHeaderCheckByte;
  for (const auto offset : layout.fill_offsets) copy[offset] = 0xA0;
  // Taken only for the final store, once the new block is complete, so an earlier failure changes
  // nothing on the device.
  auto access = device.exclusive();
  auto block = device.sector_mut(layout.block);
  if (!block) return std::unexpected(block.error());
  std::copy(copy.begin(), copy.end(), block->begin());
  return {};
}

}  // namespace cbm

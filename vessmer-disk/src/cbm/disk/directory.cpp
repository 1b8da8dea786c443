/*
 * Converts a 32-byte directory slot to its in-memory entry and back, with no device access of its
 * own. Parsing settles the file kind first, because the kind decides how the nine extra bytes are
 * split; serializing follows whichever alternative the entry's variant holds. The
 * positioned-record methods wrap these two conversions and refuse an entry without a position or a
 * buffer shorter than a slot. The conversions themselves check no sizes, so a direct caller has to
 * pass a full slot.
 */
#include "vessmer-disk/src/cbm/disk/directory.hpp"

#include "vessmer-disk/src/cbm/disk/header.hpp"

#include <algorithm>

namespace cbm {
namespace {

constexpr std::size_t kTypeByte = 0x02;
constexpr std::size_t kNameOffset = 0x05;
constexpr std::size_t kExtraOffset = 0x15;
constexpr std::size_t kSizeOffset = 0x1E;

// Code 4 is settled before the GEOS bytes are looked at, since a relative file keeps its record
// length at 0x17. With bit 2 clear, a type byte of 0x83 and 1 at 0x17 gives GEOSVLIR, 0 there and
// 6 at 0x18 gives GEOSSequential, and 0 in both gives Linear.
FileKind kind_of_slot(std::span<const std::uint8_t> slot) {
  const std::uint8_t type = slot[kTypeByte];
  if ((type & 0x0F) == 4) return FileKind::Relative;
  if ((type & 0x04) == 0) {
    if (slot[0x17] == 1) return FileKind::GEOSVLIR;
    if (slot[0x17] == 0 && slot[0x18] != 0) return FileKind::GEOSSequential;
  }
  return FileKind::Linear;
}

}  // namespace

// The position takes part, so identical slots at two places in the directory compare unequal.
bool operator==(const DirectoryEntry& a, const DirectoryEntry& b) noexcept {
  return a.name == b.name && a.extra == b.extra && a.flag4 == b.flag4 && a.flag5 == b.flag5 &&
         a.locked == b.locked && a.closed == b.closed && a.file_type == b.file_type &&
         a.type_code == b.type_code && a.first_block == b.first_block &&
         a.block_count == b.block_count && a.position_in_directory == b.position_in_directory &&
         a.in_border_block == b.in_border_block && a.kind == b.kind;
}

DirectoryEntry DirectoryEntry::parse(std::span<const std::uint8_t> slot,
                                     std::optional<SectorPosition> position) {
  DirectoryEntry entry;
  const std::uint8_t type = slot[kTypeByte];
  entry.type_code = type & 0x0F;
  // Codes 5 to 15 have no enumerator and become Unknown; type_code keeps the nibble so that
  // serialize can write it back.
  entry.file_type =
      entry.type_code <= 4 ? static_cast<CbmFileType>(entry.type_code) : CbmFileType::Unknown;
  entry.kind = kind_of_slot(slot);
  // Each layout below accounts for all nine bytes (9, 2 + 1 + 6, or 2 + 1 + 1 + 5), so values it
  // does not understand still survive a rewrite.
  const auto extra = slot.subspan(kExtraOffset, 9);
  switch (entry.kind) {
    case FileKind::Linear: {
      ExtraBytes bytes;
      std::copy(extra.begin(), extra.end(), bytes.bytes.begin());
      entry.extra = bytes;
      break;
    }
    case FileKind::Relative: {
      SideSectors side{{extra[0], extra[1]}, extra[2], {}};
      std::copy(extra.begin() + 3, extra.end(), side.kept.begin());
      entry.extra = side;
      break;
    }
    case FileKind::GEOSSequential:
    case FileKind::GEOSVLIR: {
      GeosDetails geos{{extra[0], extra[1]}, extra[2], extra[3], {}};
      std::copy(extra.begin() + 4, extra.end(), geos.time_stamp.begin());
      entry.extra = geos;
      break;
    }
  }
  entry.first_block = {slot[3], slot[4]};
  entry.flag4 = (type & 0x10) != 0;
  entry.flag5 = (type & 0x20) != 0;
  entry.locked = (type & 0x40) != 0;
  entry.closed = (type & 0x80) != 0;
  // Only the run of 0xA0 at the end is cut. One inside the name stays, and a field of nothing but
  // 0xA0 gives an empty name.
  const auto name = slot.subspan(kNameOffset, kMaxNameLength);
  std::size_t length = name.size();
  while (length > 0 && name[length - 1] == 0xA0) --length;
  entry.name.assign(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
  // Low byte first: 0x2C then 0x01 is 300 blocks.
  entry.block_count = static_cast<std::uint16_t>(slot[kSizeOffset] | slot[kSizeOffset + 1] << 8);
  entry.position_in_directory = position;
  return entry;
}

void DirectoryEntry::serialize(std::span<std::uint8_t> slot) const {
  // file_type decides the code unless it is Unknown, so changing type_code alone has no effect on
  // an entry with a named type.
  const std::uint8_t code =
      file_type == CbmFileType::Unknown ? type_code : static_cast<std::uint8_t>(file_type);
  slot[kTypeByte] = static_cast<std::uint8_t>(flag4 << 4 | flag5 << 5 | locked << 6 | closed << 7 |
                                              (code & 0x0F));
  slot[3] = first_block.track;
  slot[4] = first_block.sector;
  const auto name_field = slot.subspan(kNameOffset, kMaxNameLength);
  // A longer name is cut here without an error; check_name_length is what reports one.
  const std::size_t length = std::min(name.size(), kMaxNameLength);
  std::fill(std::copy_n(name.begin(), length, name_field.begin()), name_field.end(), 0xA0);
  auto extra_field = slot.subspan(kExtraOffset, 9);
  // The layout comes from the alternative held in extra, not from kind, so code that changes one
  // has to keep the other in step.
  std::visit(
      [&](const auto& extra) {
        using T = std::decay_t<decltype(extra)>;
        if constexpr (std::is_same_v<T, ExtraBytes>) {
          std::copy(extra.bytes.begin(), extra.bytes.end(), extra_field.begin());
        } else if constexpr (std::is_same_v<T, SideSectors>) {
          extra_field[0] = extra.first_side_sector.track;
          extra_field[1] = extra.first_side_sector.sector;
          extra_field[2] = extra.record_length;
          std::copy(extra.kept.begin(), extra.kept.end(), extra_field.begin() + 3);
        } else {
          extra_field[0] = extra.info_block.track;
          extra_field[1] = extra.info_block.sector;
          extra_field[2] = extra.structure;
          extra_field[3] = extra.file_type;
          std::copy(extra.time_stamp.begin(), extra.time_stamp.end(), extra_field.begin() + 4);
        }
      },
      extra);
  slot[kSizeOffset] = static_cast<std::uint8_t>(block_count & 0xFF);
  slot[kSizeOffset + 1] = static_cast<std::uint8_t>(block_count >> 8);
}

// Touches only the two count bytes. Being static it updates no entry, so an entry in memory needs
// the returned count to stay in step. FF 00 becomes 00 01 and 256 is returned.
std::uint16_t DirectoryEntry::add_stored_block(std::span<std::uint8_t> slot) {
  const auto count =
      static_cast<std::uint16_t>((slot[kSizeOffset] | slot[kSizeOffset + 1] << 8) + 1);
  slot[kSizeOffset] = static_cast<std::uint8_t>(count & 0xFF);
  slot[kSizeOffset + 1] = static_cast<std::uint8_t>(count >> 8);
  return count;
}

void DirectoryEntry::reset() {
  first_block = {0, 0};
  flag4 = flag5 = locked = closed = false;
  file_type = CbmFileType::DEL;
  // Zeros rather than an empty name, because serialize would fill an empty name with 0xA0.
  name.assign(kMaxNameLength, 0x00);
  extra = ExtraBytes{};
  block_count = 0;
}

IoResult<RecordPlace> DirectoryEntry::position() const {
  if (!position_in_directory) return disk_fail(DiskError::Unpositioned);
  return RecordPlace{position_in_directory->track, position_in_directory->sector,
                     position_in_directory->offset, kEntrySize};
}

// The current position is handed to parse and so outlives the replacement of all fields. On either
// error the entry is left as it was.
IoResult<void> DirectoryEntry::read_from(std::span<const std::uint8_t> bytes) {
  if (!position_in_directory) return disk_fail(DiskError::Unpositioned);
  if (bytes.size() < kEntrySize) return disk_fail(DiskError::ReadUnderrun);
  *this = parse(bytes, position_in_directory);
  return {};
}

// Both checks come before serialize, so a refused write changes no byte of the buffer.
IoResult<void> DirectoryEntry::write_to(std::span<std::uint8_t> bytes) const {
  if (!position_in_directory) return disk_fail(DiskError::Unpositioned);
  if (bytes.size() < kEntrySize) return disk_fail(DiskError::WriteUnderrun);
  serialize(bytes);
  return {};
}

IoResult<void> check_name_length(std::span<const std::uint8_t> name) {
  if (name.size() > kMaxNameLength) return disk_fail(DiskError::FilenameTooLong);
  return {};
}

}  // namespace cbm

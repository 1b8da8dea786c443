/*
 * Turns track and sector numbers into byte ranges of an image and hands out views or copies of
 * them. Block access passes through one location check, and the mutable paths test for a writable
 * image before it. The views point into the storage and claim no access themselves, so a caller
 * takes shared() or exclusive() first and keeps the guard while using the view, as read_block()
 * does.
 */
#include "vessmer-disk/src/cbm/disk/block.hpp"

#include "platform/src/invariant.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <algorithm>
#include <cstdio>

namespace cbm {

// The source gives up its device, so only the new guard releases the use; otherwise it would be
// released twice.
BlockAccess::BlockAccess(BlockAccess&& other) noexcept
    : device_(std::exchange(other.device_, nullptr)), exclusive_(other.exclusive_) {}

BlockAccess::~BlockAccess() {
  if (device_ == nullptr) return;
  if (exclusive_) {
    device_->exclusive_use_ = false;
  } else {
    --device_->shared_uses_;
  }
}

// The result must be kept in a variable: a discarded temporary gives the use back at the end of
// the statement.
BlockAccess BlockDevice::shared() {
  ZQM_INVARIANT(!exclusive_use_, "shared block access while a writer holds the device");
  ++shared_uses_;
  return BlockAccess(this, false);
}

// A shared use cannot be upgraded: the holder must let its guard go before asking for this.
BlockAccess BlockDevice::exclusive() {
  ZQM_INVARIANT(!exclusive_use_ && shared_uses_ == 0,
                "exclusive block access while the device is in use");
  exclusive_use_ = true;
  return BlockAccess(this, true);
}

IoResult<Block> read_block(BlockDevice& device, Location location) {
  auto access = device.shared();
  return device.read_sector(location);
}

IoResult<std::size_t> block_offset(const Geometry& geometry, std::size_t length,
                                   Location location) {
  if (location.track < 1 || location.track > geometry.track_count) {
    return disk_fail(DiskError::InvalidLocation);
  }
  // Indexed by the track number itself, unlike the availability map, where track 1 is entry 0.
  const TrackInfo& track = geometry.tracks[location.track];
  if (location.sector >= track.sectors) return disk_fail(DiskError::InvalidLocation);
  const std::size_t offset = track.offset + kBlockSize * location.sector;
  // Checked per block, so in a truncated image the blocks before the cut stay readable.
  if (offset + kBlockSize > length) return disk_fail(DiskError::InvalidOffset);
  return offset;
}

IoResult<std::size_t> ImageBlockDevice::block_offset(Location location) const {
  // The qualifier is needed: inside the class, the member of the same name hides the free
  // function.
  return cbm::block_offset(geometry_, storage_.bytes().size(), location);
}

IoResult<void> ImageBlockDevice::check_writable() const {
  if (!storage_.writable()) return disk_fail(DiskError::ReadOnly);
  return {};
}

IoResult<std::span<const std::uint8_t>> ImageBlockDevice::sector(Location location) const {
  auto offset = block_offset(location);
  if (!offset) return std::unexpected(offset.error());
  return storage_.bytes().subspan(*offset, kBlockSize);
}

IoResult<std::span<std::uint8_t>> ImageBlockDevice::sector_mut(Location location) {
  // Comes first, so a read-only image reports ReadOnly even for a bad location.
  if (auto writable = check_writable(); !writable) return std::unexpected(writable.error());
  auto offset = block_offset(location);
  if (!offset) return std::unexpected(offset.error());
  return storage_.bytes_mut(*offset, kBlockSize);
}

IoResult<std::optional<std::span<const std::uint8_t>>> ImageBlockDevice::error_table() const {
  if (!geometry_.error_table) return std::nullopt;
  // An image shorter than its block data yields an empty table instead of a start past the end.
  const std::size_t start = std::min(geometry_.data_size(), storage_.bytes().size());
  return std::optional(storage_.bytes().subspan(start));
}

IoResult<std::optional<std::span<std::uint8_t>>> ImageBlockDevice::error_table_mut() {
  if (auto writable = check_writable(); !writable) return std::unexpected(writable.error());
  if (!geometry_.error_table) return std::nullopt;
  const std::size_t start = std::min(geometry_.data_size(), storage_.bytes().size());
  return std::optional(storage_.bytes_mut(start, storage_.bytes().size() - start));
}

IoResult<void> ImageBlockDevice::flush() {
  return storage_.flush();
}

IoResult<Block> ImageBlockDevice::read_sector(Location location) const {
  auto view = sector(location);
  if (!view) return std::unexpected(view.error());
  Block copy;
  std::copy(view->begin(), view->end(), copy.begin());
  return copy;
}

IoResult<std::span<const std::uint8_t>> ImageBlockDevice::sector_range(Location location,
                                                                       std::uint8_t start,
                                                                       std::uint8_t length) const {
  auto view = sector(location);
  if (!view) return std::unexpected(view.error());
  // Clipped at the block's end, not refused: start 250 with length 20 returns 6 bytes.
  return view->subspan(start, std::min<std::size_t>(length, kBlockSize - start));
}

// The record names its place before any bytes are read, then gets a slice that is clipped to the
// block and so may be shorter than the length it asked for.
IoResult<void> ImageBlockDevice::read_record(PositionedRecord& record) const {
  auto place = record.position();
  if (!place) return std::unexpected(place.error());
  auto view = sector({place->track, place->sector});
  if (!view) return std::unexpected(view.error());
  return record.read_from(view->subspan(
      place->offset, std::min<std::size_t>(place->length, kBlockSize - place->offset)));
}

IoResult<void> ImageBlockDevice::write_record(const PositionedRecord& record) {
  auto place = record.position();
  if (!place) return std::unexpected(place.error());
  auto view = sector_mut({place->track, place->sector});
  if (!view) return std::unexpected(view.error());
  return record.write_to(view->subspan(
      place->offset, std::min<std::size_t>(place->length, kBlockSize - place->offset)));
}

// Stops at the first block that cannot be read or text that cannot be written; what came before
// has already gone to the sink.
IoResult<void> ImageBlockDevice::dump(ByteWriter& sink) const {
  char line[64];
  for (std::uint8_t t = 1; t <= geometry_.track_count; ++t) {
    for (std::uint8_t s = 0; s < geometry_.tracks[t].sectors; ++s) {
      auto view = sector({t, s});
      if (!view) return std::unexpected(view.error());
      std::snprintf(line, sizeof line, "\ntrack %02u sector %02u\n", t, s);
      if (auto w = write_text(sink, line); !w) return w;
      if (auto w = write_text(sink, util::hex_dump(*view) + "\n"); !w) return w;
    }
  }
  auto table = error_table();
  if (!table) return std::unexpected(table.error());
  if (!*table) return {};
  if (auto w = write_text(sink, "\nError table:\n"); !w) return w;
  const auto bytes = **table;
  for (std::uint8_t t = 1; t <= geometry_.track_count; ++t) {
    std::string row;
    std::snprintf(line, sizeof line, "track %02u: ", t);
    row = line;
    const TrackInfo& track = geometry_.tracks[t];
    for (std::uint8_t s = 0; s < track.sectors; ++s) {
      // The table has one byte per block in track order: with first_block 21, sector 4 is byte 25.
      // Blocks past its end print as 00.
      const std::size_t at = std::size_t{track.first_block} + s;
      std::snprintf(line, sizeof line, "%02x ", at < bytes.size() ? bytes[at] : 0);
      row += line;
    }
    row += '\n';
    if (auto w = write_text(sink, row); !w) return w;
  }
  return {};
}

}  // namespace cbm

/*
 * Opens, creates, formats and edits D64, D71 and D81 images through one disk class. Opening
 * matches the image size to a geometry, puts a block device over the storage and lets reload fill
 * the cached header, layout and block map; calls that need a cached part that is absent answer
 * Unformatted. Directory reads run through an iterator over the directory chain and then the GEOS
 * border block. A new file takes a free slot, then a first block, then has its entry written. Open
 * files share the disk's device and map cell, so they work on the same state as the disk.
 */
#include "vessmer-disk/src/cbm/image_disk/disk.hpp"

#include "platform/src/ascii_case.hpp"
#include "platform/src/invariant.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace cbm {
namespace {

// The slots of one directory block that follow a position, as entries.
DirectoryEntry slot_entry(const Bytes& block, Location at, std::size_t slot) {
  // The offset fits a byte because a block holds eight entries of 32 bytes: the last slot, 7,
  // starts at 224.
  const SectorPosition position{at.track, at.sector, static_cast<std::uint8_t>(slot * kEntrySize)};
  return DirectoryEntry::parse(std::span(block).subspan(slot * kEntrySize, kEntrySize), position);
}

// A D81's two map blocks carry the link, the version, its complement and the ID that 1581 DOS
// reads before the map itself (bytes 0x10 on); formatting writes them, the map never does.
IoResult<void> write_d81_map_headers(BlockDevice& device, const DiskHeader& header) {
  const std::uint8_t version = header.dos_version;
  const std::array<std::pair<Location, std::array<std::uint8_t, 2>>, 2> blocks{{
      {{40, 1}, {40, 2}},
      {{40, 2}, {0x00, 0xFF}},
  }};
  for (const auto& [at, link] : blocks) {
    auto access = device.exclusive();
    auto block = device.sector_mut(at);
    if (!block) return std::unexpected(block.error());
    // The fourth byte is the bitwise complement of the third: version 0x44 gives 0xBB. The cast is
    // needed because ~ works on a promoted int.
    const std::array<std::uint8_t, 8> head{
        link[0],      link[1],      version, static_cast<std::uint8_t>(~version),
        header.id[0], header.id[1], 0xC0,    0x00};
    // Only the first eight bytes are replaced, so the rest of the block stays as it was.
    std::copy(head.begin(), head.end(), block->begin());
  }
  return {};
}

// A last directory block may end before its last byte; the slots from the one it cuts short on
// were never part of the directory. Linking the block on makes all of it directory, so those
// bytes are cleared to free slots first, rather than shown as entries.
void clear_past_end(std::span<std::uint8_t> last) {
  // In a last block, byte 1 is the index of the last byte in use, hence the + 1, done in size_t so
  // that 0xFF gives 256 and not 0. Rounding down to a slot start includes the slot that was cut
  // short: 0x4F gives 80 bytes used, so clearing starts at 64, the start of slot 2. With 0xFF
  // nothing is cleared.
  const std::size_t used = std::size_t{last[1]} + 1;
  // When not even the first slot is whole, the rounding gives 0; the minimum of 2 keeps the link
  // bytes from being wiped.
  const std::size_t from = std::max<std::size_t>(2, used / kEntrySize * kEntrySize);
  std::fill(last.begin() + static_cast<std::ptrdiff_t>(from), last.end(), 0);
}

}  // namespace

// Each call resumes where the last one stopped, using the members as its state: a pending error
// first, then the slots of the current chain block, then further chain blocks, then the border
// block. Free slots are skipped. Once ended_ is set, every later call returns nullopt.
std::optional<IoResult<DirectoryEntry>> DirectoryIterator::next() {
  if (ended_) return std::nullopt;
  if (first_error_) {
    ended_ = true;
    return std::unexpected(*first_error_);
  }
  while (chain_) {
    if (block_) {
      // Only slots that lie wholly within the block's data count, so a slot cut short by an early
      // end is not read. slot_ moves on before the entry is returned, so the next call starts
      // behind it.
      while ((slot_ + 1) * kEntrySize <= block_->data.size()) {
        auto entry = slot_entry(block_->data, block_->location, slot_++);
        if (!entry.is_free()) return entry;
      }
      block_.reset();
    }
    auto step = chain_->next();
    if (!step) {
      chain_.reset();
      break;
    }
    // An error in the chain is reported once and drops the chain without ending the walk: a caller
    // that goes on still gets the border block's entries.
    if (!*step) {
      chain_.reset();
      return std::unexpected(step->error());
    }
    block_ = std::move(**step);
    slot_ = 0;
  }
  // The border block was read when the iterator was made, but a failure of that read surfaces only
  // here, after the chain's entries, and ends the walk.
  if (border_) {
    if (!*border_) {
      ended_ = true;
      return std::unexpected(border_->error());
    }
    const Block& block = **border_;
    while (border_slot_ < kBlockSize / kEntrySize) {
      // The slot is counted before it is parsed, so both the skip of a free slot and the return of
      // a used one leave border_slot_ on the next.
      const std::size_t slot = border_slot_++;
      auto entry = DirectoryEntry::parse(std::span(block).subspan(slot * kEntrySize, kEntrySize),
                                         std::nullopt);
      if (entry.is_free()) continue;
      entry.position_in_directory =
          border_position_ ? SectorPosition{border_position_->track, border_position_->sector,
                                            static_cast<std::uint8_t>(slot * kEntrySize)}
                           : std::optional<SectorPosition>{};
      entry.in_border_block = true;
      return entry;
    }
  }
  ended_ = true;
  return std::nullopt;
}

// Header, layout and map start out empty; reload or format has to run before the calls that depend
// on them can succeed.
ImageDisk::ImageDisk(DiskType type, std::shared_ptr<ImageBlockDevice> device)
    : type_(type), device_(std::move(device)) {}

IoResult<DiskLayout> ImageDisk::layout() const {
  if (!layout_) return disk_fail(DiskError::Unformatted);
  return *layout_;
}

// The pointer leads into this disk's own layout_, so set_layout or reload can overwrite or destroy
// what it points to.
IoResult<DiskLayout*> ImageDisk::layout_mut() {
  if (!layout_) return disk_fail(DiskError::Unformatted);
  return &*layout_;
}

IoResult<DiskHeader> ImageDisk::header() const {
  if (!header_) return disk_fail(DiskError::Unformatted);
  return *header_;
}

// The write check comes first, so an image that can't be written reports that even when it is also
// unformatted. Changes made through the pointer stay in memory until write_header is called.
IoResult<DiskHeader*> ImageDisk::header_mut() {
  if (auto writable = device_->check_writable(); !writable) {
    return std::unexpected(writable.error());
  }
  if (!header_) return disk_fail(DiskError::Unformatted);
  return &*header_;
}

IoResult<void> ImageDisk::write_header() {
  if (!header_) return disk_fail(DiskError::Unformatted);
  return cbm::write_header(*header_, *device_, *native_layout().header);
}

IoResult<SharedBam> ImageDisk::bam() const {
  if (!bam_) return disk_fail(DiskError::Unformatted);
  return bam_;
}

// Open files hold the same map cell as the disk. A new map therefore goes into the existing cell,
// where those files find it, and a fresh cell is made only when there is none. When the map goes
// away it is detached first, since others may keep the cell alive after the disk lets go of it.
void ImageDisk::set_bam(std::optional<Bam> bam) {
  if (!bam) {
    if (bam_) bam_->borrow()->detach();
    bam_.reset();
  } else if (bam_) {
    bam_->replace(std::move(*bam));
  } else {
    bam_ = std::make_shared<BamCell>(std::move(*bam));
  }
}

// Rebuilds the cached state from the device and reports no error itself. An unreadable header
// clears all three parts. An unreadable map clears only the map: the directory can still be
// listed, while opening files and counting free blocks answer Unformatted.
void ImageDisk::reload() {
  auto header = read_header(*device_, *native_layout().header);
  if (!header) {
    header_.reset();
    layout_.reset();
    set_bam(std::nullopt);
    return;
  }
  // A copy is taken because the GEOS flag belongs to this disk, not to the image type. It is read
  // from the header before the header is moved away on the next step.
  DiskLayout layout = native_layout();
  layout.geos = header->geos.has_value();
  header_ = std::move(*header);
  layout_ = layout;
  auto map = Bam::read(device_, layout);
  if (map) {
    set_bam(std::move(*map));
  } else {
    set_bam(std::nullopt);
  }
}

// Writes an empty disk in order: all blocks zeroed, the directory block, the header, the D81 map
// headers, then the map. The native layout is used throughout, so a disk that was never formatted,
// and has no cached layout, can be formatted too.
IoResult<void> ImageDisk::format(std::span<const std::uint8_t> name,
                                 std::array<std::uint8_t, 2> id) {
  const DiskLayout& layout = native_layout();
  const Geometry& geometry = device_->geometry();
  // Tracks are numbered up to and including track_count, and index the geometry's table directly;
  // sectors count from 0.
  for (std::uint8_t t = layout.first_track; t <= geometry.track_count; ++t) {
    for (std::uint8_t s = 0; s < geometry.tracks[t].sectors; ++s) {
      auto access = device_->exclusive();
      auto block = device_->sector_mut({t, s});
      if (!block) return std::unexpected(block.error());
      std::fill(block->begin(), block->end(), 0);
    }
  }
  {
    auto access = device_->exclusive();
    // Link bytes 0x00 and 0xFF mean no next block and all 256 bytes in use, so the zeroed block
    // counts as eight whole free slots.
    auto block = device_->sector_mut(layout.first_directory_block());
    if (!block) return std::unexpected(block.error());
    (*block)[0] = 0x00;
    (*block)[1] = 0xFF;
  }
  const HeaderLayout& header_layout = *layout.header;
  DiskHeader header;
  header.name.assign(name.begin(), name.end());
  header.first_directory_block = layout.first_directory_block();
  header.id = id;
  header.dos_type = {header_layout.new_dos_type[0], header_layout.new_dos_type[1]};
  header.dos_version = header_layout.new_version;
  if (auto written = cbm::write_header(header, *device_, header_layout); !written) return written;
  if (layout.type == DiskType::D81) {
    if (auto written = write_d81_map_headers(*device_, header); !written) return written;
  }
  set_header(header);
  Bam map = Bam::blank(device_, layout);
  // The blank map knows nothing of the blocks the disk itself uses; without these allocations they
  // could be handed out to files.
  for (const auto& block : layout.system_blocks()) {
    if (auto used = map.allocate(block.track, block.sector); !used) return used;
  }
  // The map is written before it is moved into the shared cell, so a failed write leaves the
  // cell's previous map in place.
  if (auto written = map.write(); !written) return written;
  set_bam(std::move(map));
  {
    auto access = device_->exclusive();
    if (auto flushed = device_->flush(); !flushed) return flushed;
  }
  // Reading everything back also sets layout_, which no earlier step here does; a disk that was
  // unformatted until now would otherwise still answer Unformatted.
  reload();
  return {};
}

// Never fails outright: on an unformatted disk the error is stored in the iterator and comes out
// of its first next().
DirectoryIterator ImageDisk::entries() const {
  DirectoryIterator it;
  if (!layout_ || !header_) {
    it.first_error_ = to_io_error(DiskError::Unformatted);
    return it;
  }
  it.chain_.emplace(device_, layout_->first_directory_block());
  if (header_->geos) {
    it.border_ = cbm::read_block(*device_, header_->geos->border_block);
    it.border_position_ = header_->geos->border_block;
  }
  return it;
}

// Names are compared byte for byte, with no wildcards or case folding, and the first match in
// directory order wins if a name occurs twice. A read error met before the match ends the search,
// so NotFound means the whole directory was walked.
IoResult<DirectoryEntry> ImageDisk::find_entry(std::span<const std::uint8_t> name) const {
  auto it = entries();
  while (auto step = it.next()) {
    if (!*step) return std::unexpected(step->error());
    if (std::ranges::equal((*step)->name, name)) return std::move(**step);
  }
  return disk_fail(DiskError::NotFound);
}

// Returns the first free slot in chain order and extends the directory only when there is none;
// border slots are not offered. The slot is not reserved: until an entry is written into it,
// another call finds the same one.
IoResult<DirectoryEntry> ImageDisk::free_entry() {
  if (!layout_) return disk_fail(DiskError::Unformatted);
  ChainIterator chain(device_, layout_->first_directory_block());
  std::optional<Location> last;
  while (auto step = chain.next()) {
    if (!*step) return std::unexpected(step->error());
    const ChainBlock& block = **step;
    for (std::size_t slot = 0; (slot + 1) * kEntrySize <= block.data.size(); ++slot) {
      auto entry = slot_entry(block.data, block.location, slot);
      if (entry.is_free()) return entry;
    }
    last = block.location;
  }
  return grow_directory(last);
}

// The new block is cleared and marked used before the old last block is linked to it, so the chain
// never leads to a block with stale contents or one the map still calls free.
IoResult<DirectoryEntry> ImageDisk::grow_directory(std::optional<Location> last) {
  if (!bam_) return disk_fail(DiskError::Unformatted);
  // The lambda ends the borrow of the map before the device is accessed and the map is borrowed
  // again below.
  IoResult<Location> fresh = [&] {
    auto map = bam_->borrow();
    return map->next_free(last);
  }();
  if (!fresh) return std::unexpected(fresh.error());
  Bytes bytes(kBlockSize, 0);
  {
    auto access = device_->exclusive();
    auto block = device_->sector_mut(*fresh);
    if (!block) return std::unexpected(block.error());
    std::fill(block->begin(), block->end(), 0);
    (*block)[1] = 0xFF;
    // The copy lets the first slot be parsed after the access to the device has ended.
    std::copy(block->begin(), block->end(), bytes.begin());
  }
  auto entry = slot_entry(bytes, *fresh, 0);
  {
    auto map = bam_->borrow();
    if (auto used = map->allocate(fresh->track, fresh->sector); !used) {
      return std::unexpected(used.error());
    }
  }
  if (last) {
    auto access = device_->exclusive();
    auto block = device_->sector_mut(*last);
    if (!block) return std::unexpected(block.error());
    // Must come before the linking: it reads byte 1 as the end of the data, and the link
    // overwrites that byte with a sector number.
    clear_past_end(*block);
    link_bytes(*fresh, *block);
  }
  return entry;
}

IoResult<void> ImageDisk::write_entry(const DirectoryEntry& entry) {
  auto access = device_->exclusive();
  return device_->write_record(entry);
}

// All or nothing: the first error discards the entries collected so far. Callers that want the
// readable part use entries().
IoResult<std::vector<DirectoryEntry>> ImageDisk::directory() const {
  std::vector<DirectoryEntry> out;
  auto it = entries();
  while (auto step = it.next()) {
    if (!*step) return std::unexpected(step->error());
    out.push_back(std::move(**step));
  }
  return out;
}

// Success is find_entry failing with NotFound. Any other failure is passed on, since a directory
// that could not be read to its end doesn't prove the name unused.
IoResult<void> ImageDisk::check_name_unused(std::span<const std::uint8_t> name) const {
  auto found = find_entry(name);
  if (found) return disk_fail(DiskError::FileExists);
  const auto code = disk_error_of(found.error());
  if (code == DiskError::NotFound) return {};
  if (code) return disk_fail(*code);
  return std::unexpected(found.error());
}

// The checks run in the order old name present, new name's length, new name unused, and nothing is
// written until all pass. Renaming a file to its present name answers FileExists, because the
// search finds the file itself.
IoResult<void> ImageDisk::rename(std::span<const std::uint8_t> old_name,
                                 std::span<const std::uint8_t> new_name) {
  auto entry = find_entry(old_name);
  if (!entry) return std::unexpected(entry.error());
  if (auto length = check_name_length(new_name); !length) return length;
  if (auto unused = check_name_unused(new_name); !unused) return unused;
  entry->name.assign(new_name.begin(), new_name.end());
  return write_entry(*entry);
}

IoResult<CbmFile> ImageDisk::open_file(std::span<const std::uint8_t> name) const {
  auto entry = find_entry(name);
  if (!entry) return std::unexpected(entry.error());
  return open_entry(*entry);
}

IoResult<CbmFile> ImageDisk::open_entry(const DirectoryEntry& entry) const {
  if (!bam_) return disk_fail(DiskError::Unformatted);
  return cbm::open_file(device_, bam_, entry);
}

IoResult<CbmFile> ImageDisk::create_file(std::span<const std::uint8_t> name, CbmFileType type,
                                         std::uint8_t type_code, bool reserved) {
  ZQM_INVARIANT(!reserved, "the reserved flag of a new file is clear");
  if (auto length = check_name_length(name); !length) return std::unexpected(length.error());
  if (auto unused = check_name_unused(name); !unused) return std::unexpected(unused.error());
  // This step may already extend the directory on the disk, so the checks that can refuse the name
  // come before it.
  auto entry = free_entry();
  if (!entry) return std::unexpected(entry.error());
  return create_in_slot(std::move(*entry), name, type, type_code);
}

// Allocates and prepares the first block before writing the entry, so a written entry always
// points to a block that belongs to it. Expects a free slot and a name already checked; neither is
// tested here.
IoResult<CbmFile> ImageDisk::create_in_slot(DirectoryEntry entry,
                                            std::span<const std::uint8_t> name, CbmFileType type,
                                            std::uint8_t type_code) {
  if (!bam_) return disk_fail(DiskError::Unformatted);
  IoResult<Location> first = [&]() -> IoResult<Location> {
    auto map = bam_->borrow();
    auto found = map->next_free(std::nullopt);
    if (!found) return found;
    if (auto used = map->allocate(found->track, found->sector); !used) {
      return std::unexpected(used.error());
    }
    return found;
  }();
  if (!first) return std::unexpected(first.error());
  // Undoes the allocation when a later step fails, so the block isn't lost to a file that was
  // never entered. If the freeing fails as well, its error is returned instead of the first one.
  const auto give_back = [&](const IoError& error) -> IoResult<CbmFile> {
    auto map = bam_->borrow();
    if (auto freed = map->free(first->track, first->sector); !freed) {
      return std::unexpected(freed.error());
    }
    return std::unexpected(error);
  };
  {
    auto access = device_->exclusive();
    // Link bytes 0x00 and 0x01 mark a last block whose last used byte is byte 1, the link itself:
    // the file starts with no data.
    auto block = device_->sector_mut(*first);
    if (!block) return give_back(block.error());
    (*block)[0] = 0x00;
    (*block)[1] = 0x01;
  }
  // The slot may still hold the fields of a deleted file. The reset has to come before the
  // assignments, which it would otherwise undo.
  entry.reset();
  entry.closed = true;
  entry.file_type = type;
  // The caller's type_code counts only for an Unknown type; a known type's own value is stored and
  // the argument ignored.
  entry.type_code = type == CbmFileType::Unknown ? type_code : static_cast<std::uint8_t>(type);
  entry.first_block = *first;
  entry.name.assign(name.begin(), name.end());
  // An empty file already occupies its first block, so the count starts at 1.
  entry.block_count = 1;
  entry.kind = FileKind::Linear;
  if (auto written = write_entry(entry); !written) return give_back(written.error());
  return CbmFile(LinearFile(device_, bam_, std::move(entry)));
}

// Walks the directory twice: through entries() for the names, which include those in the border
// block, and along the chain for the free slots, which do not.
IoResult<void> FileBatch::scan() {
  std::set<Bytes> names;
  auto it = disk_.entries();
  while (auto step = it.next()) {
    if (!*step) return std::unexpected(step->error());
    names.insert((*step)->name);
  }
  if (!disk_.layout_) return disk_fail(DiskError::Unformatted);
  std::vector<SectorPosition> free_slots;
  std::optional<Location> last;
  ChainIterator chain(disk_.device_, disk_.layout_->first_directory_block());
  while (auto step = chain.next()) {
    if (!*step) return std::unexpected(step->error());
    const ChainBlock& block = **step;
    for (std::size_t slot = 0; (slot + 1) * kEntrySize <= block.data.size(); ++slot) {
      if (slot_entry(block.data, block.location, slot).is_free()) {
        free_slots.push_back({block.location.track, block.location.sector,
                              static_cast<std::uint8_t>(slot * kEntrySize)});
      }
    }
    last = block.location;
  }
  // The members change only after both walks have succeeded; a failed scan leaves the batch's
  // earlier state as it was.
  names_ = std::move(names);
  free_slots_ = std::move(free_slots);
  next_slot_ = 0;
  last_block_ = last;
  scanned_ = true;
  return {};
}

IoResult<CbmFile> FileBatch::create_file(std::span<const std::uint8_t> name, CbmFileType type,
                                         std::uint8_t type_code) {
  if (auto length = check_name_length(name); !length) return std::unexpected(length.error());
  // A directory that cannot be walked whole gets the single file's answer, error and all.
  if (!scanned_ && !scan()) return disk_.create_file(name, type, type_code);
  const Bytes key(name.begin(), name.end());
  if (names_.contains(key)) return disk_fail(DiskError::FileExists);
  std::optional<DirectoryEntry> entry;
  bool rescan_after = false;
  if (next_slot_ < free_slots_.size()) {
    // The slot is parsed from the device now, not kept from the scan. The access ends with this
    // branch, before create_in_slot asks for exclusive access.
    const SectorPosition at = free_slots_[next_slot_];
    auto access = disk_.device_->shared();
    auto block = disk_.device_->sector({at.track, at.sector});
    if (!block) return std::unexpected(block.error());
    entry = DirectoryEntry::parse(block->subspan(at.offset, kEntrySize), at);
  } else {
    // Growing past a last block that ended early turns its cleared tail into free slots that
    // come before the new block's; the next file finds them by walking the directory again.
    if (last_block_) {
      auto access = disk_.device_->shared();
      auto last = disk_.device_->sector(*last_block_);
      // Has to be read before the growth, which replaces byte 1 with a link. For example, 0x7F
      // means slots 0 to 3 are directory; growing frees slots 4 to 7 of that block, and they must
      // be filled before the new one.
      rescan_after = last && (*last)[1] != 0xFF;
    }
    auto grown = disk_.grow_directory(last_block_);
    if (!grown) return std::unexpected(grown.error());
    const Location fresh{grown->position_in_directory->track, grown->position_in_directory->sector};
    free_slots_.resize(next_slot_);
    // All eight slots are queued, including slot 0, which the current file is about to take:
    // next_slot_ points to it until the increment below.
    for (std::size_t slot = 0; slot < kBlockSize / kEntrySize; ++slot) {
      free_slots_.push_back(
          {fresh.track, fresh.sector, static_cast<std::uint8_t>(slot * kEntrySize)});
    }
    last_block_ = fresh;
    entry = std::move(*grown);
  }
  auto file = disk_.create_in_slot(std::move(*entry), name, type, type_code);
  if (!file) return file;
  // Slot and name count as taken only once the file exists, so after a failure the next call tries
  // the same slot again and may use the same name.
  ++next_slot_;
  names_.insert(key);
  if (rescan_after) scanned_ = false;
  return file;
}

IoResult<Block> ImageDisk::read_block(Location location) const {
  return cbm::read_block(*device_, location);
}

// Demands exactly one block: longer input is refused with WriteUnderrun just as shorter input is.
// The map is not consulted or changed, so writing a block does not allocate it.
IoResult<void> ImageDisk::write_block(Location location, std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kBlockSize) return disk_fail(DiskError::WriteUnderrun);
  auto access = device_->exclusive();
  auto block = device_->sector_mut(location);
  if (!block) return std::unexpected(block.error());
  std::copy(bytes.begin(), bytes.end(), block->begin());
  return {};
}

IoResult<void> ImageDisk::dump(ByteWriter& sink) const {
  auto access = device_->shared();
  return device_->dump(sink);
}

IoResult<std::vector<ValidationFinding>> ImageDisk::validate() const {
  return validate_disk(*this);
}

IoResult<std::size_t> ImageDisk::blocks_free() const {
  if (!bam_) return disk_fail(DiskError::Unformatted);
  auto map = bam_->borrow();
  return map->blocks_free();
}

// An image is accepted only if its length equals that of one of the type's geometries. On a
// mismatch the storage is released, its result ignored, and InvalidLayout returned, which
// open_image takes as the sign to try another type.
IoResult<std::unique_ptr<ImageDisk>> open_storage(DiskType type, ImageStorage storage) {
  const auto geometries = geometries_of(type);
  const auto found = std::ranges::find_if(
      geometries, [&](const Geometry& g) { return g.image_size() == storage.length(); });
  if (found == geometries.end()) {
    (void)storage.release();
    return disk_fail(DiskError::InvalidLayout);
  }
  auto device = std::make_shared<ImageBlockDevice>(std::move(storage), *found);
  auto disk = std::make_unique<ImageDisk>(type, std::move(device));
  // An unreadable header is no failure here: the disk is returned in its unformatted state, ready
  // for format.
  disk->reload();
  return disk;
}

IoResult<std::unique_ptr<ImageDisk>> open_d64(ImageStorage storage) {
  return open_storage(DiskType::D64, std::move(storage));
}
IoResult<std::unique_ptr<ImageDisk>> open_d71(ImageStorage storage) {
  return open_storage(DiskType::D71, std::move(storage));
}
IoResult<std::unique_ptr<ImageDisk>> open_d81(ImageStorage storage) {
  return open_storage(DiskType::D81, std::move(storage));
}

// A known extension settles the type, and a size that doesn't fit it is an error. With any other
// extension, the types are tried in turn by size.
IoResult<std::unique_ptr<ImageDisk>> open_image(const std::string& path, bool writable,
                                                SyncMode sync) {
  // Each attempt maps the file anew, because open_storage takes the storage over and releases it
  // on a mismatch.
  const auto map = [&]() {
    return writable ? ImageStorage::map_file_writable(path, sync)
                    : ImageStorage::map_file_readonly(path);
  };
  std::string extension;
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot counts only after the last slash: "disks.d64/backup" has its dot in the folder name and
  // so has no extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    extension = path.substr(dot + 1);
    for (auto& c : extension) c = platform::ascii_lower(c);
  }
  constexpr std::array<std::pair<std::string_view, DiskType>, 3> kTypes{
      {{"d64", DiskType::D64}, {"d71", DiskType::D71}, {"d81", DiskType::D81}}};
  for (const auto& [name, type] : kTypes) {
    if (extension != name) continue;
    auto storage = map();
    if (!storage) return std::unexpected(storage.error());
    return open_storage(type, std::move(*storage));
  }
  IoResult<std::unique_ptr<ImageDisk>> result = disk_fail(DiskError::InvalidLayout);
  for (const auto& [name, type] : kTypes) {
    auto storage = map();
    if (!storage) return std::unexpected(storage.error());
    result = open_storage(type, std::move(*storage));
    // Only InvalidLayout leads on to the next type; success or any other error is final.
    if (result || disk_error_of(result.error()) != DiskError::InvalidLayout) return result;
  }
  return result;
}

// Sizes the file and opens it as a disk, but formats nothing; an existing file keeps its bytes up
// to the new size and loses those beyond it.
static IoResult<std::unique_ptr<ImageDisk>> create(DiskType type, const std::string& path,
                                                   const Geometry& geometry, bool create_new,
                                                   SyncMode sync) {
  // O_EXCL makes the open fail if the file exists, in one step with creating it. Without O_CREAT a
  // missing file is an error.
  const int flags = O_RDWR | O_CLOEXEC | (create_new ? O_CREAT | O_EXCL : 0);
  platform::UniqueFd fd(::open(path.c_str(), flags, 0666));
  if (!fd) return std::unexpected(os_io_error(errno, "cannot open " + path));
  // open_storage recognises an image by its exact length, so the file must have its final size
  // before it is mapped.
  if (::ftruncate(fd.get(), static_cast<off_t>(geometry.image_size())) != 0) {
    return std::unexpected(os_io_error(errno, "cannot resize " + path));
  }
  fd.reset();
  auto storage = ImageStorage::map_file_writable(path, sync);
  if (!storage) return std::unexpected(storage.error());
  return open_storage(type, std::move(*storage));
}

IoResult<std::unique_ptr<ImageDisk>> create_d64(const std::string& path, const Geometry& geometry,
                                                bool create_new, SyncMode sync) {
  return create(DiskType::D64, path, geometry, create_new, sync);
}

IoResult<std::unique_ptr<ImageDisk>> create_d81(const std::string& path, const Geometry& geometry,
                                                bool create_new, SyncMode sync) {
  return create(DiskType::D81, path, geometry, create_new, sync);
}

}  // namespace cbm

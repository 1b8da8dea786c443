/*
 * Turns directory entries into file handles and carries out their operations on the disk's
 * sectors. open_file picks the handle by the entry's kind. A linear file walks its chain anew from
 * the entry's first block when a call needs it; a relative file reads and checks its side sectors
 * once, in open, and later answers from the lists stored there. Both delete in the same order:
 * blocks are freed first and the directory entry is marked last, so a failed free leaves the entry
 * as it was.
 */
#include "vessmer-disk/src/cbm/image_disk/file.hpp"

#include "vessmer-disk/src/cbm/disk/chain.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <algorithm>

namespace cbm {
namespace {

// Payload of one sector: 256 bytes less the two link bytes at its start.
constexpr std::size_t kDataBytes = 254;
constexpr std::size_t kSideSectorsPerGroup = 6;
// With a super side sector a file may have up to 126 groups of six, so 756 side sectors.
constexpr std::size_t kGroupsPerSuper = 126;
constexpr std::uint8_t kSuperSideSectorMark = 0xFE;

IoResult<void> write_list_line(ByteWriter& out, std::string_view label,
                               std::span<const Location> locations) {
  return write_text(out, std::string(label) + to_text(locations) + "\n");
}

}  // namespace

// std::unique drops only neighbouring repeats, so the sort has to come first: B, A, B gives A, B.
// validate_disk depends on the result, since a block listed twice would look like one shared by
// the file with itself.
std::vector<Location> sorted_distinct(std::vector<Location> locations) {
  std::sort(locations.begin(), locations.end());
  locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
  return locations;
}

// Changes the caller's entry before writing it, so after a failed write the handle already shows
// the file as deleted.
IoResult<void> mark_deleted(DirectoryEntry& entry, BlockDevice& device) {
  entry.file_type = CbmFileType::DEL;
  entry.type_code = 0;
  entry.closed = false;
  // Held in a named variable so that it lasts through the write; an unnamed temporary would be
  // gone at the end of this statement.
  auto access = device.exclusive();
  return device.write_record(entry);
}

IoResult<void> write_position_line(ByteWriter& out, const DirectoryEntry& entry) {
  // A missing position is no error; the line is simply left out.
  if (!entry.position_in_directory) return {};
  return write_text(out, "Directory position: " + to_text(*entry.position_in_directory) + "\n");
}

// Uses only the interface, so a linear file gives one record with its whole content and a relative
// file gives one per fixed-length record. The first failure ends the dump, and what was written
// before it stays in out.
IoResult<void> FileInterface::dump(ByteWriter& out) const {
  if (auto w = write_text(out, "Filename: \"" + util::petscii_to_text(entry().name) + "\"\n"); !w) {
    return w;
  }
  for (std::size_t i = 0; i < record_count(); ++i) {
    auto record = read_record(i);
    if (!record) return std::unexpected(record.error());
    if (auto w =
            write_text(out, "Record: " + std::to_string(i) + "\n" + util::hex_dump(*record) + "\n");
        !w) {
      return w;
    }
  }
  return {};
}

// Linear files.

IoResult<void> LinearFile::delete_file() {
  if (auto freed = free_chain(blocks_, map_, entry_.first_block); !freed) return freed;
  return mark_deleted(entry_, *blocks_);
}

IoResult<Bytes> LinearFile::read_record(std::size_t index) const {
  // record_count is always 1 here, so 0 is the one valid index.
  if (index != 0) return disk_fail(DiskError::InvalidRecord);
  ChainReader reader(blocks_, entry_.first_block);
  return read_to_end(reader);
}

IoResult<void> LinearFile::describe(ByteWriter& out, unsigned verbosity) const {
  if (verbosity == 0) return {};
  if (auto w = write_position_line(out, entry_); !w) return w;
  // The whole chain is collected before its line is written: a broken chain gives an error, not a
  // partial list. The order printed is that of the chain, unlike the sorted result of blocks.
  auto chain = ChainIterator::locations(blocks_, entry_.first_block);
  if (!chain) return std::unexpected(chain.error());
  return write_list_line(out, "Occupied sectors: ", *chain);
}

IoResult<std::vector<Location>> LinearFile::blocks() const {
  auto chain = ChainIterator::locations(blocks_, entry_.first_block);
  if (!chain) return std::unexpected(chain.error());
  return sorted_distinct(std::move(*chain));
}

IoResult<std::unique_ptr<ByteReader>> LinearFile::reader() const {
  // Nothing is read through an IoResult here, so a bad chain first shows up when the reader is
  // used.
  return std::make_unique<ChainReader>(blocks_, entry_.first_block);
}

IoResult<std::unique_ptr<ByteWriter>> LinearFile::writer() {
  auto writer = ChainWriter::open(blocks_, map_, entry_, entry_.first_block);
  if (!writer) return std::unexpected(writer.error());
  return std::unique_ptr<ByteWriter>(std::move(*writer));
}

// Relative files.

IoResult<RelativeFile> RelativeFile::open(SharedDevice blocks, SharedBam map,
                                          DirectoryEntry entry) {
  // The side pointer refers into the entry parameter and is read again below, which is why the
  // entry is copied into the file and not moved.
  const auto* side = std::get_if<SideSectors>(&entry.extra);
  if (side == nullptr) return disk_fail(DiskError::InvalidRelativeFile);
  RelativeFile file(blocks, std::move(map), entry);
  file.record_length_ = side->record_length;
  Location start = side->first_side_sector;
  // On a D81 the entry may name a super side sector; the side-sector chain starts at its link.
  if (blocks->geometry().type == DiskType::D81) {
    auto super = read_block(*blocks, start);
    if (!super) return std::unexpected(super.error());
    // Without the mark the entry names the first side sector directly and start stays as it is.
    // Setting super_ also raises the limit on side sectors checked below.
    if ((*super)[2] == kSuperSideSectorMark) {
      file.super_ = start;
      start = {(*super)[0], (*super)[1]};
    }
  }
  std::vector<std::vector<Location>> listed;
  ChainIterator walk(blocks, start);
  // The loop condition ends at the end of the chain; a step that failed still enters the body and
  // is returned as an error.
  while (auto step = walk.next()) {
    if (!*step) return std::unexpected(step->error());
    const ChainBlock& block = **step;
    const std::size_t used = block.data.size();
    file.side_sectors_.push_back(block.location);
    // Offsets count from the start of the sector, link bytes included. The first 16 bytes are the
    // header and the rest are track and sector pairs, so an odd size would cut a pair in half. A
    // size of 22 gives three pairs, at 16, 18 and 20.
    if (used < 16 || used % 2 != 0) return disk_fail(DiskError::InvalidRelativeFile);
    std::vector<Location> group;
    for (std::size_t at = 4; at < 16; at += 2) {
      // Track 0 marks an unused place in the group list.
      if (block.data[at] != 0) group.push_back({block.data[at], block.data[at + 1]});
    }
    listed.push_back(std::move(group));
    for (std::size_t at = 16; at + 1 < used; at += 2) {
      // Appended in chain order, so position n in the list is the n-th sector of the data;
      // read_record relies on this.
      file.data_blocks_.push_back({block.data[at], block.data[at + 1]});
    }
  }
  const std::size_t count = file.side_sectors_.size();
  const std::size_t limit =
      file.super_ ? kSideSectorsPerGroup * kGroupsPerSuper : kSideSectorsPerGroup;
  if (count > limit) return disk_fail(DiskError::InvalidRelativeFile);
  // Each side sector lists the side sectors of its group of six.
  for (std::size_t i = 0; i < count; ++i) {
    // With nine side sectors, number 8 belongs to the group from 6 up to 9, so its list must name
    // exactly those three.
    const std::size_t first = i / kSideSectorsPerGroup * kSideSectorsPerGroup;
    const std::size_t last = std::min(count, first + kSideSectorsPerGroup);
    if (!std::equal(listed[i].begin(), listed[i].end(), file.side_sectors_.begin() + first,
                    file.side_sectors_.begin() + last) ||
        listed[i].size() != last - first) {
      return disk_fail(DiskError::InvalidRelativeFile);
    }
  }
  std::size_t size = 0;
  // Without data blocks the size stays 0 and the file opens with no records.
  if (!file.data_blocks_.empty()) {
    auto last = read_block(*blocks, file.data_blocks_.back());
    if (!last) return std::unexpected(last.error());
    auto link = decode_link(*last);
    if (!link) return std::unexpected(link.error());
    const auto* tail = std::get_if<TailLink>(&*link);
    if (tail == nullptr) return disk_fail(DiskError::InvalidRelativeFile);
    // Blocks before the last count as full without being read. Three blocks with 100 bytes used in
    // the last, links included, give 2 * 254 + 98 = 606 bytes, or six records of 101.
    size = (file.data_blocks_.size() - 1) * kDataBytes + (tail->used - 2);
  }
  // The test for 0 must come first, as it guards the remainder and the division below.
  if (file.record_length_ == 0 || size % file.record_length_ != 0) {
    return disk_fail(DiskError::InvalidRelativeFile);
  }
  file.record_count_ = size / file.record_length_;
  return file;
}

IoResult<void> RelativeFile::delete_file() {
  if (auto freed = free_chain(blocks_, map_, entry_.first_block); !freed) return freed;
  {
    // Borrowed after free_chain, which is handed the map itself, and given back at the end of this
    // block, before the entry is written.
    auto bam = map_->borrow();
    if (super_) {
      if (auto freed = bam->free(super_->track, super_->sector); !freed) return freed;
    }
    for (const auto& at : side_sectors_) {
      if (auto freed = bam->free(at.track, at.sector); !freed) return freed;
    }
  }
  return mark_deleted(entry_, *blocks_);
}

IoResult<Bytes> RelativeFile::read_record(std::size_t index) const {
  if (index >= record_count_) return disk_fail(DiskError::InvalidRecordIndex);
  // With records of 100 bytes, record 2 starts at byte 200 of block 0. It doesn't fit there, so 54
  // bytes come from offset 202 and the other 46 from offset 2 of the next block. The format keeps
  // the record length in one byte, so two sectors are enough.
  const std::size_t p = index * record_length_;
  const std::size_t n = p / kDataBytes;
  const std::size_t o = p % kDataBytes;
  Bytes record;
  // Appends part of one sector to record and keeps shared access until the bytes are copied. The
  // offset counts the link bytes, hence the + 2 at the calls.
  const auto take = [&](Location at, std::size_t offset, std::size_t length) -> IoResult<void> {
    auto access = blocks_->shared();
    auto bytes = blocks_->sector_range(at, static_cast<std::uint8_t>(offset),
                                       static_cast<std::uint8_t>(length));
    if (!bytes) return std::unexpected(bytes.error());
    record.insert(record.end(), bytes->begin(), bytes->end());
    return {};
  };
  if (o + record_length_ + 2 <= kBlockSize) {
    if (auto got = take(data_blocks_[n], o + 2, record_length_); !got) {
      return std::unexpected(got.error());
    }
  } else {
    if (auto got = take(data_blocks_[n], o + 2, kDataBytes - o); !got) {
      return std::unexpected(got.error());
    }
    if (n + 1 >= data_blocks_.size()) return disk_fail(DiskError::InvalidRelativeFile);
    if (auto got = take(data_blocks_[n + 1], 2, o + record_length_ - kDataBytes); !got) {
      return std::unexpected(got.error());
    }
  }
  // take doesn't compare what it got with what it asked for, so a short result is caught here.
  if (record.size() != record_length_) return disk_fail(DiskError::InvalidRelativeFile);
  return record;
}

IoResult<void> RelativeFile::describe(ByteWriter& out, unsigned verbosity) const {
  if (verbosity == 0) return {};
  if (auto w = write_position_line(out, entry_); !w) return w;
  if (auto w = write_list_line(out, "Data sectors: ", data_blocks_); !w) return w;
  // The super side sector is printed first, ahead of the side sectors in chain order.
  std::vector<Location> sides;
  if (super_) sides.push_back(*super_);
  sides.insert(sides.end(), side_sectors_.begin(), side_sectors_.end());
  return write_list_line(out, "Side sectors: ", sides);
}

IoResult<std::vector<Location>> RelativeFile::blocks() const {
  // Built from the lists that open stored; no sector is read again.
  std::vector<Location> all = data_blocks_;
  all.insert(all.end(), side_sectors_.begin(), side_sectors_.end());
  if (super_) all.push_back(*super_);
  return sorted_distinct(std::move(all));
}

IoResult<std::unique_ptr<ByteReader>> RelativeFile::reader() const {
  // The content is reached by record, through read_record, and not as a stream.
  return disk_fail(DiskError::NonLinearFile);
}

IoResult<std::unique_ptr<ByteWriter>> RelativeFile::writer() {
  return disk_fail(DiskError::NonLinearFile);
}

IoResult<CbmFile> open_file(SharedDevice blocks, SharedBam map, DirectoryEntry entry) {
  switch (entry.kind) {
    case FileKind::Linear:
      // Building a linear file reads nothing and can't return an error, while the other kinds are
      // checked as they open.
      return CbmFile(LinearFile(std::move(blocks), std::move(map), std::move(entry)));
    case FileKind::Relative: {
      auto file = RelativeFile::open(std::move(blocks), std::move(map), std::move(entry));
      if (!file) return std::unexpected(file.error());
      return CbmFile(std::move(*file));
    }
    case FileKind::GEOSSequential:
    case FileKind::GEOSVLIR: {
      auto file = GEOSFile::open(std::move(blocks), std::move(map), std::move(entry));
      if (!file) return std::unexpected(file.error());
      return CbmFile(std::move(*file));
    }
  }
  // Reached when the kind matches none of the cases above.
  return disk_fail(DiskError::UnknownFormat);
}

}  // namespace cbm

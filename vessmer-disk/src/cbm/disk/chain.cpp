/*
 * Follows, reads, frees and extends chains of blocks whose first two bytes either name the next
 * block or mark the last one. ChainIterator does the walking and catches loops; the reader, the
 * writer's open() and free_chain() go through it. The writer keeps the last block in a buffer,
 * which reaches the device when it is full and more data comes, or on flush. Device guards and map
 * borrows are kept to small scopes because overlapping claims break an invariant.
 */
#include "vessmer-disk/src/cbm/disk/chain.hpp"

#include <algorithm>

namespace cbm {

// Track 0 marks the last block, and the second byte is then the index of its last used byte: 00 41
// means 66 used bytes, the two link bytes included. 00 01 is a valid tail without data.
IoResult<ChainLink> decode_link(std::span<const std::uint8_t> bytes) {
  if (bytes[0] != 0) return NextLink{{bytes[0], bytes[1]}};
  if (bytes[1] == 0) return disk_fail(DiskError::InvalidChainLink);
  return TailLink{std::size_t{bytes[1]} + 1};
}

void encode_link(const ChainLink& link, std::span<std::uint8_t> bytes) {
  if (const auto* next = std::get_if<NextLink>(&link)) {
    link_bytes(next->location, bytes);
  } else {
    bytes[0] = 0;
    bytes[1] = static_cast<std::uint8_t>(std::get<TailLink>(link).used - 1);
  }
}

void link_bytes(Location location, std::span<std::uint8_t> bytes) {
  bytes[0] = location.track;
  bytes[1] = location.sector;
}

ChainIterator::ChainIterator(SharedDevice blocks, Location start)
    : blocks_(std::move(blocks)), next_(start) {
  // One bit per block, rounded up to whole words: 683 blocks need 11.
  visited_.assign((blocks_->geometry().block_count() + 63) / 64, 0);
}

// False means a revisit and nothing else. Locations outside the geometry return true so that the
// sector read reports them, not a false loop.
bool ChainIterator::visit(Location at) {
  const Geometry& geometry = blocks_->geometry();
  if (at.track < 1 || at.track > geometry.track_count) return true;
  const TrackInfo& track = geometry.tracks[at.track];
  if (at.sector >= track.sectors) return true;
  const std::size_t index = std::size_t{track.first_block} + at.sector;
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  if (visited_[index / 64] & bit) return false;
  visited_[index / 64] |= bit;
  return true;
}

// An empty result means the chain has ended; a failure is a value holding an error. take runs
// under shared access with a view into the device, so it must copy what it keeps and must not
// claim exclusive access.
template <class Take>
std::optional<IoResult<Location>> ChainIterator::advance(Take take) {
  if (!next_) return std::nullopt;
  const Location at = *next_;
  // Cleared before anything can fail, so a call after an error reports the end instead of
  // retrying.
  next_.reset();
  if (!visit(at)) return disk_fail(DiskError::ChainLoop);
  auto access = blocks_->shared();
  auto read = blocks_->sector(at);
  if (!read) return std::unexpected(read.error());
  const std::span<const std::uint8_t> bytes = *read;
  std::size_t used = kBlockSize;
  if (bytes[0] != 0) {
    next_ = Location{bytes[0], bytes[1]};
  } else if (bytes[1] == 0) {
    return disk_fail(DiskError::InvalidChainLink);
  } else {
    used = std::size_t{bytes[1]} + 1;
  }
  take(bytes.first(used));
  return at;
}

std::optional<IoResult<ChainBlock>> ChainIterator::next() {
  Bytes data;
  auto step =
      advance([&](std::span<const std::uint8_t> used) { data.assign(used.begin(), used.end()); });
  if (!step) return std::nullopt;
  if (!*step) return std::unexpected(step->error());
  return ChainBlock{std::move(data), **step};
}

IoResult<std::vector<Location>> ChainIterator::locations(SharedDevice blocks, Location start) {
  ChainIterator walk(std::move(blocks), start);
  std::vector<Location> out;
  while (auto step = walk.advance([](std::span<const std::uint8_t>) {})) {
    if (!*step) return std::unexpected(step->error());
    out.push_back(**step);
  }
  return out;
}

IoResult<void> free_chain(SharedDevice blocks, const SharedBam& map, Location start) {
  // The whole chain is walked before the first bit changes, so a broken chain frees nothing.
  auto chain = ChainIterator::locations(std::move(blocks), start);
  if (!chain) return std::unexpected(chain.error());
  auto bam = map->borrow();
  for (const auto& at : *chain) {
    if (auto freed = bam->free(at.track, at.sector); !freed) return freed;
  }
  return bam->write();
}

IoResult<std::size_t> ChainReader::read(std::span<std::uint8_t> destination) {
  std::size_t copied = 0;
  while (copied < destination.size() && !finished_) {
    if (pending_at_ == pending_.size()) {
      auto step = walk_.next();
      if (!step) {
        finished_ = true;
        break;
      }
      if (!*step) {
        finished_ = true;
        return std::unexpected(step->error());
      }
      pending_ = std::move((*step)->data);
      // Skips the link bytes; a tail of just those two leaves nothing to copy, and the loop goes
      // on to the end of the chain.
      pending_at_ = 2;
      continue;
    }
    const std::size_t n = std::min(pending_.size() - pending_at_, destination.size() - copied);
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_), n,
                destination.begin() + static_cast<std::ptrdiff_t>(copied));
    pending_at_ += n;
    copied += n;
  }
  return copied;
}

IoResult<std::unique_ptr<ChainWriter>> ChainWriter::open(SharedDevice blocks, SharedBam map,
                                                         DirectoryEntry entry, Location start) {
  // The same walk as every other: a revisit is a loop, a last block 00 00 a broken link.
  ChainIterator walk(blocks, start);
  Location last = start;
  while (auto step = walk.next()) {
    if (!*step) return std::unexpected(step->error());
    last = (*step)->location;
  }
  auto tail = read_block(*blocks, last);
  if (!tail) return std::unexpected(tail.error());
  return std::unique_ptr<ChainWriter>(
      new ChainWriter(std::move(blocks), std::move(map), std::move(entry), *tail, last));
}

// A failure is lost here, so callers that need to know must flush first.
ChainWriter::~ChainWriter() {
  (void)flush();
}

IoResult<void> ChainWriter::store(Location at, const Block& bytes) {
  auto access = blocks_->exclusive();
  auto block = blocks_->sector_mut(at);
  if (!block) return std::unexpected(block.error());
  std::copy(bytes.begin(), bytes.end(), block->begin());
  return {};
}

// The link is written last. Until then the old block still reads as a full tail, so an error
// before that point leaves the chain intact at its former end. The buffer and location switch only
// after the link succeeds.
IoResult<void> ChainWriter::grow() {
  if (auto stored = store(location_, buffer_); !stored) return stored;
  IoResult<Location> fresh = [&] {
    auto bam = map_->borrow();
    return bam->next_free(std::nullopt);
  }();
  if (!fresh) return std::unexpected(fresh.error());
  Block empty{};
  empty[1] = 0x01;
  if (auto stored = store(*fresh, empty); !stored) return stored;
  {
    auto bam = map_->borrow();
    if (auto used = bam->allocate(fresh->track, fresh->sector); !used) return used;
  }
  if (auto counted = count_block(); !counted) return counted;
  IoResult<void> linked = [&]() -> IoResult<void> {
    auto access = blocks_->exclusive();
    auto old = blocks_->sector_mut(location_);
    if (!old) return std::unexpected(old.error());
    link_bytes(*fresh, *old);
    return {};
  }();
  if (!linked) {
    auto bam = map_->borrow();
    if (auto freed = bam->free(fresh->track, fresh->sector); !freed) return freed;
    return linked;
  }
  buffer_ = empty;
  location_ = *fresh;
  return {};
}

IoResult<void> ChainWriter::count_block() {
  auto place = entry_.position();
  if (!place) return std::unexpected(place.error());
  auto access = blocks_->exclusive();
  auto block = blocks_->sector_mut({place->track, place->sector});
  if (!block) return std::unexpected(block.error());
  if (place->offset + kEntrySize > kBlockSize) return disk_fail(DiskError::ReadUnderrun);
  entry_.block_count = DirectoryEntry::add_stored_block(block->subspan(place->offset, kEntrySize));
  return {};
}

IoResult<std::size_t> ChainWriter::write(std::span<const std::uint8_t> source) {
  dirty_ = true;
  std::size_t taken = 0;
  while (taken < source.size()) {
    // A full tail grows only when more bytes arrive, so no empty block is left behind. With 00 C7
    // in the buffer, 100 new bytes split into 56 here and 44 in a fresh block, whose second byte
    // becomes 45.
    std::size_t used = std::size_t{buffer_[1]} + 1;
    if (used == kBlockSize) {
      if (auto grown = grow(); !grown) return std::unexpected(grown.error());
      used = 2;
    }
    const std::size_t n = std::min(kBlockSize - used, source.size() - taken);
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(taken), n,
                buffer_.begin() + static_cast<std::ptrdiff_t>(used));
    buffer_[0] = 0;
    buffer_[1] = static_cast<std::uint8_t>(used + n - 1);
    taken += n;
  }
  return source.size();
}

// Stores the last block, then the map, then flushes the device. dirty_ is cleared only after all
// three succeed, so a failed flush is tried again by the next call or the destructor.
IoResult<void> ChainWriter::flush() {
  if (!dirty_) return {};
  if (auto stored = store(location_, buffer_); !stored) return stored;
  {
    auto bam = map_->borrow();
    if (auto written = bam->write(); !written) return written;
  }
  {
    auto access = blocks_->exclusive();
    if (auto flushed = blocks_->flush(); !flushed) return flushed;
  }
  dirty_ = false;
  return {};
}

}  // namespace cbm

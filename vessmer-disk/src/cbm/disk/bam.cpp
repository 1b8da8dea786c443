/*
 * Keeps each mapped track's free bitmap and stored free count in memory, loads them from the
 * blocks the layout's sections name, writes them back, and proposes the next block to use. Entry 0
 * belongs to track 1, and the sections follow one another in track order. Marking changes memory
 * only until a write, and a search only proposes: the caller must mark the result. Once detached,
 * the map refuses marks, searches and writes.
 */
#include "vessmer-disk/src/cbm/disk/bam.hpp"

#include "platform/src/invariant.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace cbm {
namespace {

std::size_t section_total(const DiskLayout& layout) {
  std::size_t total = 0;
  for (const auto& section : layout.sections) total += section.track_count;
  return total;
}

// Lowest bit first: bytes 01 80 1F become 0x1F8001, so sectors 0, 15 and 16 to 20 are free.
std::uint64_t read_bitmap(std::span<const std::uint8_t> block, std::size_t offset,
                          std::size_t bytes) {
  std::uint64_t bitmap = 0;
  for (std::size_t b = 0; b < bytes; ++b) bitmap |= std::uint64_t{block[offset + b]} << (8 * b);
  return bitmap;
}

}  // namespace

BamCell::Borrow::Borrow(BamCell& cell) : cell_(cell) {
  ZQM_INVARIANT(!cell.borrowed_, "block availability map borrowed twice");
  cell.borrowed_ = true;
}

void BamCell::replace(Bam bam) {
  ZQM_INVARIANT(!borrowed_, "block availability map replaced while borrowed");
  bam_ = std::move(bam);
}

Bam Bam::blank(SharedDevice device, const DiskLayout& layout) {
  std::vector<BamTrack> tracks(section_total(layout));
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const std::uint8_t n = layout.sectors(static_cast<std::uint8_t>(t + 1));
    tracks[t] = {(std::uint64_t{1} << n) - 1, n};
  }
  return Bam(std::move(tracks), layout, std::move(device));
}

// Counts are taken as stored and not compared with the bitmaps, so the two can disagree until a
// mark recounts the track.
IoResult<Bam> Bam::read(SharedDevice device, const DiskLayout& layout) {
  std::vector<BamTrack> tracks;
  tracks.reserve(section_total(layout));
  auto access = device->shared();
  for (const auto& section : layout.sections) {
    auto counts = device->sector(section.free_count_block);
    if (!counts) return std::unexpected(counts.error());
    auto bitmaps = counts;
    if (section.bitmap_block != section.free_count_block) {
      bitmaps = device->sector(section.bitmap_block);
      if (!bitmaps) return std::unexpected(bitmaps.error());
    }
    for (std::size_t i = 0; i < section.track_count; ++i) {
      tracks.push_back({read_bitmap(*bitmaps, section.bitmap_offset + i * section.bitmap_stride,
                                    section.bitmap_bytes),
                        (*counts)[section.free_count_offset + i * section.free_count_stride]});
    }
  }
  return Bam(std::move(tracks), layout, std::move(device));
}

// Whole blocks are read, patched and stored, so bytes outside the map keep their values. An error
// in a later section leaves the earlier ones already written.
IoResult<void> Bam::write() {
  if (detached_) return disk_fail(DiskError::InvalidBAM);
  std::size_t first = 0;
  for (const auto& section : layout_.sections) {
    Block copy;
    // The guard ends with each lambda; a shared use left over from load would trip the invariant
    // in exclusive().
    const auto store = [&](Location at) -> IoResult<void> {
      auto access = device_->exclusive();
      auto block = device_->sector_mut(at);
      if (!block) return std::unexpected(block.error());
      std::copy(copy.begin(), copy.end(), block->begin());
      return {};
    };
    const auto load = [&](Location at) -> IoResult<void> {
      auto access = device_->shared();
      auto block = device_->read_sector(at);
      if (!block) return std::unexpected(block.error());
      copy = *block;
      return {};
    };
    if (auto loaded = load(section.bitmap_block); !loaded) return loaded;
    for (std::size_t i = 0; i < section.track_count; ++i) {
      const std::uint64_t bitmap = tracks_[first + i].bitmap;
      for (std::size_t b = 0; b < section.bitmap_bytes; ++b) {
        copy[section.bitmap_offset + i * section.bitmap_stride + b] =
            static_cast<std::uint8_t>(bitmap >> (8 * b));
      }
    }
    // Separate blocks share one buffer, so the patched bitmap must be stored before the block with
    // the counts is loaded over it.
    if (section.free_count_block != section.bitmap_block) {
      if (auto stored = store(section.bitmap_block); !stored) return stored;
      if (auto loaded = load(section.free_count_block); !loaded) return loaded;
    }
    for (std::size_t i = 0; i < section.track_count; ++i) {
      copy[section.free_count_offset + i * section.free_count_stride] =
          tracks_[first + i].free_count;
    }
    if (auto stored = store(section.free_count_block); !stored) return stored;
    first += section.track_count;
  }
  return {};
}

IoResult<void> Bam::allocate(std::uint8_t track, std::uint8_t sector) {
  return mark(track, sector, false);
}

IoResult<void> Bam::free(std::uint8_t track, std::uint8_t sector) {
  return mark(track, sector, true);
}

// Repeating a mark is not an error. The count is recomputed from the bitmap, not stepped by one,
// so repeats cannot skew it and a disagreeing stored count is replaced.
IoResult<void> Bam::mark(std::uint8_t track, std::uint8_t sector, bool free) {
  if (detached_) return disk_fail(DiskError::InvalidBAM);
  // Tracks 36 to 40 of a 40-track D64 are real blocks outside the map.
  if (track < 1 || track > tracks_.size() || sector >= 64) {
    return disk_fail(DiskError::InvalidLocation);
  }
  BamTrack& entry = tracks_[track - 1];
  const std::uint64_t bit = std::uint64_t{1} << sector;
  entry.bitmap = free ? entry.bitmap | bit : entry.bitmap & ~bit;
  entry.free_count = static_cast<std::uint8_t>(std::popcount(entry.bitmap));
  const int distance = std::abs(int{track} - int{layout_.directory_track});
  // Needed after an allocation too, as recounting can turn a stored 0 nonzero. With directory
  // track 18, freeing on track 17 gives distance 1, so the next unhinted search starts there.
  if (entry.free_count != 0 && distance != 0 && distance < unhinted_from_) {
    unhinted_from_ = distance;
  }
  return {};
}

// Searches may ask for tracks below 1 or past the map; the 0 makes them pass over these as if
// full.
std::uint8_t Bam::stored_count(int track) const noexcept {
  if (track < 1 || static_cast<std::size_t>(track) > tracks_.size()) return 0;
  return tracks_[track - 1].free_count;
}

IoResult<Location> Bam::next_free(std::optional<Location> hint) const {
  if (detached_) return disk_fail(DiskError::InvalidBAM);
  if (layout_.geos) return search_geos(hint.value_or(Location{layout_.first_track, 0}));
  if (!hint) return search_unhinted();
  return search_standard(*hint);
}

// Fans out from the directory track, lower side first: around track 18 it tries 17, 19, 16, 20 and
// so on, and takes the lowest free sector without interleave.
IoResult<Location> Bam::search_unhinted() const {
  const int d = layout_.directory_track;
  const int f = layout_.first_track;
  const int l = layout_.last_track;
  const int m = std::max(d - f, l - d + 1);
  for (int i = unhinted_from_; i <= m; ++i) {
    for (const int t : {d - i, d + i}) {
      if ((t < d && (i > d || t < f)) || (t > d && t > l)) continue;
      if (stored_count(t) == 0) continue;
      // Kept, not advanced, since this track or its mirror on the other side may have more free
      // blocks.
      unhinted_from_ = i;
      const std::uint8_t n = layout_.sectors(static_cast<std::uint8_t>(t));
      const std::uint64_t bits = tracks_[t - 1].bitmap & ((std::uint64_t{1} << n) - 1);
      if (bits == 0) return disk_fail(DiskError::DiskFull);
      return Location{static_cast<std::uint8_t>(t),
                      static_cast<std::uint8_t>(std::countr_zero(bits))};
    }
  }
  return disk_fail(DiskError::DiskFull);
}

// Tries each sector once, wrapping: start 15 of 17 gives 15, 16, 0, 1 and on. Callers bring a
// track with a nonzero stored count, so no free bit means the count and the bitmap contradict each
// other.
IoResult<Location> Bam::first_free_from(std::uint8_t track, unsigned start) const {
  const std::uint8_t n = layout_.sectors(track);
  const std::uint64_t bitmap = tracks_[track - 1].bitmap;
  for (unsigned k = 0; k < n; ++k) {
    const unsigned s = (start + k) % n;
    if (bitmap & (std::uint64_t{1} << s)) return Location{track, static_cast<std::uint8_t>(s)};
  }
  return disk_fail(DiskError::InvalidBAM);
}

// Moves away from the directory track and, past the outer end, restarts beside it on the other
// side. With tracks 1 to 35, directory 18 and hint track 10, the three passes are 10 to 1, 19 to
// 35 and 17 to 1. A hint on a full directory track fails at once.
IoResult<Location> Bam::search_standard(Location hint) const {
  const int d = layout_.directory_track;
  const int f = layout_.first_track;
  const int l = layout_.last_track;
  const int r = layout_.reserved_track;
  int t = hint.track;
  int passes = 3;
  bool crossed = false;
  while (stored_count(t) == 0) {
    if (t == d) return disk_fail(DiskError::DiskFull);
    if (t < d) {
      do --t;
      while (t > 0 && (t == d || (r != 0 && t == r)));
      if (t < f) {
        --passes;
        crossed = true;
        t = d + 1;
      }
    } else {
      do ++t;
      while (t == d || (r != 0 && t == r));
      if (t > l) {
        --passes;
        crossed = true;
        t = d - 1;
      }
    }
    if (passes == 0) return disk_fail(DiskError::DiskFull);
  }
  const auto track = static_cast<std::uint8_t>(t);
  const unsigned n = layout_.sectors(track);
  const unsigned interleave = t == d ? layout_.directory_interleave : layout_.file_interleave;
  unsigned start = crossed ? 0 : hint.sector + interleave;
  // Wrapping takes off one extra sector unless it lands on 0: with 21 sectors, 27 becomes 5 and 21
  // becomes 0.
  while (start >= n) {
    start -= n;
    if (start != 0) --start;
  }
  return first_free_from(track, start);
}

IoResult<Location> Bam::search_geos(Location hint) const {
  const int d = layout_.directory_track;
  const int f = layout_.first_track;
  const int l = layout_.last_track;
  const int r = layout_.reserved_track;
  int t = hint.track;
  // The search only climbs, so a start above the first track needs a second pass for the tracks
  // below it; from the first track, one pass sees them all.
  int passes = t == f ? 1 : 2;
  bool crossed = false;
  while (stored_count(t) == 0) {
    if (t == d) return disk_fail(DiskError::DiskFull);
    ++t;
    for (;;) {
      if (t > l) {
        t = f;
        crossed = true;
        --passes;
      }
      if (t == d || (r != 0 && t == r)) {
        ++t;
        continue;
      }
      break;
    }
    if (passes <= 0) return disk_fail(DiskError::DiskFull);
  }
  const auto track = static_cast<std::uint8_t>(t);
  const unsigned n = layout_.sectors(track);
  const unsigned interleave = t == d ? layout_.directory_interleave : layout_.file_interleave;
  unsigned start = 0;
  if (!crossed) {
    // Without a wrap t can only have grown, so the difference is positive. From track 10 to 12
    // with interleave 8 the start is 4 + 8 + 4 = 16; staying on track 30 at sector 3 gives 3 + 8 -
    // 1 = 10.
    start = t != hint.track ? 2 * static_cast<unsigned>(t - hint.track) + interleave + 4
                            : hint.sector + interleave - (t >= 25 ? 1 : 0);
  }
  while (start >= n) start -= n;
  return first_free_from(track, start);
}

std::vector<Location> Bam::free_blocks() const {
  std::vector<Location> out;
  for (std::uint8_t t = 1; t <= layout_.last_track && t <= tracks_.size(); ++t) {
    for (std::uint8_t s = 0; s < layout_.sectors(t); ++s) {
      if (tracks_[t - 1].bitmap & (std::uint64_t{1} << s)) out.push_back({t, s});
    }
  }
  return out;
}

std::vector<Location> Bam::used_blocks() const {
  std::vector<Location> out;
  for (std::uint8_t t = 1; t <= layout_.last_track && t <= tracks_.size(); ++t) {
    for (std::uint8_t s = 0; s < layout_.sectors(t); ++s) {
      if (!(tracks_[t - 1].bitmap & (std::uint64_t{1} << s))) out.push_back({t, s});
    }
  }
  return out;
}

std::size_t Bam::blocks_free() const {
  std::size_t total = 0;
  for (int t = 1; t <= layout_.last_track; ++t) {
    if (t != layout_.directory_track) total += stored_count(t);
  }
  return total;
}

}  // namespace cbm

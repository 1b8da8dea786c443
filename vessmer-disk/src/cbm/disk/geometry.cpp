/*
 * Holds the constant track tables, header and allocation-map layouts and image geometries of the
 * three disk types, and answers size and address questions from them. Track tables are computed at
 * compile time; layouts and geometries only point into them, so the tables need static lifetime.
 * Lookups by type return views of this shared constant data, while sizes and system blocks are
 * worked out on each call.
 */
#include "vessmer-disk/src/cbm/disk/geometry.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace cbm {
namespace {

// Sectors per track of the 1541 zones; a D71's second side repeats them.
constexpr std::uint8_t zone_sectors(int track) {
  if (track <= 17) return 21;
  if (track <= 24) return 19;
  if (track <= 30) return 18;
  return 17;
}

// Row t describes track t, and row 0 stays empty so that track numbers index directly. The running
// block count becomes each track's first block: track 18 follows 17 tracks of 21 sectors, giving
// block 357 and byte offset 91392.
template <std::size_t N, class Sectors>
constexpr std::array<TrackInfo, N + 1> track_table(Sectors sectors) {
  std::array<TrackInfo, N + 1> table{};
  std::uint16_t block = 0;
  for (std::size_t t = 1; t <= N; ++t) {
    table[t] = {static_cast<std::uint32_t>(block) * 256, block, sectors(static_cast<int>(t))};
    block = static_cast<std::uint16_t>(block + table[t].sectors);
  }
  return table;
}

// Tracks 36 to 40 of a 40-track D64 keep 17 sectors.
constexpr auto kD64Tracks =
    track_table<40>([](int t) { return t > 35 ? std::uint8_t{17} : zone_sectors(t); });
constexpr auto kD71Tracks =
    track_table<70>([](int t) { return zone_sectors(t > 35 ? t - 35 : t); });
constexpr auto kD81Tracks = track_table<80>([](int) { return std::uint8_t{40}; });

// These pin the first block at zone changes, so a wrong sector count stops the build. Track 25,
// for example, is 357 + 7 * 19 = 490.
static_assert(kD64Tracks[18].first_block == 357 && kD64Tracks[25].first_block == 490);
static_assert(kD64Tracks[31].first_block == 598 && kD64Tracks[36].first_block == 683);
static_assert(kD71Tracks[53].first_block == 1040 && kD71Tracks[60].first_block == 1173);
static_assert(kD71Tracks[66].first_block == 1281 && kD81Tracks[80].first_block == 3160);

constexpr std::array<std::uint8_t, 7> kD64Fill{0xA0, 0xA1, 0xA4, 0xA7, 0xA8, 0xA9, 0xAA};
constexpr std::array<std::uint8_t, 5> kD81Fill{0x14, 0x15, 0x18, 0x1B, 0x1C};

constexpr HeaderLayout kD64Header{{18, 0}, 0x02,     std::nullopt, 0x90, 0xA2,
                                  0xA5,    kD64Fill, {0x32, 0x41}, 0x41};
constexpr HeaderLayout kD71Header{{18, 0}, 0x02,     0x03,         0x90, 0xA2,
                                  0xA5,    kD64Fill, {0x32, 0x41}, 0x41};
constexpr HeaderLayout kD81Header{{40, 0}, 0x02,     std::nullopt, 0x04, 0x16,
                                  0x19,    kD81Fill, {0x33, 0x44}, 0x44};

// Each section covers a run of tracks, and the runs add up to the layout's last track: 35, 35 + 35
// and 40 + 40. The second D71 section keeps its bitmaps in (53,0) but its free counts in (18,0),
// one byte per track, from 0xDD to 0xFF.
constexpr std::array<BamSection, 1> kD64Sections{{{5, 3, 4, 4, 4, 35, {18, 0}, {18, 0}}}};
constexpr std::array<BamSection, 2> kD71Sections{
    {{5, 3, 4, 4, 4, 35, {18, 0}, {18, 0}}, {0, 3, 3, 0xDD, 1, 35, {53, 0}, {18, 0}}}};
constexpr std::array<BamSection, 2> kD81Sections{
    {{0x11, 5, 6, 0x10, 6, 40, {40, 1}, {40, 1}}, {0x11, 5, 6, 0x10, 6, 40, {40, 2}, {40, 2}}}};

const DiskLayout kD64Layout{
    DiskType::D64, kD64Tracks, &kD64Header, kD64Sections, 18, 1, 0, 1, 35, 10, 3, false};
const DiskLayout kD71Layout{
    DiskType::D71, kD71Tracks, &kD71Header, kD71Sections, 18, 1, 53, 1, 70, 6, 3, false};
const DiskLayout kD81Layout{
    DiskType::D81, kD81Tracks, &kD81Header, kD81Sections, 40, 3, 0, 1, 80, 1, 1, false};

// Both track counts share the 40-track table. Ascending image size sets the order: 174848, 175531,
// 196608 and 197376 bytes.
const std::array<Geometry, 4> kD64Geometries{{{DiskType::D64, kD64Tracks, 35, false},
                                              {DiskType::D64, kD64Tracks, 35, true},
                                              {DiskType::D64, kD64Tracks, 40, false},
                                              {DiskType::D64, kD64Tracks, 40, true}}};
const std::array<Geometry, 2> kD71Geometries{
    {{DiskType::D71, kD71Tracks, 70, false}, {DiskType::D71, kD71Tracks, 70, true}}};
const std::array<Geometry, 2> kD81Geometries{
    {{DiskType::D81, kD81Tracks, 80, false}, {DiskType::D81, kD81Tracks, 80, true}}};

}  // namespace

std::string to_text(Location location) {
  return "(" + std::to_string(location.track) + "," + std::to_string(location.sector) + ")";
}

std::string to_text(SectorPosition position) {
  // Two hex digits and the terminator; an 8-bit offset never needs more.
  char offset[3];
  std::snprintf(offset, sizeof offset, "%02x", position.offset);
  return "(" + std::to_string(position.track) + "," + std::to_string(position.sector) + "@0x" +
         offset + ")";
}

std::string to_text(std::span<const Location> locations) {
  std::string out;
  for (const auto& location : locations) {
    // Works as a separator test because the text of a location is never empty. An empty span gives
    // an empty string.
    if (!out.empty()) out += ' ';
    out += to_text(location);
  }
  return out;
}

std::size_t Geometry::block_count() const noexcept {
  // Uses the row of the geometry's own last track, not the end of the table, which may be longer:
  // with 35 tracks this is 666 + 17 = 683. The table must have a row for track_count.
  const TrackInfo& last = tracks[track_count];
  return std::size_t{last.first_block} + last.sectors;
}

std::size_t Geometry::data_size() const noexcept {
  return block_count() * kBlockSize;
}

std::size_t Geometry::image_size() const noexcept {
  // The error table takes one byte per block.
  return data_size() + (error_table ? block_count() : 0);
}

std::vector<Location> DiskLayout::system_blocks() const {
  std::vector<Location> blocks{header->block};
  // Free-count blocks are not added separately; in these layouts each is either a bitmap block or
  // the header block.
  for (const auto& section : sections) blocks.push_back(section.bitmap_block);
  blocks.push_back(first_directory_block());
  if (reserved_track != 0) {
    for (std::uint8_t s = 0; s < sectors(reserved_track); ++s)
      blocks.push_back({reserved_track, s});
  }
  // std::unique drops only adjacent equals, so the sort has to come first. For D64 the header and
  // bitmap blocks are both (18,0), and the result is (18,0) and (18,1).
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return blocks;
}

const DiskLayout& layout_of(DiskType type) noexcept {
  switch (type) {
    case DiskType::D64:
      return kD64Layout;
    case DiskType::D71:
      return kD71Layout;
    case DiskType::D81:
      return kD81Layout;
  }
  // Reached only by a value that is no enumerator; geometries_of answers such a value with an
  // empty span instead.
  return kD64Layout;
}

std::span<const Geometry> geometries_of(DiskType type) noexcept {
  switch (type) {
    case DiskType::D64:
      return kD64Geometries;
    case DiskType::D71:
      return kD71Geometries;
    case DiskType::D81:
      return kD81Geometries;
  }
  return {};
}

}  // namespace cbm

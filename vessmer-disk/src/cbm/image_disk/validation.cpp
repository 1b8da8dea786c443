/*
 * Works out who occupies each block and compares that with the block availability map. Owners are
 * entered in a fixed order, first the system blocks, then the directory and the GEOS border block,
 * then the files as the directory lists them, and the first owner stays on record. Findings follow
 * the same passes: scan errors and shared sectors come first, then system blocks not marked used,
 * used blocks without an owner, and free blocks with one. Damage to one file becomes a finding,
 * while a failure to read the layout, map, directory or header ends the check.
 */
#include "vessmer-disk/src/cbm/image_disk/validation.hpp"

#include "vessmer-disk/src/cbm/image_disk/disk.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <algorithm>
#include <map>

namespace cbm {
namespace {

// Negative, so it can't be mistaken for an index into the list of names.
constexpr std::int32_t kNoOwner = -1;
constexpr std::int32_t kCbmDos = 0;

// Values by location, flat over the geometry's blocks in block order: a few thousand slots to
// clear per check. A location outside the geometry (none comes from a readable image) is kept
// apart, so the table stays exact for any input.
template <class T>
class ByLocation {
 public:
  ByLocation(const Geometry& geometry, T empty)
      : geometry_(geometry), dense_(geometry.block_count(), empty), empty_(empty) {}

  T& operator[](Location at) {
    // The track is tested first because it indexes the table of tracks. On a 35-track D64, 18/1 is
    // slot 357 + 1 = 358.
    if (at.track >= 1 && at.track <= geometry_.track_count &&
        at.sector < geometry_.tracks[at.track].sectors) {
      return dense_[std::size_t{geometry_.tracks[at.track].first_block} + at.sector];
    }
    return outside(at);
  }

 private:
  // Apart from the lookup above, which is on every block's path.
  [[gnu::noinline]] T& outside(Location at) {
    // An existing value is left alone, and a mere lookup adds a slot with the empty value. Nodes
    // of a std::map don't move, so references handed out earlier stay valid.
    return outside_.try_emplace(at, empty_).first->second;
  }

  Geometry geometry_;
  // T can't be bool, since std::vector<bool> has no plain references to return; the flags below
  // use std::uint8_t for that reason.
  std::vector<T> dense_;
  std::map<Location, T> outside_;
  T empty_;
};

}  // namespace

std::string ValidationFinding::text() const {
  using util::quoted_name;
  return std::visit(
      [](const auto& f) -> std::string {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, SystemSectorNotAllocated>) {
          return "System sector not allocated: " + to_text(f.location);
        } else if constexpr (std::is_same_v<T, SectorMisallocated>) {
          return "Sector misallocated: " + to_text(f.location);
        } else if constexpr (std::is_same_v<T, SectorMisoccupied>) {
          return "Sector " + to_text(f.location) + " misoccupied by file: " + quoted_name(f.owner);
        } else if constexpr (std::is_same_v<T, SectorOccupiedByMultipleFiles>) {
          return "Sector " + to_text(f.location) +
                 " occupied by multiple files, including at least: " + quoted_name(f.first_owner) +
                 " " + quoted_name(f.second_owner);
        } else {
          // The last branch doesn't test its type: a new kind of finding needs a branch of its own
          // above.
          return "Error scanning " + quoted_name(f.file) + ": " + std::string(cbm::text(f.error));
        }
      },
      kind);
}

IoResult<std::vector<ValidationFinding>> validate_disk(const Disk& disk) {
  auto layout = disk.layout();
  if (!layout) return std::unexpected(layout.error());
  auto shared_map = disk.bam();
  if (!shared_map) return std::unexpected(shared_map.error());
  // Passed on to open_file for each entry while the borrow below lasts until the function returns.
  const SharedBam map_cell = *shared_map;
  auto map = map_cell->borrow();

  const Geometry& geometry = disk.block_device()->geometry();
  const std::vector<Location> system = layout->system_blocks();
  ByLocation<std::uint8_t> is_system(geometry, 0);
  for (const Location at : system) is_system[at] = 1;
  ByLocation<std::uint8_t> used_by_map(geometry, 0);
  const std::vector<Location> free_list = map->free_blocks();
  for (const Location at : map->used_blocks()) used_by_map[at] = 1;

  // Owners by index into `names`; index 0 is the system and the directory.
  std::vector<Bytes> names{util::text_to_petscii("CBM DOS")};
  ByLocation<std::int32_t> owner(geometry, kNoOwner);
  std::vector<ValidationFinding> findings;
  for (const Location at : system) owner[at] = kCbmDos;

  auto directory = ChainIterator::locations(disk.block_device(), layout->first_directory_block());
  if (!directory) return std::unexpected(directory.error());
  auto header = disk.header();
  if (!header) return std::unexpected(header.error());
  // The border block is not part of the directory chain, so it is added by hand; otherwise it
  // would count as having no owner.
  if (header->geos) directory->push_back(header->geos->border_block);
  // Overwrites without a check, so a block that is both system and directory is not reported as
  // shared.
  for (const Location at : *directory) owner[at] = kCbmDos;

  auto it = disk.entries();
  while (auto step = it.next()) {
    if (!*step) return std::unexpected(step->error());
    const DirectoryEntry& entry = **step;
    // Opening an entry and listing its blocks only read; neither borrows the map held here.
    auto blocks = [&]() -> IoResult<std::vector<Location>> {
      auto file = open_file(disk.block_device(), map_cell, entry);
      if (!file) return std::unexpected(file.error());
      return (*file)->blocks();
    }();
    if (!blocks) {
      // An error with a disk code is damage to this file and the scan goes on with the next one.
      // An error without such a code ends the whole check.
      const auto code = disk_error_of(blocks.error());
      if (!code) return std::unexpected(blocks.error());
      findings.push_back({ErrorScanning{entry.name, *code}});
      continue;
    }
    // Taken before the name is added, so it is the place the name will get: 1 for the first file
    // scanned.
    const auto index = static_cast<std::int32_t>(names.size());
    names.push_back(entry.name);
    for (const Location at : *blocks) {
      std::int32_t& on_record = owner[at];
      // The first owner is kept: if A, B and C share a block, the findings pair A with B and A
      // with C. A file on a system block is paired with CBM DOS.
      if (on_record != kNoOwner) {
        findings.push_back({SectorOccupiedByMultipleFiles{
            names[static_cast<std::size_t>(on_record)], entry.name, at}});
      } else {
        on_record = index;
      }
    }
  }

  for (const Location at : system) {
    if (!used_by_map[at]) findings.push_back({SystemSectorNotAllocated{at}});
  }
  // The test for 0 stops the loop if last_track is 255, where the 8-bit counter would wrap round.
  for (std::uint8_t t = layout->first_track; t != 0 && t <= layout->last_track; ++t) {
    for (std::uint8_t s = 0; s < layout->sectors(t); ++s) {
      const Location at{t, s};
      if (owner[at] == kNoOwner && used_by_map[at]) {
        findings.push_back({SectorMisallocated{at}});
      }
    }
  }
  // The free list runs in location order.
  for (const Location at : free_list) {
    const std::int32_t on_record = owner[at];
    // System blocks were dealt with in the loop over system above. A directory block outside that
    // list is still reported, under the name CBM DOS.
    if (on_record == kNoOwner || is_system[at]) continue;
    findings.push_back({SectorMisoccupied{names[static_cast<std::size_t>(on_record)], at}});
  }
  return findings;
}

}  // namespace cbm

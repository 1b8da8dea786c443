#include "vessmer-disk/src/cbm/image_disk/validation.hpp"

#include "vessmer-disk/src/cbm/image_disk/disk.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <algorithm>

namespace cbm {
namespace {

// Flat tables by location (track × 256 + sector) stand in for hashed sets: every key is two
// bytes, so a table of 65536 slots is exact and cheaper than hashing.
constexpr std::size_t kSlots = 256 * 256;
constexpr std::int32_t kNoOwner = -1;
constexpr std::int32_t kCbmDos = 0;

std::size_t slot(Location at) {
  return std::size_t{at.track} << 8 | at.sector;
}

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
  const SharedBam map_cell = *shared_map;
  auto map = map_cell->borrow();

  const std::vector<Location> system = layout->system_blocks();
  std::vector<bool> is_system(kSlots, false);
  for (const Location at : system) is_system[slot(at)] = true;
  std::vector<bool> used_by_map(kSlots, false);
  const std::vector<Location> free_list = map->free_blocks();
  for (const Location at : map->used_blocks()) used_by_map[slot(at)] = true;

  // Owners by index into `names`; index 0 is the system and the directory.
  std::vector<Bytes> names{util::text_to_petscii("CBM DOS")};
  std::vector<std::int32_t> owner(kSlots, kNoOwner);
  std::vector<ValidationFinding> findings;
  for (const Location at : system) owner[slot(at)] = kCbmDos;

  auto directory = ChainIterator::locations(disk.block_device(), layout->first_directory_block());
  if (!directory) return std::unexpected(directory.error());
  auto header = disk.header();
  if (!header) return std::unexpected(header.error());
  if (header->geos) directory->push_back(header->geos->border_block);
  for (const Location at : *directory) owner[slot(at)] = kCbmDos;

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
      const auto code = disk_error_of(blocks.error());
      if (!code) return std::unexpected(blocks.error());
      findings.push_back({ErrorScanning{entry.name, *code}});
      continue;
    }
    const auto index = static_cast<std::int32_t>(names.size());
    names.push_back(entry.name);
    for (const Location at : *blocks) {
      std::int32_t& on_record = owner[slot(at)];
      if (on_record != kNoOwner) {
        findings.push_back({SectorOccupiedByMultipleFiles{
            names[static_cast<std::size_t>(on_record)], entry.name, at}});
      } else {
        on_record = index;
      }
    }
  }

  for (const Location at : system) {
    if (!used_by_map[slot(at)]) findings.push_back({SystemSectorNotAllocated{at}});
  }
  for (std::uint8_t t = layout->first_track; t != 0 && t <= layout->last_track; ++t) {
    for (std::uint8_t s = 0; s < layout->sectors(t); ++s) {
      const Location at{t, s};
      if (owner[slot(at)] == kNoOwner && used_by_map[slot(at)]) {
        findings.push_back({SectorMisallocated{at}});
      }
    }
  }
  // The free list runs in location order, the order of the table's keys.
  for (const Location at : free_list) {
    const std::size_t key = slot(at);
    if (owner[key] == kNoOwner || is_system[key]) continue;
    findings.push_back({SectorMisoccupied{names[static_cast<std::size_t>(owner[key])], at}});
  }
  return findings;
}

}  // namespace cbm

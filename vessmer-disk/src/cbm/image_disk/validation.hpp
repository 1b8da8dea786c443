// The consistency check of a disk: every block the system, the directory and each file
// occupy, held against the block availability map. It only reads.
#pragma once

#include "vessmer-disk/src/cbm/disk/error.hpp"
#include "vessmer-disk/src/cbm/disk/geometry.hpp"
#include "vessmer-disk/src/cbm/disk/stream.hpp"

#include <string>
#include <variant>
#include <vector>

namespace cbm {

struct SystemSectorNotAllocated {
  Location location;
};
struct SectorMisallocated {
  Location location;
};
struct SectorMisoccupied {
  Bytes owner;
  Location location;
};
struct SectorOccupiedByMultipleFiles {
  Bytes first_owner;   // the owner on record
  Bytes second_owner;  // the file being scanned
  Location location;
};
struct ErrorScanning {
  Bytes file;
  DiskError error = DiskError::Unknown;
};

struct ValidationFinding {
  std::variant<SystemSectorNotAllocated, SectorMisallocated, SectorMisoccupied,
               SectorOccupiedByMultipleFiles, ErrorScanning>
      kind;

  // One line, without a line end.
  [[nodiscard]] std::string text() const;
};

class Disk;
// The work of `Disk::validate`, written once against the interface.
[[nodiscard]] IoResult<std::vector<ValidationFinding>> validate_disk(const Disk& disk);

}  // namespace cbm

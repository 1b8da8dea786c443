// The operations every kind of file offers, and the pieces of them that all kinds share.
#pragma once

#include "vessmer-disk/src/cbm/disk/bam.hpp"
#include "vessmer-disk/src/cbm/disk/directory.hpp"

#include <memory>
#include <vector>

namespace cbm {

class FileInterface {
 public:
  virtual ~FileInterface() = default;

  [[nodiscard]] virtual const DirectoryEntry& entry() const = 0;
  // Releases the file's blocks and marks its entry deleted.
  [[nodiscard]] virtual IoResult<void> delete_file() = 0;
  [[nodiscard]] virtual std::size_t record_count() const = 0;
  [[nodiscard]] virtual IoResult<Bytes> read_record(std::size_t index) const = 0;
  [[nodiscard]] virtual IoResult<void> describe(ByteWriter& out, unsigned verbosity) const = 0;
  // Sorted, each location once.
  [[nodiscard]] virtual IoResult<std::vector<Location>> blocks() const = 0;
  [[nodiscard]] virtual IoResult<std::unique_ptr<ByteReader>> reader() const = 0;
  [[nodiscard]] virtual IoResult<std::unique_ptr<ByteWriter>> writer() = 0;
  [[nodiscard]] Bytes name() const { return entry().name; }
  [[nodiscard]] IoResult<void> dump(ByteWriter& out) const;
};

// The type becomes DEL and the closed flag clears; bits 4 to 6 stay. Written to its slot.
[[nodiscard]] IoResult<void> mark_deleted(DirectoryEntry& entry, BlockDevice& device);
// "Directory position: (18,1@0x02)\n" when the entry has a position.
[[nodiscard]] IoResult<void> write_position_line(ByteWriter& out, const DirectoryEntry& entry);
[[nodiscard]] std::vector<Location> sorted_distinct(std::vector<Location> locations);

}  // namespace cbm

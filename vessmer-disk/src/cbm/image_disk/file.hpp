// Files opened from directory entries: linear files (one sector chain), relative files
// (fixed-length records found through side sectors) and, in cbm/disk/geos/, GEOS files.
#pragma once

#include "vessmer-disk/src/cbm/disk/file_interface.hpp"
#include "vessmer-disk/src/cbm/disk/geos/file.hpp"

#include <variant>

namespace cbm {

// A file that is one sector chain, presented as a single record with all its bytes. Construction
// checks nothing; a damaged chain is reported by the call that walks it.
class LinearFile final : public FileInterface {
 public:
  LinearFile(SharedDevice blocks, SharedBam map, DirectoryEntry entry)
      : entry_(std::move(entry)), blocks_(std::move(blocks)), map_(std::move(map)) {}

  [[nodiscard]] const DirectoryEntry& entry() const override { return entry_; }
  [[nodiscard]] IoResult<void> delete_file() override;
  [[nodiscard]] std::size_t record_count() const override { return 1; }
  [[nodiscard]] IoResult<Bytes> read_record(std::size_t index) const override;
  [[nodiscard]] IoResult<void> describe(ByteWriter& out, unsigned verbosity) const override;
  [[nodiscard]] IoResult<std::vector<Location>> blocks() const override;
  [[nodiscard]] IoResult<std::unique_ptr<ByteReader>> reader() const override;
  [[nodiscard]] IoResult<std::unique_ptr<ByteWriter>> writer() override;

 private:
  // The handle's own entry; delete_file changes it along with the record on disk.
  DirectoryEntry entry_;
  SharedDevice blocks_;
  SharedBam map_;
};

// A file of fixed-length records. Its methods index the stored lists by arithmetic and count on
// the checks made in open.
class RelativeFile final : public FileInterface {
 public:
  // Reads the side sectors and the last data block. It fails if the group lists disagree with the
  // chain, or if the data isn't a whole number of records.
  [[nodiscard]] static IoResult<RelativeFile> open(SharedDevice blocks, SharedBam map,
                                                   DirectoryEntry entry);

  [[nodiscard]] const DirectoryEntry& entry() const override { return entry_; }
  [[nodiscard]] IoResult<void> delete_file() override;
  [[nodiscard]] std::size_t record_count() const override { return record_count_; }
  [[nodiscard]] IoResult<Bytes> read_record(std::size_t index) const override;
  [[nodiscard]] IoResult<void> describe(ByteWriter& out, unsigned verbosity) const override;
  [[nodiscard]] IoResult<std::vector<Location>> blocks() const override;
  [[nodiscard]] IoResult<std::unique_ptr<ByteReader>> reader() const override;
  [[nodiscard]] IoResult<std::unique_ptr<ByteWriter>> writer() override;

  // In file order: block n holds the data from byte n * 254 on.
  [[nodiscard]] const std::vector<Location>& data_blocks() const noexcept { return data_blocks_; }
  [[nodiscard]] const std::vector<Location>& side_sectors() const noexcept { return side_sectors_; }
  // A D81 file's super side sector, which names the first side sector of each group of six.
  [[nodiscard]] std::optional<Location> super_side_sector() const noexcept { return super_; }

 private:
  // Private because the object is incomplete until open has filled in the lists, the record length
  // and the count.
  RelativeFile(SharedDevice blocks, SharedBam map, DirectoryEntry entry)
      : entry_(std::move(entry)), blocks_(std::move(blocks)), map_(std::move(map)) {}

  DirectoryEntry entry_;
  std::vector<Location> data_blocks_;
  // In chain order, so the side sector at position i belongs to group i / 6.
  std::vector<Location> side_sectors_;
  // Set only on a D81 whose entry points to a block with the super side sector mark.
  std::optional<Location> super_;
  SharedDevice blocks_;
  SharedBam map_;
  // Never 0 in a file that open returned, so it can be divided by.
  std::size_t record_length_ = 0;
  // Data size divided by the record length; 0 for a file without data blocks.
  std::size_t record_count_ = 0;
};

// The tagged file handle: one kind, each operation forwarded to it.
class CbmFile {
 public:
  using Kind = std::variant<LinearFile, RelativeFile, GEOSFile>;
  explicit CbmFile(Kind kind) : kind_(std::move(kind)) {}

  // Each alternative derives from FileInterface, so the visitor can return it as the base. The
  // reference points into kind_ and is good only as long as this handle lives and keeps its value.
  [[nodiscard]] FileInterface& get() {
    return std::visit([](auto& file) -> FileInterface& { return file; }, kind_);
  }
  [[nodiscard]] const FileInterface& get() const {
    return std::visit([](const auto& file) -> const FileInterface& { return file; }, kind_);
  }
  FileInterface* operator->() { return &get(); }
  const FileInterface* operator->() const { return &get(); }
  // For callers that need what the common interface lacks, such as the side sectors of a relative
  // file.
  [[nodiscard]] const Kind& kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

// Builds the handle the entry's kind asks for.
[[nodiscard]] IoResult<CbmFile> open_file(SharedDevice blocks, SharedBam map, DirectoryEntry entry);

}  // namespace cbm

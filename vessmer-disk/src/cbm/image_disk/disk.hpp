// One open D64, D71 or D81 image: its header, its layout copy, its block device and its map,
// and the operations written once against the `Disk` interface.
#pragma once

#include "vessmer-disk/src/cbm/disk/bam.hpp"
#include "vessmer-disk/src/cbm/disk/chain.hpp"
#include "vessmer-disk/src/cbm/disk/directory.hpp"
#include "vessmer-disk/src/cbm/disk/header.hpp"
#include "vessmer-disk/src/cbm/image_disk/file.hpp"
#include "vessmer-disk/src/cbm/image_disk/validation.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace cbm {

// Yields the directory's entries in use, in chain order, then those of a GEOS border block.
class DirectoryIterator {
 public:
  [[nodiscard]] std::optional<IoResult<DirectoryEntry>> next();

 private:
  friend class ImageDisk;
  DirectoryIterator() = default;

  std::optional<IoError> first_error_;
  std::optional<ChainIterator> chain_;
  std::optional<ChainBlock> block_;
  std::size_t slot_ = 0;
  std::optional<IoResult<Block>> border_;
  std::optional<Location> border_position_;
  std::size_t border_slot_ = 0;
  bool ended_ = false;
};

class Disk {
 public:
  virtual ~Disk() = default;

  [[nodiscard]] virtual const DiskLayout& native_layout() const = 0;
  [[nodiscard]] virtual IoResult<DiskLayout> layout() const = 0;
  [[nodiscard]] virtual IoResult<DiskLayout*> layout_mut() = 0;
  virtual void set_layout(std::optional<DiskLayout> layout) = 0;
  [[nodiscard]] virtual SharedDevice block_device() const = 0;
  [[nodiscard]] virtual BlockAccess blocks() const = 0;
  [[nodiscard]] virtual BlockAccess blocks_mut() = 0;
  [[nodiscard]] virtual IoResult<DiskHeader> header() const = 0;
  [[nodiscard]] virtual IoResult<DiskHeader*> header_mut() = 0;
  virtual void set_header(std::optional<DiskHeader> header) = 0;
  [[nodiscard]] virtual IoResult<void> write_header() = 0;
  [[nodiscard]] virtual IoResult<SharedBam> bam() const = 0;
  virtual void set_bam(std::optional<Bam> bam) = 0;

  virtual void reload() = 0;
  [[nodiscard]] virtual IoResult<void> format(std::span<const std::uint8_t> name,
                                              std::array<std::uint8_t, 2> id) = 0;
  [[nodiscard]] virtual DirectoryIterator entries() const = 0;
  [[nodiscard]] virtual IoResult<std::vector<DirectoryEntry>> directory() const = 0;
  [[nodiscard]] virtual IoResult<DirectoryEntry> find_entry(
      std::span<const std::uint8_t> name) const = 0;
  [[nodiscard]] virtual IoResult<DirectoryEntry> free_entry() = 0;
  [[nodiscard]] virtual IoResult<void> write_entry(const DirectoryEntry& entry) = 0;
  [[nodiscard]] virtual IoResult<void> check_name_unused(
      std::span<const std::uint8_t> name) const = 0;
  [[nodiscard]] virtual IoResult<void> rename(std::span<const std::uint8_t> old_name,
                                              std::span<const std::uint8_t> new_name) = 0;
  [[nodiscard]] virtual IoResult<CbmFile> open_file(std::span<const std::uint8_t> name) const = 0;
  [[nodiscard]] virtual IoResult<CbmFile> open_entry(const DirectoryEntry& entry) const = 0;
  // `reserved` has no meaning yet and must be clear.
  [[nodiscard]] virtual IoResult<CbmFile> create_file(std::span<const std::uint8_t> name,
                                                      CbmFileType type, std::uint8_t type_code,
                                                      bool reserved = false) = 0;
  [[nodiscard]] virtual IoResult<Block> read_block(Location location) const = 0;
  [[nodiscard]] virtual IoResult<void> write_block(Location location,
                                                   std::span<const std::uint8_t> bytes) = 0;
  [[nodiscard]] virtual IoResult<void> dump(ByteWriter& sink) const = 0;
  [[nodiscard]] virtual std::optional<DiskHeader> formatted_header() const = 0;
  [[nodiscard]] virtual IoResult<std::vector<ValidationFinding>> validate() const = 0;
  [[nodiscard]] virtual IoResult<std::size_t> blocks_free() const = 0;
};

// The disk object of every image type; the type's layout makes the differences.
class ImageDisk final : public Disk {
 public:
  ImageDisk(DiskType type, std::shared_ptr<ImageBlockDevice> device);

  [[nodiscard]] const DiskLayout& native_layout() const override { return layout_of(type_); }
  [[nodiscard]] IoResult<DiskLayout> layout() const override;
  [[nodiscard]] IoResult<DiskLayout*> layout_mut() override;
  void set_layout(std::optional<DiskLayout> layout) override { layout_ = layout; }
  [[nodiscard]] SharedDevice block_device() const override { return device_; }
  [[nodiscard]] BlockAccess blocks() const override { return device_->shared(); }
  [[nodiscard]] BlockAccess blocks_mut() override { return device_->exclusive(); }
  [[nodiscard]] IoResult<DiskHeader> header() const override;
  [[nodiscard]] IoResult<DiskHeader*> header_mut() override;
  void set_header(std::optional<DiskHeader> header) override { header_ = std::move(header); }
  [[nodiscard]] IoResult<void> write_header() override;
  [[nodiscard]] IoResult<SharedBam> bam() const override;
  void set_bam(std::optional<Bam> bam) override;

  void reload() override;
  [[nodiscard]] IoResult<void> format(std::span<const std::uint8_t> name,
                                      std::array<std::uint8_t, 2> id) override;
  [[nodiscard]] DirectoryIterator entries() const override;
  [[nodiscard]] IoResult<DirectoryEntry> find_entry(
      std::span<const std::uint8_t> name) const override;
  [[nodiscard]] IoResult<DirectoryEntry> free_entry() override;
  [[nodiscard]] IoResult<void> write_entry(const DirectoryEntry& entry) override;
  [[nodiscard]] IoResult<std::vector<DirectoryEntry>> directory() const override;
  [[nodiscard]] IoResult<void> check_name_unused(std::span<const std::uint8_t> name) const override;
  [[nodiscard]] IoResult<void> rename(std::span<const std::uint8_t> old_name,
                                      std::span<const std::uint8_t> new_name) override;
  [[nodiscard]] IoResult<CbmFile> open_file(std::span<const std::uint8_t> name) const override;
  [[nodiscard]] IoResult<CbmFile> open_entry(const DirectoryEntry& entry) const override;
  [[nodiscard]] IoResult<CbmFile> create_file(std::span<const std::uint8_t> name, CbmFileType type,
                                              std::uint8_t type_code,
                                              bool reserved = false) override;
  [[nodiscard]] IoResult<Block> read_block(Location location) const override;
  [[nodiscard]] IoResult<void> write_block(Location location,
                                           std::span<const std::uint8_t> bytes) override;
  [[nodiscard]] IoResult<void> dump(ByteWriter& sink) const override;
  [[nodiscard]] std::optional<DiskHeader> formatted_header() const override { return header_; }
  [[nodiscard]] IoResult<std::vector<ValidationFinding>> validate() const override;
  [[nodiscard]] IoResult<std::size_t> blocks_free() const override;

  // Writes the image's changed blocks back and closes its file (see ImageStorage::release).
  [[nodiscard]] IoResult<void> release() { return device_->release(); }
  // The same, forcing the file to stable storage before it is closed.
  [[nodiscard]] IoResult<void> release_synced() { return device_->release_synced(); }

 private:
  friend class FileBatch;
  // The directory grown by one block after `last`, its first slot returned.
  [[nodiscard]] IoResult<DirectoryEntry> grow_directory(std::optional<Location> last);
  // The new file's first block taken and its entry written into the free slot `entry`.
  [[nodiscard]] IoResult<CbmFile> create_in_slot(DirectoryEntry entry,
                                                 std::span<const std::uint8_t> name,
                                                 CbmFileType type, std::uint8_t type_code);

  DiskType type_;
  std::optional<DiskHeader> header_;
  std::optional<DiskLayout> layout_;
  std::shared_ptr<ImageBlockDevice> device_;
  SharedBam bam_;
};

// Files created one after another on a disk that nothing else changes meanwhile, such as a
// new image being filled: the directory is walked once for the whole batch instead of twice
// for every file. Each `create_file` answers what `ImageDisk::create_file` would answer on the
// same disk, and the blocks and directory come out the same. The files' own writers may run
// between the calls: they change block counts, data blocks and the map, never a name, a slot's
// use or the directory chain (new data blocks never lie on the directory track).
class FileBatch {
 public:
  explicit FileBatch(ImageDisk& disk) : disk_(disk) {}

  [[nodiscard]] IoResult<CbmFile> create_file(std::span<const std::uint8_t> name, CbmFileType type,
                                              std::uint8_t type_code);

 private:
  [[nodiscard]] IoResult<void> scan();

  ImageDisk& disk_;
  bool scanned_ = false;
  std::set<Bytes> names_;
  std::vector<SectorPosition> free_slots_;  // in chain order; those before `next_slot_` taken
  std::size_t next_slot_ = 0;
  std::optional<Location> last_block_;
};

[[nodiscard]] IoResult<std::unique_ptr<ImageDisk>> open_image(const std::string& path,
                                                              bool writable,
                                                              SyncMode sync = SyncMode::Now);
[[nodiscard]] IoResult<std::unique_ptr<ImageDisk>> open_storage(DiskType type,
                                                                ImageStorage storage);
[[nodiscard]] IoResult<std::unique_ptr<ImageDisk>> open_d64(ImageStorage storage);
[[nodiscard]] IoResult<std::unique_ptr<ImageDisk>> open_d71(ImageStorage storage);
[[nodiscard]] IoResult<std::unique_ptr<ImageDisk>> open_d81(ImageStorage storage);
// Sizes the file to the geometry (bytes beyond the old end read as zero), then opens it
// writable. With `create_new` the file must not exist; without, it must.
[[nodiscard]] IoResult<std::unique_ptr<ImageDisk>> create_d64(const std::string& path,
                                                              const Geometry& geometry,
                                                              bool create_new,
                                                              SyncMode sync = SyncMode::Now);
[[nodiscard]] IoResult<std::unique_ptr<ImageDisk>> create_d81(const std::string& path,
                                                              const Geometry& geometry,
                                                              bool create_new,
                                                              SyncMode sync = SyncMode::Now);

}  // namespace cbm

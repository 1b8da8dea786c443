// Block access by track and sector. Every other part of the layer reads and writes blocks
// through `BlockDevice`; `ImageBlockDevice` over an `ImageStorage` is its one implementation.
#pragma once

#include "vessmer-disk/src/cbm/disk/error.hpp"
#include "vessmer-disk/src/cbm/disk/geometry.hpp"
#include "vessmer-disk/src/cbm/disk/image.hpp"
#include "vessmer-disk/src/cbm/disk/stream.hpp"

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace cbm {

using Block = std::array<std::uint8_t, kBlockSize>;

struct RecordPlace {
  std::uint8_t track = 0;
  std::uint8_t sector = 0;
  std::uint8_t offset = 0;
  std::size_t length = 0;  // offset + length never exceeds 256
};

// A record kept at a fixed place inside a block (a directory entry is one).
class PositionedRecord {
 public:
  virtual ~PositionedRecord() = default;
  [[nodiscard]] virtual IoResult<RecordPlace> position() const = 0;
  [[nodiscard]] virtual IoResult<void> read_from(std::span<const std::uint8_t> bytes) = 0;
  [[nodiscard]] virtual IoResult<void> write_to(std::span<std::uint8_t> bytes) const = 0;
};

class BlockDevice;

// Tracked use of a block device: any number of shared uses or one exclusive use at a time. A
// clash is a programming error, never a run-time case.
class BlockAccess {
 public:
  BlockAccess(BlockAccess&& other) noexcept;
  BlockAccess(const BlockAccess&) = delete;
  BlockAccess& operator=(const BlockAccess&) = delete;
  BlockAccess& operator=(BlockAccess&&) = delete;
  ~BlockAccess();

 private:
  friend class BlockDevice;
  BlockAccess(BlockDevice* device, bool exclusive) : device_(device), exclusive_(exclusive) {}
  BlockDevice* device_;
  bool exclusive_;
};

class BlockDevice {
 public:
  virtual ~BlockDevice() = default;

  [[nodiscard]] virtual IoResult<void> check_writable() const = 0;
  [[nodiscard]] virtual const Geometry& geometry() const = 0;
  [[nodiscard]] virtual IoResult<std::span<const std::uint8_t>> sector(Location location) const = 0;
  [[nodiscard]] virtual IoResult<std::span<std::uint8_t>> sector_mut(Location location) = 0;
  [[nodiscard]] virtual IoResult<std::optional<std::span<const std::uint8_t>>> error_table()
      const = 0;
  [[nodiscard]] virtual IoResult<std::optional<std::span<std::uint8_t>>> error_table_mut() = 0;
  [[nodiscard]] virtual IoResult<void> flush() = 0;
  [[nodiscard]] virtual IoResult<Block> read_sector(Location location) const = 0;
  [[nodiscard]] virtual IoResult<std::span<const std::uint8_t>> sector_range(
      Location location, std::uint8_t start, std::uint8_t length) const = 0;
  [[nodiscard]] virtual IoResult<void> read_record(PositionedRecord& record) const = 0;
  [[nodiscard]] virtual IoResult<void> write_record(const PositionedRecord& record) = 0;
  [[nodiscard]] virtual IoResult<void> dump(ByteWriter& sink) const = 0;

  [[nodiscard]] BlockAccess shared();
  [[nodiscard]] BlockAccess exclusive();

 private:
  friend class BlockAccess;
  int shared_uses_ = 0;
  bool exclusive_use_ = false;
};

class ImageBlockDevice final : public BlockDevice {
 public:
  ImageBlockDevice(ImageStorage storage, const Geometry& geometry)
      : storage_(std::move(storage)), geometry_(geometry) {}

  [[nodiscard]] IoResult<void> check_writable() const override;
  [[nodiscard]] const Geometry& geometry() const override { return geometry_; }
  [[nodiscard]] IoResult<std::span<const std::uint8_t>> sector(Location location) const override;
  [[nodiscard]] IoResult<std::span<std::uint8_t>> sector_mut(Location location) override;
  [[nodiscard]] IoResult<std::optional<std::span<const std::uint8_t>>> error_table() const override;
  [[nodiscard]] IoResult<std::optional<std::span<std::uint8_t>>> error_table_mut() override;
  [[nodiscard]] IoResult<void> flush() override;
  [[nodiscard]] IoResult<Block> read_sector(Location location) const override;
  [[nodiscard]] IoResult<std::span<const std::uint8_t>> sector_range(
      Location location, std::uint8_t start, std::uint8_t length) const override;
  [[nodiscard]] IoResult<void> read_record(PositionedRecord& record) const override;
  [[nodiscard]] IoResult<void> write_record(const PositionedRecord& record) override;
  [[nodiscard]] IoResult<void> dump(ByteWriter& sink) const override;

  // Writes the changed blocks back and closes the file; the error the callers of a staged or
  // created image report. The bytes stay readable.
  [[nodiscard]] IoResult<void> release() { return storage_.release(); }
  [[nodiscard]] IoResult<void> release_synced() { return storage_.release_synced(); }

 private:
  [[nodiscard]] IoResult<std::size_t> block_offset(Location location) const;

  ImageStorage storage_;
  Geometry geometry_;
};

using SharedDevice = std::shared_ptr<BlockDevice>;

// A copy of one block, read under shared access.
[[nodiscard]] IoResult<Block> read_block(BlockDevice& device, Location location);

// The one check of a location: the track in 1 to the track count, the sector below the
// track's count (`InvalidLocation`), the block wholly inside the storage (`InvalidOffset`).
[[nodiscard]] IoResult<std::size_t> block_offset(const Geometry& geometry, std::size_t length,
                                                 Location location);

}  // namespace cbm

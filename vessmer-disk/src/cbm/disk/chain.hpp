// Sector chains: the link bytes, the one walker (with its visited set) that every chain walk
// uses, releasing a chain, and a reader and an appending writer over a chain's data bytes.
#pragma once

#include "vessmer-disk/src/cbm/disk/bam.hpp"
#include "vessmer-disk/src/cbm/disk/directory.hpp"

#include <optional>
#include <variant>

namespace cbm {

struct NextLink {
  Location location;
};
struct TailLink {
  std::size_t used = 0;  // 2 to 256, the link bytes included
};
using ChainLink = std::variant<NextLink, TailLink>;

// 00 00 is refused with `InvalidChainLink`.
[[nodiscard]] IoResult<ChainLink> decode_link(std::span<const std::uint8_t> bytes);
void encode_link(const ChainLink& link, std::span<std::uint8_t> bytes);
void link_bytes(Location location, std::span<std::uint8_t> bytes);

struct ChainBlock {
  Bytes data;  // the used bytes, link bytes included
  Location location;
};

class ChainIterator {
 public:
  ChainIterator(SharedDevice blocks, Location start);
  // Nothing once the walk is over; after an error the walk is over.
  [[nodiscard]] std::optional<IoResult<ChainBlock>> next();
  // The walk's locations only: no block is copied.
  [[nodiscard]] static IoResult<std::vector<Location>> locations(SharedDevice blocks,
                                                                 Location start);

 private:
  // One step: the loop check, the block's link, then `take` with the block's used bytes.
  template <class Take>
  [[nodiscard]] std::optional<IoResult<Location>> advance(Take take);
  // False when the location was visited before. A location outside the geometry is not kept:
  // reading it ends the walk.
  [[nodiscard]] bool visit(Location at);

  SharedDevice blocks_;
  // One bit per block of the geometry, by block index.
  std::vector<std::uint64_t> visited_;
  std::optional<Location> next_;
};

// Releases every block of the chain in the map, then writes the map.
[[nodiscard]] IoResult<void> free_chain(SharedDevice blocks, const SharedBam& map, Location start);

class ChainReader final : public ByteReader {
 public:
  ChainReader(SharedDevice blocks, Location start) : walk_(std::move(blocks), start) {}
  [[nodiscard]] IoResult<std::size_t> read(std::span<std::uint8_t> destination) override;

 private:
  Bytes pending_;
  std::size_t pending_at_ = 0;
  ChainIterator walk_;
  bool finished_ = false;
};

class ChainWriter final : public ByteWriter {
 public:
  [[nodiscard]] static IoResult<std::unique_ptr<ChainWriter>> open(SharedDevice blocks,
                                                                   SharedBam map,
                                                                   DirectoryEntry entry,
                                                                   Location start);
  ChainWriter(const ChainWriter&) = delete;
  ChainWriter& operator=(const ChainWriter&) = delete;
  // Flushes, dropping any error of that flush.
  ~ChainWriter() override;

  [[nodiscard]] IoResult<std::size_t> write(std::span<const std::uint8_t> source) override;
  [[nodiscard]] IoResult<void> flush() override;
  [[nodiscard]] const DirectoryEntry& entry() const noexcept { return entry_; }

 private:
  ChainWriter(SharedDevice blocks, SharedBam map, DirectoryEntry entry, const Block& buffer,
              Location location)
      : entry_(std::move(entry)),
        buffer_(buffer),
        blocks_(std::move(blocks)),
        map_(std::move(map)),
        location_(location) {}
  [[nodiscard]] IoResult<void> store(Location at, const Block& bytes);
  [[nodiscard]] IoResult<void> grow();
  // One more block in the entry's stored count, changed in the directory block in place.
  [[nodiscard]] IoResult<void> count_block();

  DirectoryEntry entry_;
  Block buffer_;
  SharedDevice blocks_;
  SharedBam map_;
  Location location_;
  bool dirty_ = true;
};

}  // namespace cbm

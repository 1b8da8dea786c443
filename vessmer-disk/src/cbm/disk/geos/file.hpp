// GEOS files: sequential files (one chain) and VLIR files (an index block of record chains),
// with the info block that carries their icon and descriptive texts.
#pragma once

#include "vessmer-disk/src/cbm/disk/file_interface.hpp"

#include <array>
#include <optional>
#include <string>

namespace cbm {

// One VLIR index entry: nothing for an empty record, else the record's first block.
using VLIRRecord = std::optional<Location>;

struct GEOSInfo {
  std::array<std::uint8_t, 63> icon{};
  std::uint8_t cbm_file_type = 0;
  std::uint8_t geos_file_type = 0;
  std::uint8_t structure = 0;
  std::uint16_t load_address = 0;
  std::uint16_t end_address = 0;
  std::uint16_t start_address = 0;
  std::array<std::uint8_t, 20> class_text{};
  std::array<std::uint8_t, 20> author{};
  std::array<std::uint8_t, 20> application{};
  std::array<std::uint8_t, 23> application_data{};
  std::array<std::uint8_t, 96> description{};

  [[nodiscard]] static GEOSInfo parse(std::span<const std::uint8_t> block);
  // The six text lines beside the icon's eleven.
  [[nodiscard]] std::string text_form() const;
};

// "Application", or "Unknown(0x0f)".
[[nodiscard]] std::string geos_file_type_text(std::uint8_t byte);
// "Sequential", "VLIR", or "Unknown(0x02)".
[[nodiscard]] std::string geos_structure_text(std::uint8_t byte);
// The bytes up to the first 0, printable ASCII as is, everything else escaped.
[[nodiscard]] std::string geos_text(std::span<const std::uint8_t> bytes);
// 11 lines of 12 block characters, each ending in a line feed.
[[nodiscard]] std::string icon_text(std::span<const std::uint8_t, 63> icon);

class GEOSFile final : public FileInterface {
 public:
  [[nodiscard]] static IoResult<GEOSFile> open(SharedDevice blocks, SharedBam map,
                                               DirectoryEntry entry);

  [[nodiscard]] const DirectoryEntry& entry() const override { return entry_; }
  [[nodiscard]] IoResult<void> delete_file() override;
  [[nodiscard]] std::size_t record_count() const override;
  [[nodiscard]] IoResult<Bytes> read_record(std::size_t index) const override;
  [[nodiscard]] IoResult<void> describe(ByteWriter& out, unsigned verbosity) const override;
  [[nodiscard]] IoResult<std::vector<Location>> blocks() const override;
  [[nodiscard]] IoResult<std::unique_ptr<ByteReader>> reader() const override;
  [[nodiscard]] IoResult<std::unique_ptr<ByteWriter>> writer() override;

  // Nothing when the entry names no info block.
  [[nodiscard]] IoResult<std::optional<GEOSInfo>> info() const;
  [[nodiscard]] const std::optional<std::vector<VLIRRecord>>& records() const noexcept {
    return records_;
  }

 private:
  GEOSFile(SharedDevice blocks, SharedBam map, DirectoryEntry entry, Location info_block)
      : entry_(std::move(entry)),
        info_block_(info_block),
        blocks_(std::move(blocks)),
        map_(std::move(map)) {}

  DirectoryEntry entry_;
  Location info_block_;
  std::optional<std::vector<VLIRRecord>> records_;
  SharedDevice blocks_;
  SharedBam map_;
};

}  // namespace cbm

// Directory entries: the 32-byte slot on disk, the entry in memory, and writing it back to
// its slot as a positioned record.
#pragma once

#include "vessmer-disk/src/cbm/disk/block.hpp"

#include <array>
#include <optional>
#include <variant>

namespace cbm {

enum class CbmFileType : std::uint8_t { DEL = 0, SEQ = 1, PRG = 2, USR = 3, REL = 4, Unknown };

enum class FileKind : std::uint8_t { Linear, Relative, GEOSSequential, GEOSVLIR };

struct ExtraBytes {
  std::array<std::uint8_t, 9> bytes{};
  friend bool operator==(const ExtraBytes&, const ExtraBytes&) = default;
};

struct SideSectors {
  Location first_side_sector;
  std::uint8_t record_length = 0;
  std::array<std::uint8_t, 6> kept{};
  friend bool operator==(const SideSectors&, const SideSectors&) = default;
};

// A structure or file-type byte: named values keep their byte, so every byte survives.
struct GeosDetails {
  Location info_block;
  std::uint8_t structure = 0;                // 0 Sequential, 1 VLIR, else unknown
  std::uint8_t file_type = 0;                // 0 to 14 named, else unknown
  std::array<std::uint8_t, 5> time_stamp{};  // year, month, day, hour, minute
  friend bool operator==(const GeosDetails&, const GeosDetails&) = default;
};

using EntryExtra = std::variant<ExtraBytes, SideSectors, GeosDetails>;

inline constexpr std::size_t kEntrySize = 32;

struct DirectoryEntry final : PositionedRecord {
  Bytes name;  // without the trailing 0xA0 fill
  EntryExtra extra;
  bool flag4 = false;
  bool flag5 = false;
  bool locked = false;
  bool closed = false;
  CbmFileType file_type = CbmFileType::DEL;
  std::uint8_t type_code = 0;
  Location first_block;
  std::uint16_t block_count = 0;
  std::optional<SectorPosition> position_in_directory;
  bool in_border_block = false;
  FileKind kind = FileKind::Linear;

  [[nodiscard]] static DirectoryEntry parse(std::span<const std::uint8_t> slot,
                                            std::optional<SectorPosition> position);
  // Bytes 0x02 to 0x1F of the slot; bytes 0 and 1 (a directory block's link) stay.
  void serialize(std::span<std::uint8_t> slot) const;
  // Raises the block count kept in a slot's bytes by one, wrapping as the 16-bit field does,
  // and answers the new count. A slot's bytes survive a parse and a serialize unchanged, so
  // this is what parsing, counting one more block and serializing would write.
  static std::uint16_t add_stored_block(std::span<std::uint8_t> slot);
  void reset();
  [[nodiscard]] bool is_free() const noexcept { return type_code == 0 && !closed; }

  [[nodiscard]] IoResult<RecordPlace> position() const override;
  [[nodiscard]] IoResult<void> read_from(std::span<const std::uint8_t> bytes) override;
  [[nodiscard]] IoResult<void> write_to(std::span<std::uint8_t> bytes) const override;

  friend bool operator==(const DirectoryEntry& a, const DirectoryEntry& b) noexcept;
};

[[nodiscard]] IoResult<void> check_name_length(std::span<const std::uint8_t> name);

}  // namespace cbm

/*
 * Opens GEOS files on a CBM disk image, reads and deletes them, and renders their info block as
 * text. `GEOSFile::open` settles the layout once: a VLIR file gets its index block loaded into
 * `records_`, a sequential one leaves `records_` unset, and later methods branch on that optional.
 * Blocks are reached through the shared `blocks_`, and deleting also frees them in the shared
 * `map_`. The info block stays on the device until `info` parses it into a `GEOSInfo`, whose
 * `text_form` sets the icon beside the texts.
 */
#include "vessmer-disk/src/cbm/disk/geos/file.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-disk/src/cbm/disk/chain.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <algorithm>
#include <cstdio>

namespace cbm {
namespace {

// Indexed directly by the type byte, so the order is part of the format: 6 gives "Application",
// and 15 is the first value without a name.
constexpr std::array<std::string_view, 15> kFileTypes{
    "Non-GEOS",       "BASIC",       "Assembler",        "Data file", "System File",
    "Desk Accessory", "Application", "Application Data", "Font File", "Printer Driver",
    "Input Driver",   "Disk Driver", "System Boot File", "Temporary", "Auto-Execute File"};

// Quadrant characters by bit value: top-left 8, top-right 4, bottom-left 2, bottom-right 1.
constexpr std::array<char32_t, 16> kQuadrants{0x0020, 0x2597, 0x2596, 0x2584, 0x259D, 0x2590,
                                              0x259E, 0x259F, 0x2598, 0x259A, 0x258C, 0x2599,
                                              0x2580, 0x259C, 0x259B, 0x2588};

// In characters, each covering two pixels: 3 bytes a row make 24 pixels, hence 12. The rows are
// counted in pixels, and 21 rows of 3 bytes make the icon's 63 bytes.
constexpr std::size_t kIconColumns = 12;
constexpr std::size_t kIconRows = 21;

// "Unknown(0x0f)" takes 13 characters and the terminator, so 16 bytes hold any byte value.
std::string unknown_byte(std::uint8_t byte) {
  char text[16];
  std::snprintf(text, sizeof text, "Unknown(0x%02x)", byte);
  return text;
}

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// Low byte first: the bytes 00 04 give 0x0400. The caller must make sure that `at + 1` lies inside
// the block, as nothing is checked here.
std::uint16_t word(std::span<const std::uint8_t> block, std::size_t at) {
  return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
}

// Lines of a text without their line feeds.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // A line feed at the very end adds no empty line: "a\nb\n" gives two lines, because `from` then
  // equals the size.
  while (from < text.size()) {
    const auto end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    // Must come before `end + 1`, which would wrap from npos to 0 and start the text over.
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// Character count of UTF-8 text.
std::size_t width_of(const std::string& text) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so a block character of three bytes counts as one.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string geos_file_type_text(std::uint8_t byte) {
  return byte < kFileTypes.size() ? std::string(kFileTypes[byte]) : unknown_byte(byte);
}

// Applied to the info block's own structure byte, for display; `GEOSFile::open` goes by the one in
// the directory entry.
std::string geos_structure_text(std::uint8_t byte) {
  if (byte == 0) return "Sequential";
  if (byte == 1) return "VLIR";
  return unknown_byte(byte);
}

// A field that fills its whole width needs no terminating 0. The backslash is escaped too, so an
// escape in the output can't be confused with the same characters in the text: byte 0xE9 becomes
// \xe9, a stored backslash becomes two.
std::string geos_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const auto byte : bytes) {
    if (byte == 0) break;
    if (byte == '\\' || byte == '\'' || byte == '"') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x7E) {
      out += static_cast<char>(byte);
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  return out;
}

// Packs each 2 by 2 pixels into one quadrant character, which turns 24 by 21 pixels into 12
// characters on 11 lines.
std::string icon_text(std::span<const std::uint8_t, 63> icon) {
  const auto pixel = [&](std::size_t row, std::size_t column) -> unsigned {
    // The eleventh line pairs row 20 with a row 21 that the icon doesn't have; it reads as blank
    // instead of past the 63 bytes.
    if (row >= kIconRows) return 0;
    // The leftmost pixel is the highest bit. Row 2, column 10 is byte 7, shifted right by 5.
    return (icon[row * 3 + column / 8] >> (7 - column % 8)) & 1;
  };
  std::string out;
  for (std::size_t line = 0; line < 11; ++line) {
    for (std::size_t k = 0; k < kIconColumns; ++k) {
      const std::size_t top = 2 * line;
      // The bit order must match `kQuadrants`: with only top-left and bottom-right set the value
      // is 8 + 1 = 9, which picks U+259A.
      const unsigned value = pixel(top, 2 * k) << 3 | pixel(top, 2 * k + 1) << 2 |
                             pixel(top + 1, 2 * k) << 1 | pixel(top + 1, 2 * k + 1);
      platform::utf8::append(out, kQuadrants[value]);
    }
    out += '\n';
  }
  return out;
}

// The block must have at least 256 bytes, since the description runs from 160 to 255 and no size
// is checked. Texts are copied raw, zeros included; `geos_text` cuts and escapes them when they
// are shown.
GEOSInfo GEOSInfo::parse(std::span<const std::uint8_t> block) {
  GEOSInfo info;
  std::copy_n(block.begin() + 5, info.icon.size(), info.icon.begin());
  info.cbm_file_type = block[68];
  info.geos_file_type = block[69];
  info.structure = block[70];
  info.load_address = word(block, 71);
  info.end_address = word(block, 73);
  info.start_address = word(block, 75);
  std::copy_n(block.begin() + 77, 20, info.class_text.begin());
  std::copy_n(block.begin() + 97, 20, info.author.begin());
  std::copy_n(block.begin() + 117, 20, info.application.begin());
  std::copy_n(block.begin() + 137, 23, info.application_data.begin());
  std::copy_n(block.begin() + 160, 96, info.description.begin());
  return info;
}

// Joins icon and texts line by line. The texts have been through `geos_text`, which escapes line
// feeds, so a stored one can't break the two columns.
std::string GEOSInfo::text_form() const {
  const std::vector<std::string> text{
      "Type: " + geos_file_type_text(geos_file_type) + " (" + geos_structure_text(structure) + ")",
      "Program addresses: load=0x" + hex4(load_address) + " end=0x" + hex4(end_address) +
          " start=0x" + hex4(start_address),
      "Class: " + geos_text(class_text),
      "Author: " + geos_text(author),
      "Application: " + geos_text(application),
      "Description: " + geos_text(description)};
  const auto icon = lines_of(icon_text(this->icon));
  std::string out;
  for (std::size_t line = 0;; ++line) {
    const std::string left = line < icon.size() ? icon[line] : std::string();
    const std::string right = line < text.size() ? text[line] : std::string();
    // An icon line is never empty, as blank pixels become spaces, so the loop ends after the
    // icon's 11 lines, with nothing on the right from the seventh on.
    if (left.empty() && right.empty()) break;
    out += left;
    // Pads by characters, not bytes. The `min` keeps the unsigned subtraction from wrapping if a
    // line were wider than the icon.
    out.append(kIconColumns - std::min(kIconColumns, width_of(left)), ' ');
    out += ' ';
    out += right;
    out += '\n';
  }
  return out;
}

// Fails with `UnknownFormat` when the entry has no GEOS details or a structure other than 0 and 1.
// Only the VLIR case reads from the device here.
IoResult<GEOSFile> GEOSFile::open(SharedDevice blocks, SharedBam map, DirectoryEntry entry) {
  const auto* geos = std::get_if<GeosDetails>(&entry.extra);
  if (geos == nullptr) return disk_fail(DiskError::UnknownFormat);
  const std::uint8_t structure = geos->structure;
  GEOSFile file(std::move(blocks), std::move(map), std::move(entry), geos->info_block);
  if (structure == 0) return file;
  if (structure != 1) return disk_fail(DiskError::UnknownFormat);
  auto read = read_block(*file.blocks_, file.entry_.first_block);
  if (!read) return std::unexpected(read.error());
  const Block& index = *read;
  std::vector<VLIRRecord> records;
  // The index entries are track and sector pairs starting at byte 2, after the block's own link.
  for (std::size_t at = 2; at + 1 < kBlockSize; at += 2) {
    // 0/0 ends the list, whereas 0/0xFF below is an empty record that keeps its place. The pairs
    // 00 FF, 05 0A, 00 00 give record 0 empty and record 1 at track 5, sector 10.
    if (index[at] == 0 && index[at + 1] == 0) break;
    if (index[at] == 0 && index[at + 1] == 0xFF) {
      records.emplace_back(std::nullopt);
    } else {
      records.emplace_back(Location{index[at], index[at + 1]});
    }
  }
  file.records_ = std::move(records);
  return file;
}

// `first_block` leads to the data of a sequential file but to the index of a VLIR file, whose
// records need chains of their own freed. Their starts were loaded by `open`, so freeing the index
// first loses nothing. The directory entry is marked last, after every free has succeeded.
IoResult<void> GEOSFile::delete_file() {
  if (auto freed = free_chain(blocks_, map_, entry_.first_block); !freed) return freed;
  if (info_block_ != Location{0, 0}) {
    // The borrow ends with this block, before `map_` is handed to `free_chain` again below.
    auto bam = map_->borrow();
    if (auto freed = bam->free(info_block_.track, info_block_.sector); !freed) return freed;
  }
  if (records_) {
    for (const auto& record : *records_) {
      if (!record) continue;
      if (auto freed = free_chain(blocks_, map_, *record); !freed) return freed;
    }
  }
  return mark_deleted(entry_, *blocks_);
}

// Empty VLIR records count too, so that the indexes match `read_record`.
std::size_t GEOSFile::record_count() const {
  return records_ ? records_->size() : 1;
}

// A sequential file is read as one record, its whole chain. An empty VLIR record gives no bytes
// and no error; only an index beyond the list fails.
IoResult<Bytes> GEOSFile::read_record(std::size_t index) const {
  Location start = entry_.first_block;
  if (records_) {
    if (index >= records_->size()) return disk_fail(DiskError::InvalidRecordIndex);
    if (!(*records_)[index]) return Bytes{};
    start = *(*records_)[index];
  }
  ChainReader reader(blocks_, start);
  return read_to_end(reader);
}

IoResult<std::optional<GEOSInfo>> GEOSFile::info() const {
  if (info_block_ == Location{0, 0}) return std::nullopt;
  // Held until `parse` has copied every field out, so the returned info doesn't depend on the
  // device.
  auto access = blocks_->shared();
  auto block = blocks_->sector(info_block_);
  if (!block) return std::unexpected(block.error());
  return GEOSInfo::parse(*block);
}

// Verbosity 0 gives only the record count of a VLIR file; higher values walk the chains and list
// their sectors. The info block, if there is one, follows in both cases.
IoResult<void> GEOSFile::describe(ByteWriter& out, unsigned verbosity) const {
  if (verbosity != 0) {
    if (auto w = write_position_line(out, entry_); !w) return w;
  }
  if (!records_) {
    if (verbosity != 0) {
      auto chain = ChainIterator::locations(blocks_, entry_.first_block);
      if (!chain) return std::unexpected(chain.error());
      if (auto w = write_text(out, "Occupied sectors: " + to_text(*chain) + "\n"); !w) return w;
    }
  } else {
    const std::size_t h = records_->size();
    std::size_t l = h;
    const auto last_present = std::find_if(records_->rbegin(), records_->rend(),
                                           [](const VLIRRecord& r) { return r.has_value(); });
    if (last_present != records_->rend()) {
      // One past the last present record. With records 0 and 2 present out of 5, `l` is 3 and 2
      // are reported as unavailable. With none present `l` stays at `h`.
      l = static_cast<std::size_t>(records_->rend() - last_present);
    }
    if (verbosity == 0) {
      if (auto w = write_text(out, "VLIR records: " + std::to_string(l) + "\n"); !w) return w;
    } else {
      if (auto w = write_text(out, "VLIR record sector: " + to_text(entry_.first_block) + "\n");
          !w) {
        return w;
      }
      for (std::size_t i = 0; i < l; ++i) {
        // Stays empty for an absent record, which still gets its line so that the numbering holds.
        std::vector<Location> chain;
        if ((*records_)[i]) {
          auto walked = ChainIterator::locations(blocks_, *(*records_)[i]);
          if (!walked) return std::unexpected(walked.error());
          chain = std::move(*walked);
        }
        if (auto w = write_text(
                out, "Record " + std::to_string(i) + " sectors: " + to_text(chain) + "\n");
            !w) {
          return w;
        }
      }
      if (l < h) {
        if (auto w = write_text(out, std::to_string(h - l) + " unavailable records follow...\n");
            !w) {
          return w;
        }
      }
    }
  }
  auto information = info();
  if (!information) return std::unexpected(information.error());
  if (!*information) return {};
  return write_text(out, "GEOS info block:\n" + (*information)->text_form());
}

// Collects the file's chain (the index of a VLIR file), the info block and the record chains; a
// block reached twice is listed once.
IoResult<std::vector<Location>> GEOSFile::blocks() const {
  auto first = ChainIterator::locations(blocks_, entry_.first_block);
  if (!first) return std::unexpected(first.error());
  std::vector<Location> all = std::move(*first);
  if (info_block_ != Location{0, 0}) all.push_back(info_block_);
  if (records_) {
    for (const auto& record : *records_) {
      if (!record) continue;
      auto chain = ChainIterator::locations(blocks_, *record);
      if (!chain) return std::unexpected(chain.error());
      all.insert(all.end(), chain->begin(), chain->end());
    }
  }
  return sorted_distinct(std::move(all));
}

// A VLIR file has no single run of bytes to stream; its data is read by record.
IoResult<std::unique_ptr<ByteReader>> GEOSFile::reader() const {
  if (records_) return disk_fail(DiskError::NonLinearFile);
  return std::make_unique<ChainReader>(blocks_, entry_.first_block);
}

// Refuses both layouts; the error tells a VLIR file from a sequential one.
IoResult<std::unique_ptr<ByteWriter>> GEOSFile::writer() {
  if (records_) return disk_fail(DiskError::NonLinearFile);
  return disk_fail(DiskError::ReadOnly);
}

}  // namespace cbm

/*
 * Measures the grid's cell by parsing a TrueType font's tables by hand. cell_metrics calls
 * read_font_metrics, which locates the tables through find_table and the glyph for "M" through
 * glyph_of, and then scales the font units to the asked size. The parser reads through Bytes,
 * which gives nothing past the end of the data, so truncated input leads to an empty result and
 * not to a read outside it. The embedded Hack faces come from the toolkit.
 */
#include "zqm-core/src/theme/font.hpp"

#include <cstring>
#include <string_view>

#include "platform/src/invariant.hpp"
#include "toolkit/embedded_fonts.hpp"

namespace theme {

std::span<const unsigned char> hack_regular() {
  return toolkit::fonts::hack_regular();
}
std::span<const unsigned char> hack_bold() {
  return toolkit::fonts::hack_bold();
}
std::span<const unsigned char> hack_italic() {
  return toolkit::fonts::hack_italic();
}

namespace {

// Big-endian reads that refuse to run past the data.
class Bytes {
 public:
  explicit Bytes(std::span<const unsigned char> data) : data_(data) {}
  // Compares n with what is left instead of at + n with the size, a sum that could wrap around for
  // a huge offset.
  bool has(std::size_t at, std::size_t n) const {
    return at <= data_.size() && n <= data_.size() - at;
  }
  std::optional<std::uint16_t> u16(std::size_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
  }
  std::optional<std::int16_t> i16(std::size_t at) const {
    auto v = u16(at);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
  }
  std::optional<std::uint32_t> u32(std::size_t at) const {
    if (!has(at, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(data_[at]) << 24 |
           static_cast<std::uint32_t>(data_[at + 1]) << 16 |
           static_cast<std::uint32_t>(data_[at + 2]) << 8 | data_[at + 3];
  }
  std::string_view tag(std::size_t at) const {
    if (!has(at, 4)) return {};
    return {reinterpret_cast<const char*>(data_.data() + at), 4};
  }

 private:
  std::span<const unsigned char> data_;
};

struct Table {
  std::size_t offset = 0;
  std::size_t length = 0;
};

std::optional<Table> find_table(const Bytes& b, std::string_view wanted) {
  auto count = b.u16(4);
  if (!count) return std::nullopt;
  for (std::size_t i = 0; i < *count; ++i) {
    // The table directory follows a 12-byte header with 16 bytes a record: tag, checksum, offset,
    // length. A table that reaches past the data counts as absent.
    const std::size_t record = 12 + 16 * i;
    if (b.tag(record) != wanted) continue;
    auto offset = b.u32(record + 8);
    auto length = b.u32(record + 12);
    if (!offset || !length || !b.has(*offset, *length)) return std::nullopt;
    return Table{*offset, *length};
  }
  return std::nullopt;
}

// The glyph of a character through a format 4 (BMP) or format 12 subtable of the Unicode
// encodings; 0 (the missing glyph) when it has none.
std::uint32_t glyph_of(const Bytes& b, const Table& cmap, char32_t c) {
  auto count = b.u16(cmap.offset + 2);
  if (!count) return 0;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t record = cmap.offset + 4 + 8 * i;
    auto platform = b.u16(record);
    auto encoding = b.u16(record + 2);
    auto offset = b.u32(record + 4);
    if (!platform || !encoding || !offset) return 0;
    const bool unicode = *platform == 0 || (*platform == 3 && (*encoding == 1 || *encoding == 10));
    if (!unicode) continue;
    const std::size_t sub = cmap.offset + *offset;
    auto format = b.u16(sub);
    if (format == 4) {
      auto seg_x2 = b.u16(sub + 6);
      if (!seg_x2) continue;
      // Four parallel arrays of seg_x2 bytes each follow the 14-byte header, with 2 bytes of
      // padding between the first two.
      const std::size_t ends = sub + 14, starts = ends + *seg_x2 + 2, deltas = starts + *seg_x2,
                        ranges = deltas + *seg_x2;
      for (std::size_t s = 0; s < *seg_x2 / 2u; ++s) {
        auto end = b.u16(ends + 2 * s), start = b.u16(starts + 2 * s);
        auto delta = b.u16(deltas + 2 * s), range = b.u16(ranges + 2 * s);
        if (!end || !start || !delta || !range) break;
        // Segments are sorted by end code, so the first one ending at or after c is the only
        // candidate. If it starts later, this subtable has no glyph and the next encoding record
        // is tried.
        if (c > *end) continue;
        if (c < *start) break;
        // The sum is taken modulo 65536: for "M" (77) and a delta of 65500 the glyph is 77 + 65500
        // - 65536 = 41.
        if (*range == 0) return static_cast<std::uint16_t>(c + *delta);
        // A nonzero range offset is in bytes and counts from the place where it is itself stored.
        auto glyph = b.u16(ranges + 2 * s + *range + 2 * (c - *start));
        if (!glyph || *glyph == 0) return 0;
        return static_cast<std::uint16_t>(*glyph + *delta);
      }
    } else if (format == 12) {
      auto groups = b.u32(sub + 12);
      if (!groups) continue;
      for (std::size_t g = 0; g < *groups; ++g) {
        auto start = b.u32(sub + 16 + 12 * g), end = b.u32(sub + 20 + 12 * g),
             first = b.u32(sub + 24 + 12 * g);
        if (!start || !end || !first) break;
        if (c >= *start && c <= *end) return *first + (c - *start);
      }
    }
  }
  return 0;
}

}  // namespace

std::optional<FontMetrics> read_font_metrics(std::span<const unsigned char> font) {
  const Bytes b(font);
  auto version = b.u32(0);
  if (!version || (*version != 0x00010000 && *version != 0x74727565)) return std::nullopt;
  auto head = find_table(b, "head");
  auto hhea = find_table(b, "hhea");
  if (!head || !hhea) return std::nullopt;

  FontMetrics m;
  auto upem = b.u16(head->offset + 18);
  auto ascender = b.i16(hhea->offset + 4), descender = b.i16(hhea->offset + 6),
       line_gap = b.i16(hhea->offset + 8);
  auto long_metrics = b.u16(hhea->offset + 34);
  // Zero units per em would make cell_metrics divide by zero.
  if (!upem || *upem == 0 || !ascender || !descender || !line_gap || !long_metrics)
    return std::nullopt;
  m.units_per_em = *upem;
  m.ascender = *ascender;
  m.descender = *descender;
  m.line_gap = *line_gap;

  // fsSelection bit 7 asks for the OS/2 typographic metrics.
  if (auto os2 = find_table(b, "OS/2")) {
    // A table too short to hold the flags leaves the horizontal header's values in place; with the
    // bit set, missing values make the whole read fail.
    auto selection = b.u16(os2->offset + 62);
    if (selection && (*selection & 0x80)) {
      auto ta = b.i16(os2->offset + 68), td = b.i16(os2->offset + 70), tg = b.i16(os2->offset + 72);
      if (!ta || !td || !tg) return std::nullopt;
      m.ascender = *ta, m.descender = *td, m.line_gap = *tg;
    }
  }

  auto cmap = find_table(b, "cmap");
  auto hmtx = find_table(b, "hmtx");
  if (cmap && hmtx && *long_metrics > 0) {
    const std::uint32_t glyph = glyph_of(b, *cmap, U'M');
    if (glyph != 0) {
      // Glyphs past the long metrics share the last advance.
      const std::size_t index = std::min<std::size_t>(glyph, *long_metrics - 1u);
      // A record is 4 bytes with the advance in the first 2. In a font with a single long metric,
      // glyph 48 uses index 0.
      if (4 * index + 2 <= hmtx->length) m.advance_of_m = b.u16(hmtx->offset + 4 * index);
    }
  }
  return m;
}

CellMetrics cell_metrics(std::span<const unsigned char> font, float size) {
  const auto m = read_font_metrics(font);
  ZQM_INVARIANT(m.has_value(), "embedded font must parse");
  // Without an advance for "M" the cell is 3/5 of an em wide: 600 units of 1000.
  const std::uint16_t advance =
      m->advance_of_m.value_or(static_cast<std::uint16_t>(m->units_per_em * 3u / 5u));
  // The descender is normally negative, so subtracting it adds height: 1900 + 480 + 0 = 2380
  // units, which at 2048 per em and size 14 is about 16.27.
  const auto line_units = static_cast<std::int16_t>(m->ascender - m->descender + m->line_gap);
  const float em = static_cast<float>(m->units_per_em);
  return {static_cast<float>(advance) / em * size, static_cast<float>(line_units) / em * size};
}

}  // namespace theme

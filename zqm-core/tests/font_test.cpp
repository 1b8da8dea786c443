/*
 * Checks the embedded Hack faces, the reading of metrics from font tables and the cell size
 * derived from them. FakeFont assembles small fonts in memory, so cases the real faces do not
 * offer, such as a missing "M" or overflowing line units, can be tried by changing one field.
 * Offsets and sizes are written by hand and must match the TrueType layout.
 */
#include "zqm-core/src/theme/font.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace font_test {

using Bytes = std::vector<unsigned char>;

// TrueType stores numbers high byte first. It overwrites in place and does not grow the buffer, so
// both bytes must already exist.
void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}

// A minimal TrueType file: the tables the grid reads, nothing else.
struct FakeFont {
  // These defaults are the embedded regular face's own figures; the last CellMetrics case relies
  // on that to compare the two.
  unsigned units_per_em = 2048;
  int ascender = 1901, descender = -483, line_gap = 0;
  bool map_m = true;
  unsigned advance = 1233;
  // In the order ascender, descender, line gap.
  std::optional<std::array<int, 3>> typo;  // OS/2 typographic metrics, selected by the flag

  Bytes build() const {
    // The map keeps the tags sorted, which is the order a font's table directory requires.
    std::map<std::string, Bytes> tables;
    Bytes head(54, 0);
    put16(head, 18, units_per_em);
    tables["head"] = head;
    Bytes hhea(36, 0);
    put16(hhea, 4, static_cast<unsigned>(ascender) & 0xFFFF);
    // Masking keeps the 16-bit two's complement form: -483 is written as 0xFE1D.
    put16(hhea, 6, static_cast<unsigned>(descender) & 0xFFFF);
    put16(hhea, 8, static_cast<unsigned>(line_gap) & 0xFFFF);
    put16(hhea, 34, 2);  // two long metrics: glyph 0 and glyph 1 ("M")
    tables["hhea"] = hhea;
    Bytes hmtx(8, 0);
    put16(hmtx, 0, 500);
    // Each entry is an advance and a side bearing of two bytes each, so glyph 1 starts at byte 4.
    put16(hmtx, 4, advance);
    tables["hmtx"] = hmtx;
    // cmap: one Windows Unicode format 4 subtable; "M" -> glyph 1 when mapped.
    const unsigned segments = map_m ? 2 : 1;
    // Header 4, one encoding record 8, then the subtable: 16 fixed bytes and four 2-byte arrays
    // over the segments. With two segments that is 44 bytes.
    Bytes cmap(4 + 8 + 16 + 8 * segments, 0);
    put16(cmap, 2, 1);
    put16(cmap, 4, 3);
    put16(cmap, 6, 1);
    put32(cmap, 8, 12);
    const std::size_t sub = 12;
    put16(cmap, sub, 4);
    put16(cmap, sub + 6, 2 * segments);
    // The extra 2 skips the padding word that format 4 places between the end codes and the start
    // codes.
    const std::size_t ends = sub + 14, starts = ends + 2 * segments + 2,
                      deltas = starts + 2 * segments;
    std::size_t s = 0;
    if (map_m) {
      put16(cmap, ends, 'M');
      put16(cmap, starts, 'M');
      // The delta is added modulo 65536: 'M' is 77, the delta is 0xFFB4, and their sum wraps to
      // glyph 1.
      put16(cmap, deltas, (1u - 'M') & 0xFFFF);
      s = 1;
    }
    // Format 4 must end with a segment for 0xFFFF; its delta of 1 wraps to glyph 0, the missing
    // glyph.
    put16(cmap, ends + 2 * s, 0xFFFF);
    put16(cmap, starts + 2 * s, 0xFFFF);
    put16(cmap, deltas + 2 * s, 1);
    tables["cmap"] = cmap;
    if (typo) {
      Bytes os2(78, 0);
      put16(os2, 62, 0x80);
      put16(os2, 68, static_cast<unsigned>((*typo)[0]) & 0xFFFF);
      put16(os2, 70, static_cast<unsigned>((*typo)[1]) & 0xFFFF);
      put16(os2, 72, static_cast<unsigned>((*typo)[2]) & 0xFFFF);
      tables["OS/2"] = os2;
    }

    Bytes font(12 + 16 * tables.size(), 0);
    put32(font, 0, 0x00010000);
    put16(font, 4, static_cast<unsigned>(tables.size()));
    std::size_t record = 12;
    for (const auto& [tag, data] : tables) {
      std::copy(tag.begin(), tag.end(), font.begin() + static_cast<std::ptrdiff_t>(record));
      // The offset is the font's size so far, so it must be taken before the data is appended.
      put32(font, record + 8, static_cast<std::uint32_t>(font.size()));
      put32(font, record + 12, static_cast<std::uint32_t>(data.size()));
      font.insert(font.end(), data.begin(), data.end());
      // A byte index rather than an iterator, because the insert above may reallocate the buffer.
      record += 16;
    }
    return font;
  }
};

TEST(EmbeddedFont, CarriesTheInstalledHackFaces) {
  const struct {
    std::span<const unsigned char> embedded;
    const char* file;
  } faces[] = {
      {theme::hack_regular(), "/usr/share/fonts/truetype/hack/Hack-Regular.ttf"},
      {theme::hack_bold(), "/usr/share/fonts/truetype/hack/Hack-Bold.ttf"},
      {theme::hack_italic(), "/usr/share/fonts/truetype/hack/Hack-Italic.ttf"},
  };
  for (const auto& face : faces) {
    std::ifstream in(face.file, std::ios::binary);
    // A file that cannot be opened reads as empty, so the comparison below fails; the test needs
    // these fonts installed.
    const Bytes on_disk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(
        std::equal(face.embedded.begin(), face.embedded.end(), on_disk.begin(), on_disk.end()))
        << face.file;
    EXPECT_TRUE(theme::read_font_metrics(face.embedded).has_value()) << face.file;
  }
}

TEST(EmbeddedFont, RegularFaceMetricsFromItsTables) {
  const auto m = theme::read_font_metrics(theme::hack_regular());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->units_per_em, 2048);
  EXPECT_EQ(m->advance_of_m, 1233);
  EXPECT_EQ(m->ascender, 1901);
  EXPECT_EQ(m->descender, -483);
  EXPECT_EQ(m->line_gap, 0);
}

TEST(CellMetrics, ExactAtEverySize) {
  const struct {
    float size;
    theme::CellMetrics cell;
  } cases[] = {
      {16, {9.6328125f, 18.625f}},
      {15, {9.03076171875f, 17.4609375f}},
      {0, {0, 0}},
      {1, {0.60205078125f, 1.1640625f}},
      {13.5f, {13.5f * 0.60205078125f, 13.5f * 1.1640625f}},  // never snapped to pixels
  };
  for (const auto& c : cases) {
    // Exact equality works because units per em is a power of two: 16 × 1233 / 2048 is 9.6328125
    // with no rounding.
    EXPECT_EQ(theme::cell_metrics(theme::hack_regular(), c.size), c.cell) << c.size;
  }
}

TEST(CellMetrics, FontsOtherThanTheEmbeddedOne) {
  FakeFont no_m;
  no_m.map_m = false;
  auto m = theme::read_font_metrics(no_m.build());
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->advance_of_m, std::nullopt);
  // 2048 × 3 / 5 truncates to 1228.
  EXPECT_EQ(theme::cell_metrics(no_m.build(), 2048).width, 1228.0f);

  FakeFont typo;
  typo.typo = std::array<int, 3>{1600, -400, 48};
  // At size 2048 one font unit is one unit of height: 1600 + 400 + 48 gives 2048, where the hhea
  // figures would give 2384.
  EXPECT_EQ(theme::cell_metrics(typo.build(), 2048).line_height, 2048.0f);

  FakeFont wide;  // line units are 16-bit signed: 30000 + 30000 wraps
  wide.ascender = 30000;
  wide.descender = -30000;
  // 60000 wraps to -5536, and the negative height is expected as it stands.
  EXPECT_EQ(theme::cell_metrics(wide.build(), 2048).line_height,
            static_cast<float>(static_cast<std::int16_t>(60000)));

  FakeFont plain;
  EXPECT_EQ(theme::cell_metrics(plain.build(), 16), theme::cell_metrics(theme::hack_regular(), 16));
}

TEST(CellMetricsDeathTest, DataThatIsNoFontBreaksTheInvariant) {
  const Bytes garbage{1, 2, 3, 4, 5};
  // The same bytes end the process here but only yield no value from read_font_metrics, so
  // cell_metrics may be given only data known to parse.
  EXPECT_DEATH(theme::cell_metrics(garbage, 16), "embedded font must parse");
  EXPECT_EQ(theme::read_font_metrics(garbage), std::nullopt);
  Bytes truncated = FakeFont{}.build();
  // Cuts inside the table directory, which takes 76 bytes for four tables: one record is whole and
  // the second is broken off.
  truncated.resize(40);
  EXPECT_EQ(theme::read_font_metrics(truncated), std::nullopt);
}

}  // namespace font_test

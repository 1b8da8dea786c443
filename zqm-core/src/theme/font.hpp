// The cell of the monospace grid, measured from the embedded Hack font's own tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace theme {

// The embedded faces of Hack 3.003.
std::span<const unsigned char> hack_regular();
std::span<const unsigned char> hack_bold();
std::span<const unsigned char> hack_italic();

// What the grid needs from a TrueType file, in font units.
struct FontMetrics {
  std::uint16_t units_per_em = 0;
  std::optional<std::uint16_t> advance_of_m;  // nothing: no glyph or no advance for "M"
  std::int16_t ascender = 0;                  // OS/2 typographic values when the font asks
  std::int16_t descender = 0;                 // for them, else the horizontal header's
  std::int16_t line_gap = 0;
};

// Reads the first face; nothing when the data is not a TrueType font this reader understands.
std::optional<FontMetrics> read_font_metrics(std::span<const unsigned char> font);

struct CellMetrics {
  float width = 0;
  float line_height = 0;
  friend bool operator==(const CellMetrics&, const CellMetrics&) = default;
};

// Parsed anew on every call. The font is the embedded one, so data that does not parse is a
// broken invariant ("embedded font must parse").
CellMetrics cell_metrics(std::span<const unsigned char> font, float size);

}  // namespace theme

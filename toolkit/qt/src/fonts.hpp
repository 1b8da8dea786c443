// The embedded Hack faces and the measurer that the host and its tests share. Glyph
// advances come from unhinted design metrics, so at any fractional size a span of n
// characters of the monospace font is exactly n cells wide.
#pragma once

#include <QRawFont>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/src/geometry.hpp"
#include "toolkit/src/text.hpp"

namespace toolkit::qt {

// Registers the embedded Regular, Bold and Italic faces with Qt (once); needs a
// QGuiApplication. Returns false when a face does not load.
bool register_embedded_fonts();

// One face at its design size: advances in font units, scaled per request.
class Face {
 public:
  explicit Face(QRawFont raw);
  bool valid() const { return raw_.isValid(); }
  bool covers(char32_t c) const;
  float advance_units(char32_t c) const;
  float units_per_em() const { return upem_; }
  float ascent_units() const { return ascent_; }
  float descent_units() const { return descent_; }
  quint32 glyph(char32_t c) const;
  // Where an ASCII character's ink lies, in font units, x right and y up from its origin on
  // the baseline (`y` the lowest point, `bottom()` the highest); nothing for the rest.
  std::optional<Rect> ink_units(char32_t c) const;
  // The face at a pixel size, for drawing; kept per size, since making one is costly.
  const QRawFont& at_size(float pixel_size) const;

  // A character's coverage as Qt rasterizes its glyph at a pixel size, with its origin a
  // quarter pixel step (0 to 3) right of a whole pixel: `width` x `height` bytes from
  // `coverage(mask)`, 255 fully covered, placed `left` and `top` pixels from the origin's whole
  // pixel on the baseline. Kept once made; the coverage of every mask lies in one block, the
  // masks of ASCII at the sizes drawn last in tables, so the glyphs of a line stay close.
  struct Mask {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t width = -1;  // -1: not made yet
    std::int16_t height = 0;
    std::uint32_t offset = 0;
  };
  static constexpr int kQuarters = 4;
  const Mask& mask(float pixel_size, char32_t c, int quarter) const;
  // The mask of an ASCII character at a size and quarter step where it is made; nothing where
  // it is not (or the character is not ASCII).
  const Mask* made_mask(float pixel_size, char32_t c, int quarter) const;
  // Makes the masks of ASCII characters at quarter steps (`first` the character, `second` the
  // step) that are not made yet, all in one drawing: most of what one mask costs is Qt's
  // drawing call, not the glyph.
  void make_ascii_masks(float pixel_size, std::span<const std::pair<char32_t, int>> wanted) const;
  const std::uint8_t* coverage(const Mask& m) const { return atlas_.data() + m.offset; }
  // Makes the masks of up to `budget` printable ASCII characters not made yet at the sizes
  // drawn so far (taking them off `budget`), so that typing meets them made; the number of
  // characters still to make.
  std::size_t warm_masks(std::size_t& budget) const;
  // How many sizes have had their ASCII masks started, ever: a size new since warming ended
  // is the only thing that gives warming more to do.
  std::size_t sizes_started() const { return sizes_started_; }

 private:
  QRawFont raw_;
  float upem_ = 2048;
  float ascent_ = 0;
  float descent_ = 0;
  // Answers for ASCII, which is most of what is drawn, in arrays; the rest in maps.
  struct Ascii {
    std::int8_t covers = -1;  // unknown
    bool known = false;       // glyph and advance
    quint32 glyph = 0;
    float advance = 0;
    Rect ink;  // as ink_units gives it
  };
  mutable std::array<Ascii, 128> ascii_{};
  const Ascii& ascii(char32_t c) const;
  mutable std::unordered_map<char32_t, bool> covers_;
  mutable std::unordered_map<char32_t, float> advances_;
  mutable std::unordered_map<char32_t, quint32> glyphs_;
  mutable std::unordered_map<float, QRawFont> sized_;
  // The masks of the quarter steps whose bits `quarters` holds; the rest stay unmade.
  std::array<Mask, kQuarters> make_masks(float pixel_size, quint32 glyph, unsigned quarters) const;
  // The masks of glyphs at quarter steps, in their order, drawn by Qt in one call.
  struct Wanted {
    quint32 glyph = 0;
    int quarter = 0;
  };
  std::vector<Mask> make_batch(float pixel_size, std::span<const Wanted> wanted) const;
  struct AsciiMasks;
  AsciiMasks& ascii_table(float pixel_size) const;
  mutable std::vector<std::uint8_t> atlas_;
  struct AsciiMasks {
    float size = -1;
    std::array<Mask, 128 * kQuarters> masks{};
  };
  mutable std::vector<std::unique_ptr<AsciiMasks>> ascii_masks_;
  mutable std::size_t sizes_started_ = 0;
  static constexpr std::size_t kMaskSizes = 16;
  static constexpr std::size_t kOtherMasks = 1 << 14;
  void forget_masks() const;
  // The rest by the size's bits, the glyph and the quarter in one number.
  struct MaskHash {
    std::size_t operator()(std::uint64_t key) const { return (key * 0x9e3779b97f4a7c15u) >> 20; }
  };
  mutable std::unordered_map<std::uint64_t, Mask, MaskHash> masks_;
};

class QtTextMeasurer final : public TextMeasurer {
 public:
  QtTextMeasurer();
  float advance(const Font& font, float size, std::string_view text) const override;
  FontMetrics metrics(const Font& font, float size) const override;

  // The face a character of the font is drawn with: the named face when it has the
  // character, else the system fallback, else an installed face that fontconfig finds for it
  // (CJK, emoji); the named face's missing-glyph box when none has it.
  const Face& face_for(const Font& font, char32_t c) const;
  // How a character is set: its face, the size its glyph is drawn at, where the glyph's origin
  // lies from the pen (x right, y down) and how far the pen then moves, in pixels. A glyph of
  // an installed face set in Hack keeps to one cell, as every character of the monospace font
  // does: drawn smaller where it is wider than the cell, centred in it.
  struct Setting {
    const Face* face;
    float size;
    double dx = 0;
    double dy = 0;
    double advance = 0;
  };
  Setting setting(const Font& font, float size, char32_t c) const;
  const Face& primary(const Font& font) const;
  // Makes a face not made yet, or else Face::warm_masks over the faces; whether anything is
  // still to make.
  bool warm_masks(std::size_t budget) const;
  // Changes whenever warming may have something new to make: a face made, or a size started.
  std::size_t warming_generation() const;

 private:
  Face regular_;
  // The others are made when first asked for, or while idle: a window's first frame mostly
  // draws the regular face alone, and each face costs a quarter to a whole millisecond.
  mutable std::optional<Face> bold_;
  mutable std::optional<Face> italic_;
  mutable std::optional<Face> fallback_;
  const Face& bold() const;
  const Face& italic() const;
  const Face& fallback() const;
  // One of the embedded faces or the system fallback, not an installed face.
  bool own(const Face& f) const;
  const Face* installed_face(char32_t c) const;
  mutable std::map<std::string, std::unique_ptr<Face>> installed_;   // by file
  mutable std::unordered_map<char32_t, const Face*> installed_for_;  // null: no face has it
};

// The one measurer of the process (built on first use, after the fonts are registered).
const QtTextMeasurer& measurer();

}  // namespace toolkit::qt

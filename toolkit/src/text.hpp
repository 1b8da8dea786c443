// Fonts, text measurement and line breaking. Measuring goes through an interface: the Qt
// host measures the embedded font, layout tests use fixed cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace toolkit {

enum class Weight : std::uint8_t { Normal, Bold };
enum class FontStyle : std::uint8_t { Normal, Italic };

// The default family is the host's sans-serif face; views name "Hack" for the embedded font.
struct Font {
  std::string family = "sans-serif";
  Weight weight = Weight::Normal;
  FontStyle style = FontStyle::Normal;
  // Set in Hack, a character that another face draws keeps to one cell of the font, as the
  // editor's grid of cells needs; without it, that character keeps the width its face gives it.
  bool cells = true;

  static Font monospace() { return {"Hack", Weight::Normal, FontStyle::Normal}; }
  friend bool operator==(const Font&, const Font&) = default;
};

// Relative to the text size, or absolute pixels.
struct LineHeight {
  enum class Kind : std::uint8_t { Relative, Absolute };
  Kind kind = Kind::Relative;
  float value = 1.3f;

  static LineHeight relative(float f) { return {Kind::Relative, f}; }
  static LineHeight absolute(float px) { return {Kind::Absolute, px}; }
  float pixels(float size) const { return kind == Kind::Relative ? value * size : value; }
  friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

enum class Wrapping : std::uint8_t { None, Word };

struct FontMetrics {
  float ascent = 0;   // above the baseline, positive
  float descent = 0;  // below the baseline, positive
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The advance of a single line of text (no newlines) at a fractional pixel size.
  virtual float advance(const Font& font, float size, std::string_view text) const = 0;
  virtual FontMetrics metrics(const Font& font, float size) const = 0;
};

// Every character one cell of `cell_ratio` times the size: what a monospace font gives.
class FixedCellMeasurer final : public TextMeasurer {
 public:
  explicit FixedCellMeasurer(float cell_ratio = 0.6f) : ratio_(cell_ratio) {}
  float advance(const Font& font, float size, std::string_view text) const override;
  FontMetrics metrics(const Font& font, float size) const override;

 private:
  float ratio_;
};

// Number of Unicode scalar values of UTF-8 text.
std::size_t count_chars(std::string_view utf8);

struct TextLine {
  std::size_t begin = 0;  // byte range into the text
  std::size_t end = 0;
  float width = 0;
};

// Breaks text into lines at newlines and, with word wrapping, at spaces before the width
// is exceeded. A word wider than the width starts its own line and breaks between characters
// where it overflows (one character a line at the least). A CRLF ends a line
// as a newline does: the carriage return is not part of the line.
std::vector<TextLine> break_lines(const TextMeasurer& m, const Font& font, float size,
                                  std::string_view text, Wrapping wrapping, float max_width);

}  // namespace toolkit

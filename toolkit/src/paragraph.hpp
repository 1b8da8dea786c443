// Rich text: a paragraph of spans, each with its own font, size and colour, laid out into
// lines (wrapped at spaces when asked), drawn, and asked where things are: which byte a
// point hits, where the caret of a byte offset stands, and which rectangles a byte range
// or a span covers, one per line part.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/src/geometry.hpp"
#include "toolkit/src/layout.hpp"
#include "toolkit/src/painter.hpp"
#include "toolkit/src/style.hpp"
#include "toolkit/src/text.hpp"

namespace toolkit {

// A filled box behind a span.
struct SpanHighlight {
  Color background = Color::transparent();
  Border border = {};
  friend bool operator==(const SpanHighlight&, const SpanHighlight&) = default;
};

// One run of text. Absent attributes come from the paragraph's parameters; highlight,
// padding, underline and strikethrough are decorations the drawing widget paints, and a
// link or tag is carried for the caller.
struct Span {
  std::string text;
  std::optional<float> size = std::nullopt;
  std::optional<LineHeight> line_height = std::nullopt;
  std::optional<Font> font = std::nullopt;
  std::optional<Color> color = std::nullopt;
  std::optional<SpanHighlight> highlight = std::nullopt;
  Padding padding = {};
  bool underline = false;
  bool strikethrough = false;
  std::optional<std::string> link = std::nullopt;
  friend bool operator==(const Span&, const Span&) = default;
};

// The attributes that change how a span is laid out or coloured.
bool same_shape(const Span& a, const Span& b);

struct TextParams {
  Size bounds = {kInfinity, kInfinity};
  float size = 16;
  LineHeight line_height = {};
  Font font = {};
  Alignment align_x = Alignment::Start;
  Alignment align_y = Alignment::Start;
  Wrapping wrapping = Wrapping::Word;
  friend bool operator==(const TextParams&, const TextParams&) = default;
};

class Paragraph {
 public:
  enum class Difference : std::uint8_t { None, Bounds, Shape };

  struct Line {
    std::size_t begin = 0;        // byte range of the line, without its newline
    std::size_t end = 0;          // a wrapped line keeps the spaces it broke after
    std::size_t content_end = 0;  // end without those spaces
    std::size_t first_glyph = 0;  // glyphs [first_glyph, last_glyph)
    std::size_t last_glyph = 0;
    float x = 0;  // alignment offset
    float top = 0;
    float height = 0;
    float baseline = 0;  // below top
    float width = 0;     // of the content
  };

  Paragraph() = default;
  static Paragraph layout(const TextMeasurer& measurer, std::span<const Span> spans,
                          const TextParams& params);

  // What a layout with these parameters would change: nothing, only the wrapping, or all.
  Difference compare(const TextParams& params) const;
  // Wraps again for new bounds with the advances already measured.
  void resize(Size bounds);

  const std::string& text() const { return text_; }
  const TextParams& params() const { return params_; }
  std::span<const Line> lines() const { return lines_; }
  // The widest line and the height of all lines.
  Size min_bounds() const { return min_bounds_; }
  // The height of a line of the paragraph's own size and line height.
  float line_height() const { return params_.line_height.pixels(params_.size); }
  std::size_t span_count() const { return spans_.size(); }
  // The byte range of a span in the text.
  std::pair<std::size_t, std::size_t> span_range(std::size_t span) const;

  // The byte offset of the caret nearest a point relative to the paragraph's top-left
  // corner: the start of the character under it, or its end past its middle. Above the
  // first line counts as the first line; below the last, the end of the text. Always on a
  // character boundary.
  std::optional<std::size_t> hit_test(Point p) const;
  // Where the caret before a byte offset stands: a rectangle of no width, as tall as its
  // line. An offset where a wrapped line breaks belongs to the line it starts.
  Rect caret(std::size_t offset) const;
  // One rectangle per line part that the byte range covers, as tall as the line.
  std::vector<Rect> range_rects(std::size_t begin, std::size_t end) const;
  std::vector<Rect> span_rects(std::size_t span) const;

  // Draws the glyphs with the paragraph's top-left corner at `origin`; lines outside
  // `visible` are skipped. Spans without a colour take `color`.
  void draw(Painter& painter, Point origin, Color color, const Rect& visible) const;

 private:
  struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
    Font font;
    float size = 0;
    std::optional<Color> color;
    float above = 0;  // the line box above and below the baseline
    float below = 0;
  };
  struct Glyph {
    std::size_t begin = 0;
    std::uint32_t run = 0;
    float advance = 0;
    float x = 0;  // from its line's start
    bool space = false;
    bool newline = false;
  };

  void wrap();
  float x_at(const Line& line, std::size_t offset) const;
  std::size_t glyph_end(std::size_t g) const {
    return g + 1 < glyphs_.size() ? glyphs_[g + 1].begin : text_.size();
  }

  std::string text_;
  TextParams params_;
  std::vector<Run> spans_;
  std::vector<Glyph> glyphs_;
  std::vector<Line> lines_;
  Size min_bounds_;
  float default_above_ = 0;
  float default_below_ = 0;
};

}  // namespace toolkit

/*
 * Lays out spans of text as lines and answers questions about positions in them. Text is cut into
 * glyphs, one per UTF-8 character, whose advances are measured once; wrapping then assigns them to
 * lines and sets their x, and can be repeated for new bounds without measuring. Hit tests, carets,
 * rectangles and drawing read those lines and glyphs. Offsets are bytes in the joined text of all
 * spans.
 */
#include "toolkit/src/paragraph.hpp"

#include <algorithm>
#include <cmath>

namespace toolkit {
namespace {

// Small enough to absorb summing the same advances in another order.
constexpr float kWrapSlack = 1e-3f;

// Reads the length from the top bits of the first byte: 0xC3 >> 5 is 6, so two bytes. The bytes
// that follow are not checked.
std::size_t char_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray byte stands for itself
}

// The line box of a run: its line height split round a glyph box centred in it.
std::pair<float, float> line_box(const FontMetrics& fm, float line_height) {
  // With ascent 12, descent 4 and line height 20, above is (20 - 16) / 2 + 12 = 14 and below is 6.
  float above = (line_height - (fm.ascent + fm.descent)) / 2 + fm.ascent;
  return {above, line_height - above};
}

}  // namespace

// Compares attributes as given, not as resolved: an absent size differs from an explicit one equal
// to the paragraph's. Colour counts because each run stores it for drawing.
bool same_shape(const Span& a, const Span& b) {
  return a.text == b.text && a.size == b.size && a.line_height == b.line_height &&
         a.font == b.font && a.color == b.color;
}

Paragraph Paragraph::layout(const TextMeasurer& measurer, std::span<const Span> spans,
                            const TextParams& params) {
  Paragraph p;
  p.params_ = params;
  std::tie(p.default_above_, p.default_below_) =
      line_box(measurer.metrics(params.font, params.size), params.line_height.pixels(params.size));
  std::size_t total = 0;
  for (const Span& s : spans) total += s.text.size();
  p.text_.reserve(total);
  p.spans_.reserve(spans.size());
  for (const Span& s : spans) {
    Run r;
    r.begin = p.text_.size();
    r.font = s.font.value_or(params.font);
    r.size = s.size.value_or(params.size);
    r.color = s.color;
    const float lh = s.line_height.value_or(params.line_height).pixels(r.size);
    std::tie(r.above, r.below) = line_box(measurer.metrics(r.font, r.size), lh);
    p.text_ += s.text;
    r.end = p.text_.size();
    const auto run = std::uint32_t(p.spans_.size());
    for (std::size_t i = 0; i < s.text.size();) {
      // Capped so that a character cut off at the end of a span does not reach past it.
      std::size_t n = std::min(char_length((unsigned char)s.text[i]), s.text.size() - i);
      Glyph g;
      g.begin = r.begin + i;
      g.run = run;
      g.newline = s.text[i] == '\n';
      g.space = s.text[i] == ' ';
      g.advance =
          g.newline ? 0 : measurer.advance(r.font, r.size, std::string_view(s.text).substr(i, n));
      p.glyphs_.push_back(g);
      i += n;
    }
    p.spans_.push_back(std::move(r));
  }
  p.wrap();
  return p;
}

// Bounds means resize is enough; Shape, which includes a change of alignment, calls for a new
// layout. Spans are not compared here.
Paragraph::Difference Paragraph::compare(const TextParams& params) const {
  if (params == params_) return Difference::None;
  TextParams same = params;
  same.bounds = params_.bounds;
  return same == params_ ? Difference::Bounds : Difference::Shape;
}

void Paragraph::resize(Size bounds) {
  params_.bounds = bounds;
  wrap();
}

// Makes at least one line, even for empty text, and a final newline adds an empty line. Example
// with advances of 10 and width 45: in "ab cd" the d would end at 50, so the line breaks before c,
// with end 3, content_end 2 and width 20.
void Paragraph::wrap() {
  lines_.clear();
  const bool wraps = params_.wrapping == Wrapping::Word;
  const float max_width = params_.bounds.width;
  std::size_t start = 0;  // first glyph of the line
  float top = 0;
  while (true) {
    Line line;
    line.first_glyph = start;
    float x = 0;
    float content = 0;
    std::size_t content_glyphs = start;  // one past the last glyph that is not a space
    std::size_t word_start = start;      // where a break before the current word would go
    float content_before = 0;            // the content as it stood before the current word
    std::size_t content_glyphs_before = start;
    bool after_space = false;
    std::size_t next = glyphs_.size();  // the next line's first glyph
    bool hard = false, last = true;
    for (std::size_t g = start; g < glyphs_.size(); ++g) {
      Glyph& gl = glyphs_[g];
      if (gl.newline) {
        gl.x = x;
        line.last_glyph = g;
        next = g + 1;
        hard = true;
        last = false;
        break;
      }
      // A space does not cause a break, so spaces may run past the edge; the next other glyph is
      // what overflows.
      if (gl.space) {
        gl.x = x;
        x += gl.advance;
        after_space = true;
        continue;
      }
      if (after_space) {
        word_start = g;
        content_before = content;
        content_glyphs_before = content_glyphs;
        after_space = false;
      }
      if (wraps && x + gl.advance > max_width + kWrapSlack) {
        if (word_start > start) {
          line.last_glyph = word_start;
          next = word_start;
          content = content_before;
          content_glyphs = content_glyphs_before;
          last = false;
          break;
        }
        // A word wider than the whole line (a long path) breaks where it overflows rather
        // than running past the bounds.
        if (g > start) {
          line.last_glyph = g;
          next = g;
          last = false;
          break;
        }
      }
      gl.x = x;
      x += gl.advance;
      content = x;
      content_glyphs = g + 1;
    }
    if (last) line.last_glyph = glyphs_.size();
    const std::size_t end_byte =
        line.last_glyph < glyphs_.size() ? glyphs_[line.last_glyph].begin : text_.size();
    line.begin = start < glyphs_.size() ? glyphs_[start].begin : text_.size();
    line.end = end_byte;
    // Only a wrapped line drops its trailing spaces from the width; before a newline or at the end
    // of the text they count for alignment.
    if (hard || last) {
      line.content_end = end_byte;
      line.width = x;
    } else {
      line.content_end = content_glyphs < glyphs_.size() ? glyphs_[content_glyphs].begin : end_byte;
      line.width = content;
    }
    // The tallest run on the line sets its box; an empty line takes the run it sits in.
    float above = 0, below = 0;
    // The newline's own run counts, which gives a blank line between two newlines its height.
    std::size_t upto = std::min(line.last_glyph + (hard ? 1 : 0), glyphs_.size());
    for (std::size_t g = start; g < upto; ++g) {
      const Run& r = spans_[glyphs_[g].run];
      above = std::max(above, r.above);
      below = std::max(below, r.below);
    }
    if (upto == start) {
      if (!glyphs_.empty()) {
        const Run& r = spans_[glyphs_.back().run];
        above = r.above, below = r.below;
      } else {
        above = default_above_, below = default_below_;
      }
    }
    line.top = top;
    line.baseline = above;
    line.height = above + below;
    top += line.height;
    lines_.push_back(line);
    if (last) break;
    start = next;
  }
  float widest = 0;
  for (const Line& l : lines_) widest = std::max(widest, l.width);
  min_bounds_ = {widest, top};
  // Without a finite bound, lines are aligned within the widest line and the total height.
  const float space_x = std::isfinite(params_.bounds.width) ? params_.bounds.width : widest;
  const float space_y = std::isfinite(params_.bounds.height) ? params_.bounds.height : top;
  const float dy = align(params_.align_y, space_y, top);
  for (Line& l : lines_) {
    l.x = align(params_.align_x, space_x, l.width);
    // Text taller than its bounds stays at the top instead of moving up out of them.
    l.top += std::max(0.0f, dy);
  }
}

std::pair<std::size_t, std::size_t> Paragraph::span_range(std::size_t span) const {
  if (span >= spans_.size()) return {text_.size(), text_.size()};
  return {spans_[span].begin, spans_[span].end};
}

std::optional<std::size_t> Paragraph::hit_test(Point p) const {
  if (lines_.empty()) return std::nullopt;
  if (p.y >= lines_.back().top + lines_.back().height) return text_.size();
  const Line* line = &lines_.front();
  for (const Line& l : lines_) {
    line = &l;
    if (p.y < l.top + l.height) break;
  }
  const float x = p.x - line->x;
  for (std::size_t g = line->first_glyph; g < line->last_glyph; ++g) {
    const Glyph& gl = glyphs_[g];
    // Stopping at the content end keeps a hit beyond dropped spaces on this line; the line's end
    // offset would put the caret on the next one.
    if (gl.begin >= line->content_end) break;
    // A glyph at x 10 with advance 8 has its middle at 14: a hit at 13 gives its start, one at 15
    // moves on.
    if (x < gl.x + gl.advance / 2) return gl.begin;
  }
  return line->content_end;
}

// The result is relative to the line, so callers add the line's x. An offset past the last glyph
// gives that glyph's right edge.
float Paragraph::x_at(const Line& line, std::size_t offset) const {
  for (std::size_t g = line.first_glyph; g < line.last_glyph; ++g)
    if (glyphs_[g].begin >= offset) return glyphs_[g].x;
  if (line.last_glyph == line.first_glyph) return 0;
  const Glyph& tail = glyphs_[line.last_glyph - 1];
  return tail.x + tail.advance;
}

Rect Paragraph::caret(std::size_t offset) const {
  if (lines_.empty()) return {};
  offset = std::min(offset, text_.size());
  const Line* line = &lines_.front();
  // The last line that begins at or before the offset wins, which puts a break offset on the later
  // line.
  for (const Line& l : lines_) {
    if (l.begin > offset) break;
    line = &l;
  }
  return {line->x + x_at(*line, offset), line->top, 0, line->height};
}

std::vector<Rect> Paragraph::range_rects(std::size_t begin, std::size_t end) const {
  std::vector<Rect> rects;
  for (const Line& l : lines_) {
    std::size_t b = std::max(begin, l.begin), e = std::min(end, l.end);
    // A line's range leaves out its newline, so a blank line yields no rectangle.
    if (b >= e) continue;
    float x0 = x_at(l, b), x1 = x_at(l, e);
    rects.push_back({l.x + x0, l.top, x1 - x0, l.height});
  }
  return rects;
}

std::vector<Rect> Paragraph::span_rects(std::size_t span) const {
  auto [b, e] = span_range(span);
  return range_rects(b, e);
}

void Paragraph::draw(Painter& painter, Point origin, Color color, const Rect& visible) const {
  for (const Line& l : lines_) {
    const float top = origin.y + l.top;
    if (top > visible.bottom() || top + l.height < visible.y) continue;
    std::size_t g = l.first_glyph;
    while (g < l.last_glyph) {
      const std::uint32_t run = glyphs_[g].run;
      // Neighbouring glyphs of one run go out in a single call, so a line needs one call per run
      // on it.
      std::size_t h = g;
      while (h < l.last_glyph && glyphs_[h].run == run) ++h;
      const std::size_t b = glyphs_[g].begin, e = glyph_end(h - 1);
      const Run& r = spans_[run];
      painter.draw_text({origin.x + l.x + glyphs_[g].x, top + l.baseline},
                        std::string_view(text_).substr(b, e - b), r.font, r.size,
                        r.color.value_or(color));
      g = h;
    }
  }
}

}  // namespace toolkit

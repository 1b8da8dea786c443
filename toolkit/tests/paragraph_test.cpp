#include "toolkit/src/paragraph.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/src/recording_painter.hpp"
#include "toolkit/tests/print_rect.hpp"

namespace toolkit {
namespace paragraph_test {

// Size 10 in cells of 0.6: every character is 6 wide, every line 13 tall (1.3 times 10).
const FixedCellMeasurer cells;

TextParams params(float width, Wrapping wrapping = Wrapping::Word) {
  TextParams p;
  p.bounds = {width, kInfinity};
  p.size = 10;
  p.wrapping = wrapping;
  return p;
}

Paragraph lay(std::vector<Span> spans, float width, Wrapping wrapping = Wrapping::Word) {
  return Paragraph::layout(cells, spans, params(width, wrapping));
}

Paragraph lay(std::string text, float width, Wrapping wrapping = Wrapping::Word) {
  return lay(std::vector<Span>{{.text = std::move(text)}}, width, wrapping);
}

std::vector<std::string> line_texts(const Paragraph& p) {
  std::vector<std::string> out;
  for (const auto& l : p.lines()) out.push_back(p.text().substr(l.begin, l.content_end - l.begin));
  return out;
}

TEST(Paragraph, WrapsAtSpacesAcrossSpansAndBreaksAtNewlines) {
  struct Case {
    std::vector<Span> spans;
    float width;
    Wrapping wrapping;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{{.text = "hello world foo"}}, 60, Wrapping::Word, {"hello", "world foo"}},
      // Exactly full: the line keeps its last word.
      {{{.text = "hello world"}}, 66, Wrapping::Word, {"hello world"}},
      // A break opportunity between spans is one like any other.
      {{{.text = "one "}, {.text = "two three"}}, 50, Wrapping::Word, {"one two", "three"}},
      // A word wider than the width starts its own line and breaks where it overflows.
      {{{.text = "a abcdefghij b"}}, 30, Wrapping::Word, {"a", "abcde", "fghij", "b"}},
      {{{.text = "/home/someone/projects"}},
       60,
       Wrapping::Word,
       {"/home/some", "one/projec", "ts"}},
      // Narrower than one character: one a line, never none.
      {{{.text = "abc"}}, 4, Wrapping::Word, {"a", "b", "c"}},
      {{{.text = "a\n\nb\n"}}, 100, Wrapping::Word, {"a", "", "b", ""}},
      {{{.text = "long line here"}}, 12, Wrapping::None, {"long line here"}},
      {{{.text = ""}}, 100, Wrapping::Word, {""}},
      {{}, 100, Wrapping::Word, {""}},
  };
  for (const Case& c : cases) {
    Paragraph p = lay(c.spans, c.width, c.wrapping);
    EXPECT_EQ(line_texts(p), c.lines) << p.text();
    EXPECT_EQ(p.min_bounds().height, 13.0f * float(c.lines.size())) << p.text();
  }
}

TEST(Paragraph, WrappedLinesKeepTheSpacesTheyBrokeAfter) {
  Paragraph p = lay("hello   world", 60);
  ASSERT_EQ(p.lines().size(), 2u);
  EXPECT_EQ(p.lines()[0].end, 8u);  // the spaces stay with the first line
  EXPECT_EQ(p.lines()[0].content_end, 5u);
  EXPECT_EQ(p.lines()[0].width, 30);
  EXPECT_EQ(p.lines()[1].begin, 8u);
  EXPECT_EQ(p.min_bounds(), (Size{30, 26}));
}

TEST(Paragraph, ResizingWrapsAsAFreshLayoutDoes) {
  Paragraph p = lay("the quick brown fox jumps", 1000);
  EXPECT_EQ(p.lines().size(), 1u);
  EXPECT_EQ(p.compare(params(1000)), Paragraph::Difference::None);
  EXPECT_EQ(p.compare(params(60)), Paragraph::Difference::Bounds);
  EXPECT_EQ(p.compare(params(1000, Wrapping::None)), Paragraph::Difference::Shape);
  TextParams bigger = params(60);
  bigger.size = 12;
  EXPECT_EQ(p.compare(bigger), Paragraph::Difference::Shape);
  p.resize({60, kInfinity});
  EXPECT_EQ(line_texts(p), line_texts(lay("the quick brown fox jumps", 60)));
  EXPECT_EQ(p.compare(params(60)), Paragraph::Difference::None);
}

TEST(Paragraph, ALineIsAsTallAsItsTallestSpan) {
  // A size-20 span: 26 tall, its glyph box (16 + 4) centred in it.
  Paragraph p = lay({{.text = "ab "}, {.text = "CD", .size = 20}, {.text = " ef gh"}}, 45);
  ASSERT_EQ(line_texts(p), (std::vector<std::string>{"ab CD", "ef gh"}));
  EXPECT_EQ(p.lines()[0].height, 26);
  EXPECT_EQ(p.lines()[0].baseline, 19);
  EXPECT_EQ(p.lines()[1].top, 26);
  EXPECT_EQ(p.lines()[1].height, 13);
  EXPECT_EQ(p.min_bounds(), (Size{18 + 24, 39}));
}

TEST(Paragraph, HitTestingLandsOnCharacterBoundaries) {
  // "aé€b\nxy": a at 0..6, é (2 bytes) at 6..12, € (3 bytes) at 12..18, b at 18..24.
  Paragraph p = lay("aé€b\nxy", 1000, Wrapping::None);
  struct Case {
    Point at;
    std::size_t offset;
  };
  const Case cases[] = {
      {{0, 5}, 0},  {{2.9f, 5}, 0},  {{3, 5}, 1},   {{8, 5}, 1},   {{10, 5}, 3},
      {{14, 5}, 3}, {{16, 5}, 6},    {{23, 5}, 7},  {{500, 5}, 7}, {{-5, -5}, 0},
      {{7, 14}, 9}, {{500, 20}, 10}, {{0, 26}, 10},  // below the last line: the end of the text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.hit_test(c.at), c.offset) << c.at.x << "," << c.at.y;
  }
}

TEST(Paragraph, CaretsStandAtTheirCharacterAndBreaksBelongToTheNextLine) {
  Paragraph p = lay("ab cd", 20);  // "ab " then "cd"
  ASSERT_EQ(p.lines().size(), 2u);
  EXPECT_EQ(p.caret(0), (Rect{0, 0, 0, 13}));
  EXPECT_EQ(p.caret(2), (Rect{12, 0, 0, 13}));
  EXPECT_EQ(p.caret(3), (Rect{0, 13, 0, 13}));
  EXPECT_EQ(p.caret(5), (Rect{12, 13, 0, 13}));
  EXPECT_EQ(p.caret(99), (Rect{12, 13, 0, 13}));
  // A point past the end of a wrapped line stays on that line.
  EXPECT_EQ(p.hit_test({19, 2}), 2u);
  // Multi-byte: the caret after "é" stands one cell in.
  Paragraph m = lay("éa", 100);
  EXPECT_EQ(m.caret(2).x, 6);
}

TEST(Paragraph, RangesAndSpansCoverOneRectanglePerLinePart) {
  std::vector<Span> spans = {{.text = "one two "}, {.text = "three four", .size = 10}};
  Paragraph p = lay(spans, 60);  // "one two " / "three four"
  ASSERT_EQ(line_texts(p), (std::vector<std::string>{"one two", "three four"}));
  EXPECT_EQ(p.range_rects(2, 10), (std::vector<Rect>{{12, 0, 36, 13}, {0, 13, 12, 13}}));
  EXPECT_EQ(p.span_rects(1), (std::vector<Rect>{{0, 13, 60, 13}}));
  EXPECT_EQ(p.span_rects(0), (std::vector<Rect>{{0, 0, 48, 13}}));
  EXPECT_TRUE(p.range_rects(4, 4).empty());
  EXPECT_TRUE(p.span_rects(7).empty());
  // A newline alone covers nothing; ranges skip it between lines.
  Paragraph n = lay("ab\ncd", 100, Wrapping::None);
  EXPECT_TRUE(n.range_rects(2, 3).empty());
  EXPECT_EQ(n.range_rects(1, 4), (std::vector<Rect>{{6, 0, 6, 13}, {0, 13, 6, 13}}));
}

TEST(Paragraph, DrawsOneRunPerSpanPartAndLineAndSkipsHiddenLines) {
  const Color red = Color::rgb(1, 0, 0), grey = Color::rgb(0.5f, 0.5f, 0.5f);
  Font bold = Font::monospace();
  bold.weight = Weight::Bold;
  Paragraph p =
      lay({{.text = "ab "}, {.text = "cd ef", .font = bold, .color = red}, {.text = "\ng"}},
          30);  // "ab cd " / "ef" / "g"
  RecordingPainter painter;
  p.draw(painter, {100, 200}, grey, {0, 0, 1000, 1000});
  ASSERT_EQ(painter.texts.size(), 4u);
  EXPECT_EQ(painter.texts[0].text, "ab ");
  EXPECT_EQ(painter.texts[0].color, grey);
  EXPECT_EQ(painter.texts[1].text, "cd ");
  EXPECT_EQ(painter.texts[1].baseline, (Point{118, 200 + 9.5f}));
  EXPECT_EQ(painter.texts[1].font, bold);
  EXPECT_EQ(painter.texts[1].color, red);
  EXPECT_EQ(painter.texts[2].text, "ef");
  EXPECT_EQ(painter.texts[2].baseline, (Point{100, 213 + 9.5f}));
  EXPECT_EQ(painter.texts[3].text, "g");
  EXPECT_EQ(painter.texts[3].baseline, (Point{100, 226 + 9.5f}));

  RecordingPainter clipped;
  p.draw(clipped, {0, 0}, grey, {0, 14, 100, 5});
  ASSERT_EQ(clipped.texts.size(), 1u);
  EXPECT_EQ(clipped.texts[0].text, "ef");
}

TEST(Paragraph, CentresLinesInFiniteBounds) {
  TextParams c = params(60);
  c.align_x = Alignment::Center;
  Paragraph p = Paragraph::layout(cells, std::vector<Span>{{.text = "ab"}}, c);
  EXPECT_EQ(p.lines()[0].x, 24);
  EXPECT_EQ(p.hit_test({25, 5}), 0u);
  EXPECT_EQ(p.caret(1).x, 30);
}

}  // namespace paragraph_test
}  // namespace toolkit

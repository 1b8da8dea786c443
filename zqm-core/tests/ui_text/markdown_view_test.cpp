/*
 * Checks how markdown becomes widgets, in two ways. Page builds a view at text size 10, draws it
 * once into a recorder and lets tests read texts, colours and positions in drawing order. Built
 * walks the widget tree without drawing and counts texts, runs and bytes, which suits the tests of
 * very large pages. Other tests call the helpers for spans, list prefixes, tables and page cutting
 * directly, and the last one paints a mixed page to an image.
 */
#include "zqm-core/src/ui/markdown_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/selectable_text.hpp"

namespace markdown_view_test {

using namespace toolkit;

const theme::ResolvedTheme kTheme = theme::neon_retro();
Color tk(theme::Color c) {
  return {c.r, c.g, c.b, c.a};
}

struct Page {
  Simulator sim;
  RecordingPainter painter;
  // Drawing happens here, once, so painter already holds the whole page when a test reads it.
  // Without ids the view gets a null callback.
  explicit Page(std::string_view text, const markdown::HeadingId& ids = nullptr)
      : sim(markdown::view_widget(text, kTheme, Font::monospace(), 10, ids), {800, 600}) {
    sim.ui().draw(painter, sim.cursor());
  }
  // One entry for each text drawn, not for each block: a styled run or a list prefix is an entry
  // of its own.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& t : painter.texts) out.push_back(t.text);
    return out;
  }
};

std::string rule_text() {
  std::string r;
  // Each character takes three bytes in UTF-8, so the string is 48 characters but 144 bytes long.
  for (int i = 0; i < 48; ++i) r += "\u2500";
  return r;
}

TEST(MarkdownView, HeadingsTakeTheirSizeColourAndRule) {
  Page h1("# Title");
  ASSERT_EQ(h1.texts(), (std::vector<std::string>{"Title", rule_text()}));
  const auto& title = h1.painter.texts[0];
  // Sizes follow the base of 10: 1.3 times for the first level, 1.15 for the second (11.5 below),
  // and the base itself for the third.
  EXPECT_EQ(title.size, 13);
  EXPECT_EQ(title.color, tk(kTheme.accent));
  const auto& rule = h1.painter.texts[1];
  EXPECT_EQ(rule.size, 10);
  EXPECT_EQ(rule.color, tk(kTheme.border));
  // The rule's line starts 1.0 below the title's line (13 × 1.3 tall).
  FontMetrics fm = h1.sim.measurer().metrics(Font::monospace(), 10);
  // The title's line is 13 × 1.3 = 16.9 tall and the gap adds 1. The rule's own line is 10 × 1.3 =
  // 13 tall; its glyphs are centred in it, and adding the ascent leads from their top to the
  // baseline.
  EXPECT_FLOAT_EQ(rule.baseline.y, 13 * 1.3f + 1 + (13 - fm.ascent - fm.descent) / 2 + fm.ascent);

  Page h2("## Sub");
  EXPECT_EQ(h2.painter.texts[0].size, 11.5f);
  // The title and its rule. The third level below has no rule and takes the second accent instead.
  EXPECT_EQ(h2.texts().size(), 2u);
  Page h3("### Title");
  ASSERT_EQ(h3.texts(), std::vector<std::string>{"Title"});
  EXPECT_EQ(h3.painter.texts[0].size, 10);
  EXPECT_EQ(h3.painter.texts[0].color, tk(kTheme.accent_2));
}

TEST(MarkdownView, HeadingIdsWrapHeadingsInNamedContainers) {
  const std::string text = "intro\n\n\n\n\n\n# Seven\n\n### Nine";
  Page with(text, [](std::size_t line) { return "heading-" + std::to_string(line); });
  EXPECT_TRUE(with.sim.find("heading-7"));
  EXPECT_TRUE(with.sim.find("heading-9"));
  Page without(text);
  for (const auto& v : without.sim.visit()) EXPECT_FALSE(v.id.has_value());
}

TEST(MarkdownView, RunsBecomeSpansOfTheirKind) {
  Font bold = Font::monospace();
  bold.weight = Weight::Bold;
  const theme::Color fg = kTheme.fg;
  // Emphasis comes out as a colour, not as an italic font, and code as a colour with a highlight.
  auto spans = markdown::rich_spans(markdown::parse_inline("a **b** *c* `d` [site](somewhere)"),
                                    kTheme, Font::monospace(), fg, 12);
  struct Want {
    std::string text;
    Font font;
    Color color;
    bool highlight;
    bool underline;
  };
  const Want want[] = {
      {"a ", Font::monospace(), tk(fg), false, false},
      {"b", bold, tk(fg), false, false},
      {" ", Font::monospace(), tk(fg), false, false},
      {"c", Font::monospace(), tk(kTheme.accent_2), false, false},
      {" ", Font::monospace(), tk(fg), false, false},
      {"d", Font::monospace(), tk(kTheme.accent_2), true, false},
      {" ", Font::monospace(), tk(fg), false, false},
      {"site", Font::monospace(), tk(kTheme.accent), false, true},
  };
  // Must stop on a mismatch, because the loop indexes want by the position in spans.
  ASSERT_EQ(spans.size(), std::size(want));
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span& s = spans[i];
    EXPECT_EQ(s.text, want[i].text);
    EXPECT_EQ(s.font, want[i].font) << i;
    EXPECT_EQ(s.color, want[i].color) << i;
    EXPECT_EQ(s.size, 12);
    EXPECT_EQ(s.highlight.has_value(), want[i].highlight) << i;
    EXPECT_EQ(s.underline, want[i].underline) << i;
    // The link's target is not carried in the span, even for the underlined one.
    EXPECT_FALSE(s.link || s.line_height || s.strikethrough);
  }
  EXPECT_EQ(spans[5].highlight->background, tk(kTheme.surface_2));
}

TEST(MarkdownView, ListPrefixesCountPerDepthAndIgnoreTheSourceNumbers) {
  struct Case {
    std::size_t depth;
    bool ordered;
    std::size_t count;
    std::string prefix;
  };
  // Numbers are padded to two columns, so 1 and 10 line up at their dots. Each depth adds two
  // spaces, and the bullets repeat after three depths: depth 3 has the sign of depth 0 again.
  const Case cases[] = {
      {0, true, 1, " 1. "},
      {0, true, 10, "10. "},
      {1, true, 1, "   1. "},
      {0, false, 1, "  \u2022 "},
      {1, false, 1, "    \u25E6 "},
      {2, false, 1, "      \u25AA "},
      {3, false, 1, "        \u2022 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(markdown::list_prefix({{}, c.depth, c.ordered}, c.count), c.prefix);

  // The outer count goes on across nested items, 1, 2, 3, while each nested list starts again at
  // 1. The 7s in the source have no effect.
  Page p("1. a\n1. b\n  7. c\n  7. d\n1. e\n  1. f");
  EXPECT_EQ(p.texts(), (std::vector<std::string>{" 1. ", "a", " 2. ", "b", "   1. ", "c", "   2. ",
                                                 "d", " 3. ", "e", "   1. ", "f"}));
  EXPECT_EQ(p.painter.texts[0].color, tk(kTheme.muted));
  EXPECT_EQ(p.painter.texts[1].color, tk(kTheme.fg));
}

TEST(MarkdownView, TablesAreBoxDrawnFromPlainCells) {
  // A column is as wide as its widest cell plus a space on each side: ccc gives 3 + 2 = 5 strokes.
  // The row has one cell less than the head and is filled up with an empty one.
  markdown::TableText t = markdown::table_text({{"a", "bb"}, {{"ccc"}}});
  EXPECT_EQ(t.head, "┌─────┬────┐\n│ a   │ bb │\n├─────┼────┤\n");
  EXPECT_EQ(t.body, "│ ccc │    │\n└─────┴────┘");
  // Here the head is the shorter one, so the column count comes from the longest row. Widths count
  // what is shown: markup is gone, and the accented letter fills one column though it takes two
  // bytes.
  markdown::TableText marked = markdown::table_text({{"**x**"}, {{"é"}, {"[l](u)", "2"}}});
  EXPECT_EQ(marked.head, "┌───┬───┐\n│ x │   │\n├───┼───┤\n");
  EXPECT_EQ(marked.body, "│ é │   │\n│ l │ 2 │\n└───┴───┘");

  Page p("| a | bb |\n|---|---|\n| ccc |");
  // Top border, head, divider, row and bottom border, so the cells are at 1 and 3.
  ASSERT_EQ(p.texts().size(), 5u);
  EXPECT_EQ(p.texts()[1], "│ a   │ bb │");
  EXPECT_EQ(p.painter.texts[1].color, tk(kTheme.accent));
  EXPECT_EQ(p.texts()[3], "│ ccc │    │");
  EXPECT_EQ(p.painter.texts[3].color, tk(kTheme.fg));
}

TEST(MarkdownView, CodeQuotesRulesAndSpacing) {
  Page code("```\nlda #$01\n  sta $d020\n```");
  // The fences are gone, each line is a text of its own, and leading spaces survive.
  EXPECT_EQ(code.texts(), (std::vector<std::string>{"lda #$01", "  sta $d020"}));
  bool boxed = false;
  for (const auto& f : code.painter.fills) boxed = boxed || f.color == tk(kTheme.surface_2);
  EXPECT_TRUE(boxed);
  // Inside the code padding of half the size.
  EXPECT_EQ(code.painter.texts[0].baseline.x, 5);

  Page quote(">\n> said *so*");
  // Both bars are drawn before the words, and the empty first line of the quote gets one too.
  EXPECT_EQ(quote.texts(), (std::vector<std::string>{"\u258F ", "\u258F ", "said ", "so"}));
  EXPECT_EQ(quote.painter.texts[2].color, tk(kTheme.muted));
  EXPECT_EQ(quote.painter.texts[3].color, tk(kTheme.accent_2));

  Page rule("---");
  EXPECT_EQ(rule.texts(), std::vector<std::string>{rule_text()});

  // Blocks are round(0.6 × 10) = 6 apart.
  Page two("one\n\ntwo");
  ASSERT_EQ(two.painter.texts.size(), 2u);
  // One line of 10 × 1.3 = 13 plus the gap.
  EXPECT_FLOAT_EQ(two.painter.texts[1].baseline.y - two.painter.texts[0].baseline.y, 13 + 6);

  Page empty("");
  EXPECT_TRUE(empty.painter.texts.empty());
  EXPECT_EQ(empty.sim.ui().root_node().size().height, 0);
}

// Appends whole units until the size is reached, so the result can exceed bytes by less than one
// unit; the reserve covers that. The unit must not be empty, or the loop would not end.
std::string repeated(std::string_view unit, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + unit.size());
  while (out.size() < bytes) out += unit;
  return out;
}

// What a page is built of: its selectable texts, their runs and bytes, and its plain texts.
struct Built {
  std::size_t texts = 0;
  std::size_t spans = 0;
  std::size_t bytes = 0;
  std::vector<std::string> plain;
  // Visits the widget and then its children, adding to the same totals. Plain texts are kept in
  // tree order, which lets a test look at the last one.
  void walk(const Widget& w) {
    if (const auto* t = dynamic_cast<const selectable_text::SelectableText*>(&w)) {
      ++texts;
      spans += t->spans.size();
      for (const Span& s : t->spans) bytes += s.text.size();
    }
    if (const auto* t = dynamic_cast<const TextWidget*>(&w)) plain.push_back(t->content);
    for (const auto& child : w.children()) walk(*child);
  }
};

// A nonzero whole gives the size of the full text when text is just its beginning. The widget tree
// is gone after the walk, so Built keeps copies of the strings.
Built built(std::string_view text, std::size_t whole = 0) {
  Built b;
  b.walk(*markdown::view_widget(text, kTheme, Font::monospace(), 10, nullptr, whole));
  return b;
}

bool has_note(const Built& b) {
  // The note is known by its first word, so test pages must not produce another plain text that
  // starts with it.
  return std::ranges::any_of(b.plain, [](const std::string& t) { return t.starts_with("Only"); });
}

TEST(MarkdownView, HostilePagesAreDrawnWithinTheirBounds) {
  // Each page once became a widget or a run for every block or every inline run, parsed and
  // laid out at once: seconds and gigabytes for a few megabytes of text.
  const struct {
    const char* name;
    std::string text;
    // Upper limits, not exact counts. A limit of 1 means the whole page has to fall back to a
    // single text with a single run.
    std::size_t max_texts;
    std::size_t max_spans;
    // Whether the cut must be announced. The list and the quote, at 256 KiB, are shown whole and
    // yet have to be merged into one run.
    bool note;
  } cases[] = {
      {"a line of inline markup", repeated("**b** *e* `c` [l](u) ", 3 << 20), 1, 1, true},
      {"2 MiB of *_", repeated("*_", 2 << 20), 1, 1, true},
      {"links, a line each", repeated("[link](https://x.invalid/)\n", 3 << 20), 1, 1, true},
      {"a paragraph each", repeated("[l](u)\n\n", 1 << 20), markdown::kPageBlocks,
       markdown::kPageBlocks, true},
      {"a large list", repeated("- *x* y\n", 256 << 10), 1, 1, false},
      {"a large quote", repeated("> *x* y\n", 256 << 10), 1, 1, false},
      // A wide cell padded into every row once multiplied the table's size.
      {"a wide table", "| " + repeated("w", 40000) + " |\n|---|\n" + repeated("| a |\n", 3 << 20),
       1, 1, true},
      {"plain words", repeated("words and more words\n", 8 << 20), 1, 1, true},
  };
  for (const auto& c : cases) {
    const Built b = built(c.text);
    EXPECT_LE(b.texts, c.max_texts) << c.name;
    EXPECT_LE(b.spans, c.max_spans) << c.name;
    // Prefixes and table padding may add to the source, but to no more than twice the page limit.
    EXPECT_LE(b.bytes, 2 * markdown::kPageBytes) << c.name;
    EXPECT_EQ(has_note(b), c.note) << c.name;
  }
}

TEST(MarkdownView, APageCutShortEndsOnALineAndSaysSo) {
  // 17 bytes with its line break, so a part made of whole lines has a size divisible by 17.
  const std::string line = "0123456789abcdef\n";
  const std::string text = repeated(line, markdown::kPageBytes + 1000);
  const std::string_view part = markdown::page_part(text);
  EXPECT_LE(part.size(), markdown::kPageBytes);
  EXPECT_TRUE(part.ends_with("\n"));
  EXPECT_EQ(part.size() % line.size(), 0u);
  // One line longer than a page is cut between characters.
  const std::string wide = repeated("\u00e9", markdown::kPageBytes);
  EXPECT_EQ(markdown::page_part(wide).size(), markdown::kPageBytes);
  // The leading byte shifts every two-byte character by one, so a cut at the limit would split
  // one. The part has to end a byte earlier.
  const std::string odd = "a" + wide;
  EXPECT_EQ(markdown::page_part(odd).size(), markdown::kPageBytes - 1);
  // A caller hands over only the start of a long text and names its size.
  const Built b = built(std::string_view(text).substr(0, markdown::kPageBytes + 1), 50u << 20);
  ASSERT_TRUE(has_note(b));
  // The note comes last among the plain texts. The assert before it keeps back() from being called
  // on an empty list.
  EXPECT_EQ(b.plain.back(), markdown::cut_note(50u << 20));
  EXPECT_NE(b.plain.back().find("50.0 MiB"), std::string::npos) << b.plain.back();
  // The program's own pages, and an NDK's largest autodoc, are far within the bounds: no note.
  const std::string entry =
      "## Function\n\n### NAME\n\n```text\n\tFunction -- what it does\n```\n\n### SYNOPSIS\n\n"
      "```text\n" +
      repeated("\tresult = Function(argument, another argument, a third one)\n", 600) + "```\n\n";
  EXPECT_FALSE(has_note(built(repeated(entry, 400 << 10))));
}

TEST(MarkdownViewOnScreen, APageOfEveryBlock) {
  const char* page =
      "# Tollix help\n\nA paragraph with **bold**, *emphasis*, `code` and a [link](x) that wraps "
      "over more than one line at this width.\n\n## Lists\n\n- first\n  - nested\n    - deeper\n"
      "1. one\n2. two\n\n### Code\n\n```\n* = $0801\n        lda #$00\n        sta $d020\n```\n\n"
      "| Key | Action |\n|---|---|\n| F5 | Build and Run |\n| Ctrl+C | Copy |\n\n> A quote, "
      "with *accent*.\n\n---\n";
  toolkit::testing::Screen<Never> screen(markdown::view<Never>(page, kTheme, Font::monospace(), 14),
                                         {520, 640});
  // The view is built at size 14 and wrapped to a window 520 wide, so the saved picture shows
  // wrapping as well.
  QImage img = toolkit::testing::paint(screen, tk(kTheme.bg), tk(kTheme.fg));
  std::filesystem::create_directories(ZQM_UI_TEXT_SHOTS);
  EXPECT_TRUE(img.save(ZQM_UI_TEXT_SHOTS "/markdown-page.png", "PNG"));
  // The heading's accent is on screen.
  const QColor accent = QColor::fromRgbF(kTheme.accent.r, kTheme.accent.g, kTheme.accent.b);
  bool found = false;
  // Looks through the top left corner, where the title stands, and stops at the first match. The
  // colour must be exact, so one fully covered pixel is needed; blended glyph edges do not count.
  for (int y = 0; y < 30 && !found; ++y)
    for (int x = 0; x < 200 && !found; ++x) found = img.pixelColor(x, y) == accent;
  EXPECT_TRUE(found);
}

}  // namespace markdown_view_test

#include "vessmer-text/src/fold.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "vessmer-text/src/lines.hpp"

namespace vessmer_text {

void PrintTo(const FoldRange& r, std::ostream* os) {
  *os << "{" << r.header << ", " << r.first << ", " << r.last << ", " << r.depth << "}";
}

namespace fold_test {

// The indent of each line of `text` (nothing for a blank line), for texts whose lines lead with
// spaces and tabs alone.
std::vector<std::optional<std::size_t>> line_indents(const Rope& text, std::size_t tab) {
  const std::string s = text.to_string();
  const std::size_t stop = tab == 0 ? 1 : tab;
  std::vector<std::optional<std::size_t>> indents;
  std::size_t indent = 0;
  bool leading = true, blank = true;
  const auto end_line = [&] {
    indents.push_back(blank ? std::nullopt : std::optional(indent));
    indent = 0;
    leading = blank = true;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;  // of a break starting here
    if (b >= 0x0A && b <= 0x0D)
      length = b == 0x0D && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    else if (b == 0xC2 && s.compare(i, 2, "\xC2\x85") == 0)
      length = 2;
    else if (b == 0xE2 &&
             (s.compare(i, 3, "\xE2\x80\xA8") == 0 || s.compare(i, 3, "\xE2\x80\xA9") == 0))
      length = 3;
    if (length > 0) {
      end_line();
      i += length - 1;
      continue;
    }
    if (!leading) continue;
    if (b == ' ')
      indent += 1;
    else if (b == '\t')
      indent = (indent / stop + 1) * stop;
    else
      leading = blank = false;
  }
  end_line();
  return indents;
}

// The runs cover the text's lines, and each bounds the indent of its non-blank lines.
::testing::AssertionResult runs_hold(const fold::IndentRuns& runs, const Rope& text,
                                     std::size_t tab) {
  const auto indents = line_indents(text, tab);
  std::size_t line = 0;
  for (std::size_t r = 0; r < runs.runs.size(); ++r) {
    if (runs.runs[r].lines == 0) return ::testing::AssertionFailure() << "run " << r << " empty";
    for (std::size_t i = 0; i < runs.runs[r].lines && line < indents.size(); ++i, ++line)
      if (indents[line] && *indents[line] < runs.runs[r].least)
        return ::testing::AssertionFailure()
               << "line " << line << " at indent " << *indents[line] << " below run " << r
               << "'s bound " << runs.runs[r].least;
  }
  std::size_t total = 0;
  for (const auto& run : runs.runs) total += run.lines;
  if (total != indents.size())
    return ::testing::AssertionFailure()
           << "runs of " << total << " lines over " << indents.size() << " lines";
  if (runs.lines != total)
    return ::testing::AssertionFailure()
           << "runs counted as " << runs.lines << " lines, not " << total;
  // Each block sums up its runs: their lines, and a bound no deeper than theirs.
  constexpr std::size_t kBlock = 64;
  if (runs.blocks.size() != (runs.runs.size() + kBlock - 1) / kBlock)
    return ::testing::AssertionFailure() << runs.blocks.size() << " blocks of runs";
  for (std::size_t b = 0; b < runs.blocks.size(); ++b) {
    std::size_t lines = 0, least = SIZE_MAX;
    for (std::size_t r = b * kBlock; r < std::min(runs.runs.size(), (b + 1) * kBlock); ++r) {
      lines += runs.runs[r].lines;
      least = std::min(least, runs.runs[r].least);
    }
    if (runs.blocks[b].lines != lines || runs.blocks[b].least > least)
      return ::testing::AssertionFailure() << "block " << b << " does not sum up its runs";
  }
  return ::testing::AssertionSuccess();
}

TEST(FoldRanges, FromIndentation) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::size_t tab_width;
    std::vector<FoldRange> folds;
  };
  const Case cases[] = {
      {"no lines", {}, 4, {}},
      {"only blank lines", {"", "  ", "\t"}, 4, {}},
      {"one block", {"a", "    b", "    c", "d"}, 4, {{0, 1, 2, 0}}},
      {"blank lines fold with the block", {"a", "    b", "", "", "d"}, 4, {{0, 1, 3, 0}}},
      {"a closing brace ends its block",
       {"void f() {", "    x();", "}", "int y;"},
       4,
       {{0, 1, 2, 0}}},
      {"nested braces on their own lines",
       {"f {", "    if {", "        x;", "    }", "}"},
       4,
       {{0, 1, 4, 0}, {1, 2, 3, 1}}},
      {"a line holding two braces is no closer",
       {"f {", "    if {", "        x;", "}}", "y"},
       4,
       {{0, 1, 2, 0}, {1, 2, 2, 1}}},
      {"a closer followed by ; or , still closes",
       {"s = {", "  1,", "};", "t = [", "  2", "],"},
       4,
       {{0, 1, 2, 0}, {3, 4, 5, 0}}},
      {"a closer that ends a block heads nothing",
       {"f {", "    a;", "}", "    b;"},
       4,
       {{0, 1, 2, 0}}},
      {"an else between braces heads the next block",
       {"if {", "    a;", "} else {", "    b;", "}"},
       4,
       {{0, 1, 1, 0}, {2, 3, 4, 0}}},
      {"open at the end runs to the last line", {"a", "  b", "", ""}, 4, {{0, 1, 3, 0}}},
      {"deeper and deeper",
       {"a", " b", "  c", "   d"},
       4,
       {{0, 1, 3, 0}, {1, 2, 3, 1}, {2, 3, 3, 2}}},
      {"a tab equals four spaces at width 4", {"a", "\tb", "    c", "d"}, 4, {{0, 1, 2, 0}}},
      {"a tab equals two spaces at width 2",
       {"a", "\tb", "    c"},
       2,
       {{0, 1, 2, 0}, {1, 2, 2, 1}}},
      {"tab width 0 counts 1", {"a", "\tb", " c"}, 0, {{0, 1, 2, 0}}},
      {"a whitespace-only line does not stop the header",
       {"a", "      ", "    b", "c"},
       4,
       {{0, 1, 2, 0}}},
      {"other whitespace has no width",
       {"a",
        "\xE3\x80\x80"
        "b"},
       4,
       {}},
      {"no-break space lines are blank", {"a", "\xC2\xA0", "  b"}, 4, {{0, 1, 2, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold::fold_ranges(c.lines, c.tab_width), c.folds) << c.name;
    if (c.lines.empty()) continue;
    std::string joined;
    for (const std::string& line : c.lines) joined += line + "\n";
    joined.pop_back();
    EXPECT_EQ(fold::fold_ranges(Rope::from_utf8(joined), c.tab_width), c.folds) << c.name;
  }
}

// The rope scan must see the lines the document's line functions give, whatever breaks end
// them and wherever chunks end: random texts of indented lines, brackets and every break
// kind, long enough to span many chunks, against the ranges of their copied lines.
TEST(FoldRanges, RopeScanAgreesWithCopiedLines) {
  const std::vector<std::string> pieces = {
      " ",        "  ",       "\t",           "}",           ")",  "];", "},",   "x",  "ab",
      "\xC2\xA0", "\xC3\xA9", "\xE3\x80\x80", "\n",          "\n", "\n", "\r\n", "\r", "\v",
      "\f",       "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const std::size_t length = random() % 6000;
    while (text.size() < length) text += pieces[random() % pieces.size()];
    const Rope rope = Rope::from_utf8(text);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < lines::len_lines(rope); ++i)
      lines.push_back(lines::line_string(rope, i));
    for (const std::size_t tab : {0, 2, 4}) {
      ASSERT_EQ(fold::fold_ranges(rope, tab), fold::fold_ranges(lines, tab))
          << "round " << round << " tab " << tab;
    }
  }
}

TEST(FoldRanges, ALargeTextReadInPartsAgreesWithCopiedLines) {
  // Enough text to be read in parts; its second quarter is one block with no line at indent
  // 0, so a part that would start inside it finds no anchor to start at. Its lines are kept
  // in short codes until the parts before are folded: deep indents, closers and long runs
  // of one shape among them.
  const std::vector<std::string> heads = {"x", "ab {", "}", "};", "\xC3\xA9", ""};
  const std::vector<std::string> bodies = {" a", "  b", "\tc", "    }", "",
                                           // A space beyond ASCII counts as no indent.
                                           " \xC2\xA0"
                                           "d"};
  std::mt19937 random(11);
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  bool long_run = false;
  constexpr std::size_t kTotal = std::size_t{24} << 20;
  while (bytes < kTotal) {
    const bool in_long_block = bytes > kTotal / 4 && bytes < kTotal / 2;
    const auto& from = in_long_block || random() % 3 != 0 ? bodies : heads;
    lines.push_back(from[random() % from.size()] +
                    (random() % 4 ? " ; a comment as long as the usual line of source" : ""));
    if (in_long_block && lines.back().empty()) lines.back() = " z";
    bytes += lines.back().size() + 1;
    // Once, more lines of one shape than one code counts.
    if (bytes > kTotal * 3 / 8 && !long_run) {
      long_run = true;
      for (int n = 0; n < 40000; ++n) lines.emplace_back("  b");
      bytes += 40000 * 4;
    }
    // Now and then a block indented past what a short code holds, closed, and a line as deep
    // as its body after it.
    if (in_long_block && random() % 20000 == 0) {
      const std::string deep(32768 + random() % 3, ' ');
      for (const char* rest : {"w", "    x", "}", "    y"}) {
        lines.push_back(deep + rest);
        bytes += lines.back().size() + 1;
      }
    }
  }
  std::string text;
  text.reserve(bytes);
  for (const std::string& line : lines) text.append(line).append("\n");
  lines.emplace_back();  // the empty line after the last break
  const Rope rope = Rope::adopt_utf8(std::move(text));
  const auto parted = fold::fold_ranges(rope, 4), whole = fold::fold_ranges(lines, 4);
  ASSERT_EQ(parted.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(parted[i], whole[i]) << i;
}

TEST(FoldRanges, RefoldingAfterAnEditAgreesWithAFullScan) {
  const std::vector<std::string> pieces = {
      "\n",     "\n", "\n", "\n", " ",    "  ", "    ", "\t",       "label",        "x",
      "lda #1", "}",  "};", ")",  "\r\n", "\r", "\v",   "\xC2\x85", "\xE2\x80\xA8", "\xC3\xA9"};
  std::mt19937 random(11);
  const auto some_text = [&](std::size_t length) {
    std::string text;
    while (text.size() < length) text += pieces[random() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 40; ++round) {
    Rope rope = Rope::from_utf8(some_text(random() % 20000));
    for (const std::size_t tab : {0, 4}) {
      for (const bool with_runs : {false, true}) {
        Rope text = rope;
        fold::IndentRuns runs;
        fold::IndentRuns* kept = with_runs ? &runs : nullptr;
        std::vector<FoldRange> ranges = fold::fold_ranges(text, tab, kept);
        for (int step = 0; step < 30; ++step) {
          const Rope before = text;
          const std::size_t a = random() % (text.len_chars() + 1);
          const std::size_t b =
              std::min(text.len_chars(), a + random() % (step % 5 == 0 ? 400 : 8));
          text.replace(CharRange{CharOffset{a}, CharOffset{b}}, some_text(random() % 12));
          ranges = fold::refold(std::move(ranges), before, text, tab, kept);
          ASSERT_EQ(ranges, fold::fold_ranges(text, tab))
              << "round " << round << " tab " << tab << " step " << step << " runs " << with_runs;
          if (with_runs) {
            ASSERT_TRUE(runs_hold(runs, text, tab)) << "round " << round;
          }
        }
      }
    }
  }
}

// Edits of every kind at the top, in the middle and at the end of texts of every indentation
// shape, each refolded from the ranges the edit before left: whatever a key does, and however
// far the nearest line at indent 0 is, the ranges are the ones a full scan finds.
TEST(FoldRanges, RefoldingLineEditsOnEveryShapeAgreesWithAFullScan) {
  const auto repeat = [](std::initializer_list<std::string> block, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
      for (const std::string& line : block) text += line + "\n";
    return text;
  };
  const std::string indented = repeat(
      {"        lda #$ca ; comment", "        beq skip", "            inx", "            bne loop",
       "                nop", "        rts", "", "    tables:", "        .byte 1"},
      12);
  struct Shape {
    std::string name;
    std::string text;
  };
  const Shape shapes[] = {
      {"every line at column 0", repeat({"label:  lda #1 ; comment"}, 100)},
      {"labelled blocks", repeat({"label:", "    lda #1", "    rts"}, 40)},
      {"no line at column 0", indented},
      {"one line at column 0 at the top", "start:\n" + indented},
      {"one line at column 0 at the end", indented + "end:\n"},
      {"braces",
       repeat({"void f() {", "    if (x) {", "        y();", "    }", "    };", "}", ""}, 15)},
      {"closing brackets before deeper lines", repeat({"a", "    b", "}", "    c"}, 25)},
      {"indented blocks closed at column 0",
       repeat({"    a", "        b", "            c", "}"}, 25)},
      {"blank lines in and after blocks",
       repeat({"a", "    b", "", "", "    c", "        d", "", "e", "", ""}, 12)},
      {"tabs and spaces", repeat({"\tx", "    y", "\t\tz", "  w", "v"}, 20)},
      {"no line break at the end", repeat({"    a", "        b"}, 30) + "    c"},
      // Long enough to be bounded in several runs of lines.
      {"no line at column 0, long", repeat({"        a", "            b", "    c"}, 300)},
      {"one line at column 0 above a long text",
       "start:\n" + repeat({"        a", "            b", "    c"}, 300)},
  };
  // An edit at a line: the characters from `from` to `to` (offsets from the line's start; -1
  // is its end without the break, -2 just past the break) become `text`.
  struct Edit {
    std::string name;
    int from;
    int to;
    std::string text;
  };
  const Edit edits[] = {
      {"type a character", 9, 9, "x"},
      {"insert a line at column 0", 0, 0, "new:\n"},
      {"insert a deeper line", 0, 0, "                deep\n"},
      {"insert a blank line", 0, 0, "\n"},
      {"insert a closing bracket line", 0, 0, "}\n"},
      {"delete the line", 0, -2, ""},
      {"indent the line", 0, 0, "    "},
      {"indent the line by a tab", 0, 0, "\t"},
      {"take out the line's start", 0, 4, ""},
      {"blank the line", 0, -1, "   "},
      {"join the line with the next", -1, -2, " "},
      {"split the line", 3, 3, "\n"},
      {"turn the line into a closing bracket", 0, -1, "}"},
      {"put a line at column 0 in its place", 0, -1, "top:"},
      {"replace it and the next with one indented line", 0, -3, "      z\n"},
      {"delete it and the next four hundred lines", 0, -402, ""},
      {"paste six hundred lines, one shallower", 0, 0,
       repeat({"        a", "            b"}, 200) + "  shallow\n" + repeat({"        c"}, 199)},
  };
  for (const Shape& shape : shapes) {
    for (const std::size_t tab : {0, 4}) {
      for (const Edit& edit : edits) {
        Rope text = Rope::from_utf8(shape.text);
        fold::IndentRuns runs;
        std::vector<FoldRange> ranges = fold::fold_ranges(text, tab);
        std::vector<FoldRange> with_runs = fold::fold_ranges(text, tab, &runs);
        // At the first, second and middle lines and at the last two, one after the other.
        for (const int where : {0, 1, 2, -2, -1}) {
          const std::size_t lines = lines::len_lines(text);
          const std::size_t line = where == 2  ? lines / 2
                                   : where < 0 ? lines - static_cast<std::size_t>(-where)
                                               : static_cast<std::size_t>(where);
          if (line >= lines) continue;
          const std::string own = lines::line_string(text, line);
          const std::size_t start = text.line_to_char(line).value;
          const auto offset = [&](int at) -> std::size_t {
            if (at >= 0) return start + std::min<std::size_t>(at, own.size());
            if (at == -1) return start + own.size();
            const std::size_t past = line + static_cast<std::size_t>(-at - 1);
            return past < lines ? text.line_to_char(past).value : text.len_chars();
          };
          const std::size_t a = offset(edit.from), b = std::max(a, offset(edit.to));
          const Rope before = text;
          text.replace(CharRange{CharOffset{a}, CharOffset{b}}, edit.text);
          ranges = fold::refold(std::move(ranges), before, text, tab);
          with_runs = fold::refold(std::move(with_runs), before, text, tab, &runs);
          const auto whole = fold::fold_ranges(text, tab);
          ASSERT_EQ(ranges, whole)
              << shape.name << ", tab " << tab << ": " << edit.name << " at line " << line;
          ASSERT_EQ(with_runs, whole) << shape.name << ", tab " << tab << ": " << edit.name
                                      << " at line " << line << " with indent runs";
          ASSERT_TRUE(runs_hold(runs, text, tab))
              << shape.name << ", tab " << tab << ": " << edit.name << " at line " << line;
        }
      }
    }
  }
}

// A line put at column 0 above a large text with none, and taken away again: the folds below
// are found by a search for the next line at column 0, read in parts or skipping the runs of
// lines bounded deeper, here far down the text. Lines put in, taken away and pasted far down
// lower and raise those bounds between the searches.
TEST(FoldRanges, RefoldingALargeIndentedTextAgreesWithAFullScan) {
  std::string source;
  constexpr std::size_t kTotal = std::size_t{24} << 20;
  for (std::size_t n = 0; source.size() < kTotal; ++n) {
    source += n % 5 == 0 ? "    block:\n" : "        lda #$ca ; comment\n";
    if (source.size() > kTotal / 4 * 3 && n % 1000 == 0) source += "}\nlabel:\n";
  }
  // And one whose lines below the first are all at one indent: a search finds nothing in the
  // runs unless an edit put a line there.
  std::string even = "    block:\n";
  while (even.size() < kTotal / 3) even += "        lda #$ca ; comment\n";
  const Rope texts[] = {Rope::adopt_utf8(std::move(source)), Rope::adopt_utf8(std::move(even))};
  for (const Rope& start : texts) {
    const std::size_t middle = start.len_breaks() / 3;
    std::string pasted;
    for (int n = 0; n < 3000; ++n) pasted += n == 2000 ? "  low:\n" : "            inx\n";
    // The characters from `from` to `to` of the line become `text`; a `to` of -1 reaches to the
    // start of the line `lines` below.
    const struct {
      std::string name;
      std::size_t line;
      std::size_t from;
      long to;
      std::string text;
      std::size_t lines = 0;
    } edits[] = {
        {"a line at column 0 put on top", 0, 0, 0, "top:\n"},
        {"a character typed on it", 0, 0, 0, "x"},
        {"the line taken away", 0, 0, 6, ""},
        {"the first line taken to column 0", 0, 0, 4, ""},
        {"the first line indented again", 0, 0, 0, "    "},
        {"a line at indent 2 put far down", middle, 0, 0, "  mid:\n"},
        {"the first line taken to column 0 above it", 0, 0, 4, ""},
        {"the first line indented again above it", 0, 0, 0, "    "},
        {"the line at indent 2 taken away", middle, 0, 7, ""},
        {"the first line taken to column 0 without it", 0, 0, 4, ""},
        {"the first line indented again without it", 0, 0, 0, "    "},
        {"lines pasted far down, one at indent 2", middle, 0, 0, pasted},
        {"the first line taken to column 0 above the paste", 0, 0, 4, ""},
        {"two thousand lines far down taken away", middle + 1000, 0, -1, "", 2000},
        {"the first line indented again above the rest", 0, 0, 0, "    "},
    };
    for (const bool with_runs : {false, true}) {
      Rope text = start;
      fold::IndentRuns runs;
      fold::IndentRuns* kept = with_runs ? &runs : nullptr;
      std::vector<FoldRange> ranges = fold::fold_ranges(text, 4, kept);
      for (const auto& edit : edits) {
        const Rope before = text;
        const std::size_t at = text.line_to_char(edit.line).value;
        const std::size_t to = edit.to < 0 ? text.line_to_char(edit.line + edit.lines).value
                                           : at + static_cast<std::size_t>(edit.to);
        text.replace(CharRange{CharOffset{at + edit.from}, CharOffset{to}}, edit.text);
        ranges = fold::refold(std::move(ranges), before, text, 4, kept);
        const auto whole = fold::fold_ranges(text, 4);
        ASSERT_EQ(ranges.size(), whole.size()) << edit.name << ", runs " << with_runs;
        for (std::size_t i = 0; i < whole.size(); ++i)
          ASSERT_EQ(ranges[i], whole[i]) << edit.name << ", runs " << with_runs;
        if (with_runs) {
          ASSERT_TRUE(runs_hold(runs, text, 4)) << edit.name;
        }
      }
    }
  }
}

}  // namespace fold_test
}  // namespace vessmer_text

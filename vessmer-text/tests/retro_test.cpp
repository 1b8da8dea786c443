/*
 * Exercises the engine that colours retro sources piece by piece. A request passes a text, some
 * character ranges and perhaps the state of an earlier request. The result holds spans, the
 * covered ranges and checkpoints, which pair a line number with the scanner state there and let a
 * later pass start partway down. Edits shift a state and mark it stale, or scan one line again and
 * keep the state exact. The merging tests compare the engine with a slow reference that scans
 * lines cut from a plain string.
 */
#include "vessmer-text/src/context/retro.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vessmer-text/tests/span_notation.hpp"

namespace vessmer_text {
namespace retro_test {

using Clock = retro::Clock;

// Far enough ahead that a slow machine doesn't hit the deadline in tests that aren't about it.
Clock::time_point later() {
  return Clock::now() + std::chrono::seconds(30);
}

CharRange range(std::size_t a, std::size_t b) {
  return {CharOffset{a}, CharOffset{b}};
}

// Runs a request that is expected to succeed. A refusal is recorded as a test failure with its
// message, and an empty state is returned so that the caller can go on without reading a missing
// value.
RetroState prepared(RetroKind kind, const Rope& text, const RetroState* previous,
                    std::vector<CharRange> ranges, retro::PassReport* report = nullptr) {
  auto state = retro::prepare(kind, text, previous, ranges, later(), report);
  EXPECT_TRUE(state.has_value()) << (state ? "" : state.error());
  return state ? *state : RetroState{};
}

// Each line gets a break, so the text also has an empty last line: 10 lines of "lda" make 40
// characters in 11 lines.
std::string lines_text(std::size_t count, std::string_view line) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) (s += line) += '\n';
  return s;
}

std::vector<std::uint64_t> checkpoint_lines(const RetroState& s) {
  std::vector<std::uint64_t> out;
  for (const auto& [line, state] : s.checkpoints) out.push_back(line);
  return out;
}

TEST(RetroEngine, EmptyDocument) {
  const Rope empty;
  const RetroState s = prepared(RetroKind::Asm6502Acme, empty, nullptr, {range(0, 0)});
  EXPECT_EQ(s.covered, (std::vector<CharRange>{range(0, 0)}));
  // An empty text still has one line. It is scanned, which leaves a checkpoint before it and one
  // after it.
  EXPECT_EQ(checkpoint_lines(s), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_TRUE(s.spans.empty());
}

TEST(RetroEngine, SpansAreDocumentOffsets) {
  const Rope text = Rope::from_utf8("; a\n  lda #$01\n\xC3\xA4 rts\n");
  const RetroState s = prepared(RetroKind::Asm6502Acme, text, nullptr, {range(4, 20)});
  const std::string all = text.to_string();
  EXPECT_EQ(testing::show(all, s.spans),
            (std::vector<std::string>{"Mnemonic\"lda\"", "Number\"$01\"", "Mnemonic\"rts\""}));
  EXPECT_EQ(s.spans.back(), (HighlightSpan{17, 20, HighlightKind::Mnemonic}));  // after "ä "
}

TEST(RetroEngine, CoveredRequestDoesNoScanning) {
  const Rope text = Rope::from_utf8(lines_text(10, "  lda #1"));
  const RetroState first = prepared(RetroKind::Asm6502Acme, text, nullptr, {range(0, 40)});
  retro::PassReport report;
  const RetroState again = prepared(RetroKind::Asm6502Acme, text, &first, {range(5, 30)}, &report);
  EXPECT_EQ(report.lines_scanned, 0u);
  EXPECT_EQ(again, first);
}

TEST(RetroEngine, LongFileIsColouredOverSeveralPasses) {
  const Rope text = Rope::from_utf8(lines_text(70000, "x"));  // 2 chars a line
  const CharRange far = range(60000 * 2, 60010 * 2);
  retro::PassReport report;
  const RetroState first = prepared(RetroKind::Asm6502Kick, text, nullptr, {far}, &report);
  EXPECT_EQ(report.lines_scanned, 50000u);
  EXPECT_TRUE(first.spans.empty());
  EXPECT_TRUE(first.covered.empty());
  const auto lines = checkpoint_lines(first);
  // Checkpoints sit at 0, 256 and so on to 49920, which is 195 steps and so 196 entries, plus one
  // at the line where the pass stopped: 197 in all.
  EXPECT_EQ(lines.size(), 49920 / 256 + 2);
  EXPECT_EQ(lines[lines.size() - 2], 49920u);
  EXPECT_EQ(lines.back(), 50000u);

  const RetroState second = prepared(RetroKind::Asm6502Kick, text, &first, {far}, &report);
  EXPECT_EQ(report.first_line, 50000u);
  EXPECT_EQ(report.lines_scanned, 10011u);
  EXPECT_EQ(second.covered, (std::vector<CharRange>{far}));
}

TEST(RetroEngine, BlockCommentCarriedFromACheckpoint) {
  std::string s;
  for (int i = 0; i < 500; ++i) {
    if (i == 299)
      s += "/* open\n";
    else if (i == 400)
      s += "close */ rts\n";
    else
      s += "lda\n";
  }
  const Rope text = Rope::from_utf8(s);
  const auto line_range = [&](std::size_t line) {
    return range(text.line_to_char(line).value, text.line_to_char(line + 1).value - 1);
  };
  // A pass through line 450 leaves checkpoints at 0, 256 and 451.
  const RetroState through = prepared(RetroKind::Asm6502Kick, text, nullptr, {line_range(450)});
  retro::PassReport report;
  const RetroState s350 =
      prepared(RetroKind::Asm6502Kick, text, &through, {line_range(350)}, &report);
  EXPECT_EQ(report.first_line, 256u);
  const auto span = retro::span_at(s350, line_range(350).start.value);
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(span->kind, HighlightKind::Comment);
  EXPECT_EQ(retro::class_at(s350, line_range(350).start.value), SyntaxContext::Comment);
  EXPECT_EQ(retro::class_at(s350, line_range(200).start.value), std::nullopt);
}

TEST(RetroEngine, Refusals) {
  const Rope text = Rope::from_utf8("lda\n");
  const std::vector<std::pair<CharRange, std::string>> cases{
      {range(3, 2), "requested scalar range 3..2 is outside document length 4"},
      {range(0, 5), "requested scalar range 0..5 is outside document length 4"},
  };
  const RetroState before = prepared(RetroKind::Asm6502Acme, text, nullptr, {range(0, 1)});
  for (const auto& [r, message] : cases) {
    const auto got =
        retro::prepare(RetroKind::Asm6502Acme, text, &before, std::vector{range(0, 4), r}, later());
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), message);
  }
  // The deadline is already due when it is first checked. The 500 ms in the message isn't derived
  // from the time point passed here.
  const auto late =
      retro::prepare(RetroKind::Asm6502Acme, text, nullptr, std::vector{range(0, 1)}, Clock::now());
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error(), "retro syntax preparation exceeded the 500 ms deadline");
  EXPECT_EQ(
      retro::prepare(RetroKind::Asm6502Acme, text, &before, std::vector<CharRange>{}, Clock::now())
          .value(),
      before);  // nothing to scan: the deadline is never looked at
}

TEST(RetroEngine, SeventeenthRangeIsIgnored) {
  const Rope text = Rope::from_utf8(lines_text(40, "lda"));  // 4 chars a line
  std::vector<CharRange> ranges;
  // Each range covers one "lda" and skips the next line, so neighbours can't merge and the covered
  // count equals the number of ranges accepted. The seventeenth starts at 16 * 8 = 128.
  for (std::size_t i = 0; i < 17; ++i) ranges.push_back(range(i * 8, i * 8 + 3));
  const RetroState s = prepared(RetroKind::Asm6502Acme, text, nullptr, ranges);
  EXPECT_EQ(s.covered.size(), 16u);
  EXPECT_EQ(s.spans.size(), 16u);
  EXPECT_EQ(retro::class_at(s, 16 * 8), std::nullopt);
}

TEST(RetroEngine, OtherKindIsNotReused) {
  const Rope text = Rope::from_utf8("10 PRINT\n");
  const RetroState asm_state = prepared(RetroKind::Asm6502Acme, text, nullptr, {range(0, 8)});
  // asm_state already covers 0..8 of this same text, so only the different kind forces a new scan.
  const RetroState basic = prepared(RetroKind::BasicV2, text, &asm_state, {range(0, 8)});
  EXPECT_EQ(basic.kind, RetroKind::BasicV2);
  EXPECT_EQ(testing::show(text.to_string(), basic.spans),
            (std::vector<std::string>{"Label\"10\"", "Mnemonic\"PRINT\""}));
}

TEST(RetroEngine, InvalidateShiftsRangesAndSpans) {
  // An edit replaces [s, e) with text that ends at n, so what lies behind it moves by n - e.
  // Deleting [12, 17) moves it by -5: the span [10, 13) is cut to [10, 12) and [16, 20) becomes
  // [12, 15). An insertion at 20 widens the covered range that ends there, but not the span.
  struct Case {
    const char* what;
    std::uint64_t s, e, n;
    std::vector<CharRange> covered;
    std::vector<HighlightSpan> spans;
  };
  // Covered [10, 20) and [30, 40); spans [10, 13) and [16, 20).
  const std::vector<Case> cases{
      {"insert at the end of a covered range and of a span",
       20,
       20,
       22,
       {range(10, 22), range(32, 42)},
       {{10, 13, HighlightKind::Label}, {16, 20, HighlightKind::Mnemonic}}},
      {"insert inside a span",
       11,
       11,
       12,
       {range(10, 21), range(31, 41)},
       {{10, 14, HighlightKind::Label}, {17, 21, HighlightKind::Mnemonic}}},
      {"delete across the start of a span",
       12,
       17,
       12,
       {range(10, 15), range(25, 35)},
       {{10, 12, HighlightKind::Label}, {12, 15, HighlightKind::Mnemonic}}},
      {"delete a whole covered range", 8, 25, 8, {range(13, 23)}, {}},
      {"insert before everything",
       0,
       0,
       5,
       {range(15, 25), range(35, 45)},
       {{15, 18, HighlightKind::Label}, {21, 25, HighlightKind::Mnemonic}}},
  };
  for (const Case& c : cases) {
    RetroState s;
    s.covered = {range(10, 20), range(30, 40)};
    s.spans = {{10, 13, HighlightKind::Label}, {16, 20, HighlightKind::Mnemonic}};
    s.checkpoints = {{0, 0}, {256, 1}, {512, 0}};
    retro::invalidate(s, 300, c.s, c.e, c.n);
    EXPECT_EQ(s.covered, c.covered) << c.what;
    EXPECT_EQ(s.spans, c.spans) << c.what;
    EXPECT_TRUE(s.stale);
    EXPECT_EQ(checkpoint_lines(s), (std::vector<std::uint64_t>{0, 256})) << c.what;
  }
  RetroState top;
  top.checkpoints = {{0, 1}, {256, 0}};
  retro::invalidate(top, 0, 0, 0, 1);
  EXPECT_EQ(top.checkpoints, (std::map<std::uint64_t, ScanState>{{0, 0}}));
}

// An edit inside one covered line scans that line again; where it ends as it did the state is
// the one a new pass over the edited text makes, else it is invalidated with the line's new
// colours in it.
TEST(RetroEngine, EditInsideALineIsColouredAtOnce) {
  const std::string text = "start:\n  lda #1 ; c\n  rts\n";
  struct Case {
    const char* what;
    std::size_t start, old_end;
    std::string_view insert;
    CharRange requested;  // what was coloured before the edit
    bool exact;
  };
  const std::vector<Case> cases{
      {"a character before a label", 0, 0, "x", range(0, 25), true},
      {"a character inside an indented line", 9, 9, "x", range(0, 25), true},
      {"a character taken away", 7, 9, "", range(0, 25), true},
      {"a comment opened", 9, 9, "/*", range(0, 25), false},
      {"a line broken in two", 9, 9, "\n", range(0, 25), false},
      {"a line not wholly coloured", 9, 9, "x", range(0, 10), false},
  };
  for (const Case& c : cases) {
    const Rope before = Rope::from_utf8(text);
    RetroState state = prepared(RetroKind::Asm6502Kick, before, nullptr, {c.requested});
    EXPECT_EQ(retro::edit(state, before, CharOffset{c.start}, CharOffset{c.old_end}, c.insert),
              c.exact)
        << c.what;
    Rope after = before;
    after.replace({CharOffset{c.start}, CharOffset{c.old_end}}, c.insert);
    const std::uint64_t line = after.char_to_line(CharOffset{c.start});
    const Rope::LineSpan edited = after.line_span(line);
    const RetroState fresh =
        prepared(RetroKind::Asm6502Kick, after, nullptr,
                 c.exact ? state.covered : std::vector<CharRange>{{edited.start, edited.next}});
    if (c.exact) {
      EXPECT_EQ(state, fresh) << c.what;
      continue;
    }
    EXPECT_TRUE(state.stale) << c.what;
    // Where the line was scanned again it shows its new colours.
    if (c.requested.end.value < text.size()) continue;
    std::vector<HighlightSpan> on_line;
    for (const HighlightSpan& sp : state.spans)
      if (sp.start >= edited.start.value && sp.start < edited.next.value) on_line.push_back(sp);
    EXPECT_EQ(on_line, fresh.spans) << c.what;
  }
}

TEST(RetroEngine, RequestAfterEditKeepsOnlyWhatItAskedFor) {
  Rope text = Rope::from_utf8(lines_text(10, "lda"));
  RetroState s = prepared(RetroKind::Asm6502Acme, text, nullptr, {range(0, 39)});
  EXPECT_EQ(s.spans.size(), 10u);
  retro::invalidate(s, 0, 0, 0, 1);
  text.insert(CharOffset{0}, " ");
  const RetroState after = prepared(RetroKind::Asm6502Acme, text, &s, {range(0, 4)});
  EXPECT_FALSE(after.stale);
  // The nine shifted spans outside the request are dropped with the stale state, not carried over.
  // The one left is "lda", moved to 1 by the inserted space.
  EXPECT_EQ(after.spans, (std::vector<HighlightSpan>{{1, 4, HighlightKind::Mnemonic}}));
  EXPECT_EQ(after.covered, (std::vector<CharRange>{range(0, 4)}));
}

TEST(RetroEngine, OverlappingRangesKeepNoDuplicates) {
  const Rope text = Rope::from_utf8(lines_text(4, "lda"));
  const RetroState s = prepared(RetroKind::Asm6502Acme, text, nullptr, {range(0, 5), range(2, 9)});
  EXPECT_EQ(s.covered, (std::vector<CharRange>{range(0, 9)}));
  EXPECT_EQ(s.spans.size(), 3u);
}

// What the engine must give for ranges of a text of a scanner that carries no state (ACME
// unless told), worked out the long way: each range's lines cut from the whole string and
// scanned one by one, the spans of all ranges after the kept ones, stably sorted by position,
// repeats dropped, the last 100,000 kept.
std::vector<HighlightSpan> spans_the_long_way(const std::string& text,
                                              std::vector<HighlightSpan> kept,
                                              const std::vector<CharRange>& ranges,
                                              RetroKind kind = RetroKind::Asm6502Acme) {
  struct Line {
    std::string bytes;
    std::uint64_t first_char;
  };
  std::vector<Line> lines;
  std::uint64_t chars = 0;
  // The <= gives a text that ends in a break its empty last line. For "a\n", at becomes 2, the
  // length, and one more turn adds ""; a piece without a break sets at past the length and ends
  // the loop.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t cut = text.find('\n', at);
    const std::size_t end = cut == std::string::npos ? text.size() : cut + 1;
    lines.push_back({text.substr(at, end - at), chars});
    chars += scan_detail::decode_line(lines.back().bytes).size();
    at = end == text.size() && cut == std::string::npos ? end + 1 : end;
  }
  // The line that holds a character offset (the text's length is in the last line).
  auto line_of = [&](std::uint64_t offset) {
    const auto after = std::partition_point(lines.begin() + 1, lines.end(),
                                            [&](const Line& l) { return l.first_char <= offset; });
    return static_cast<std::size_t>(after - lines.begin()) - 1;
  };
  std::vector<HighlightSpan> all = std::move(kept);
  for (const CharRange& r : ranges) {
    // The line that holds the end offset is included, even when the range ends at its first
    // character; the engine has to do the same for the results to match.
    for (std::size_t l = line_of(r.start.value); l <= line_of(r.end.value); ++l) {
      // Each line starts from state 0, which is right only for scanners that carry nothing from
      // line to line.
      for (HighlightSpan span : retro::scan(kind, lines[l].bytes, 0).spans) {
        span.start += lines[l].first_char;
        span.end += lines[l].first_char;
        all.push_back(span);
      }
    }
  }
  // Only positions are compared, and the sort is stable, so spans at one position keep the order
  // in which they were added. Sorting has to come first because unique drops only neighbouring
  // repeats.
  std::stable_sort(all.begin(), all.end(), [](const HighlightSpan& x, const HighlightSpan& y) {
    return std::pair(x.start, x.end) < std::pair(y.start, y.end);
  });
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (all.size() > kRetroMaxSpans)
    all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(kRetroMaxSpans));
  return all;
}

// Lines longer than the rope's chunks, words cut by a chunk's end, strings and comments
// running over a cut, characters of several bytes on both sides of one, tabs: the engine gives
// the spans of the scanner on each whole line, for every scanner that carries no state.
TEST(RetroEngine, LinesAcrossChunksGiveTheScannersSpans) {
  const struct {
    RetroKind kind;
    std::string_view even, odd;  // alternate lines
  } cases[] = {
      {RetroKind::Asm6502Acme, "!byte $01, %01, &7", "lda table+7,x ; load"},
      {RetroKind::Asm68000, "\tdc.b\t\"text\",0\t; data", "loop:\tmove.l\t#$ff,d0"},
      {RetroKind::BasicV2, "10 PRINT \"SCORE\";SC:GOTO 10", "20 DATA 1,\"A:B\":REM x"},
      {RetroKind::Basic65, "30 FOREGROUND 1:BANK 0", "40 X=WPEEK(1):LOG10(X)"},
  };
  for (const auto& c : cases) {
    std::string text;
    for (int i = 0; i < 400; ++i) {
      // Indents of 0 to 28 characters shift where words fall against the chunk ends. Every third
      // line adds two characters that take five bytes together, so byte and character offsets
      // drift apart.
      text += std::string(static_cast<std::size_t>(i % 29), i % 4 ? ' ' : '\t');
      if (i % 3 == 0) text += "\xC3\xA4\xE2\x82\xAC";
      text += i % 2 ? c.odd : c.even;
      if (i % 50 == 7) text += std::string(1500 + static_cast<std::size_t>(i), 'x') + " rts";
      if (i % 50 == 20) text += " \"" + std::string(1500, 'y') + "\" ; " + std::string(900, 'z');
      text += '\n';
    }
    text += "  rts";  // a last line without a break
    const Rope rope = Rope::from_utf8(text);
    ASSERT_GT(rope.len_bytes(), 20 * kMaxChunkBytes);
    const CharRange all = range(0, rope.len_chars());
    const RetroState s = prepared(c.kind, rope, nullptr, {all});
    EXPECT_EQ(s.spans, spans_the_long_way(text, {}, {all}, c.kind)) << int(c.kind);
  }
}

// Several ranges in one request, in any order and overlapping, with and without the spans a
// previous request kept, more spans than the state keeps: sorted, without repeats, the last
// ones kept.
TEST(RetroEngine, SpansOfSeveralRangesAreMergedInOrder) {
  // 40,000 lines of 3 spans make 120,000, so a request for the whole text goes past the 100,000
  // that are kept.
  const std::string text = lines_text(40000, "  lda #1 ; c");  // 13 chars, 3 spans a line
  const Rope rope = Rope::from_utf8(text);
  const std::uint64_t line = 13;
  const CharRange whole = range(0, rope.len_chars());
  const RetroState kept_some = prepared(RetroKind::Asm6502Acme, rope, nullptr,
                                        {range(100 * line, 200 * line), range(5, 5 * line)});
  ASSERT_FALSE(kept_some.spans.empty());
  struct Case {
    const char* name;
    const RetroState* previous;
    std::vector<CharRange> ranges;
  };
  const std::vector<Case> cases{
      {"one range past the cap", nullptr, {whole}},
      {"ranges backwards and overlapping",
       nullptr,
       {range(900 * line + 3, 1200 * line), range(50 * line, 950 * line), range(0, 7)}},
      {"a range inside another", nullptr, {range(0, 500 * line), range(20 * line, 30 * line + 4)}},
      {"after kept spans", &kept_some, {range(150 * line + 2, 300 * line), range(0, 1)}},
      {"kept spans and the cap", &kept_some, {whole}},
  };
  for (const Case& c : cases) {
    const RetroState s = prepared(RetroKind::Asm6502Acme, rope, c.previous, c.ranges);
    // The reference scans lines again even where their spans were already kept, and relies on
    // dropping repeats.
    const auto expected = spans_the_long_way(
        text, c.previous ? c.previous->spans : std::vector<HighlightSpan>{}, c.ranges);
    EXPECT_EQ(s.spans.size(), expected.size()) << c.name;
    EXPECT_TRUE(s.spans == expected) << c.name;
  }
}

}  // namespace retro_test
}  // namespace vessmer_text

// Collapsing and expanding folds, the hidden lines they leave, collapsed folds carried across
// edits, and stepping over hidden lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/fold/fold_map.hpp"

namespace editor_app {
// GoogleTest finds PrintTo through argument-dependent lookup, so it has to sit in the namespace of
// CollapsedFold; elsewhere a failed comparison would not use it. A missing header text prints as
// none without quotes, which keeps it apart from an empty one, printed as "".
void PrintTo(const CollapsedFold& c, std::ostream* os) {
  *os << "{" << (c.header_text ? "\"" + *c.header_text + "\"" : "none") << ", " << c.header_line
      << "}";
}
}  // namespace editor_app

namespace fold_map_test {

using editor_app::CollapsedFold;
using editor_app::FoldMap;
using vessmer_text::CharOffset;
using vessmer_text::TextDocument;
using Hidden = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TextDocument doc(std::string_view text) {
  auto d = TextDocument::create(text);
  EXPECT_TRUE(d.has_value());
  // *d is an lvalue, so a plain return would ask for a copy; the move hands the document itself to
  // the caller.
  return std::move(*d);
}

// The starting point of many tests: ranges are computed for the current revision of d, so that
// close_fold has something to look in, and nothing is collapsed yet.
FoldMap refreshed(const TextDocument& d) {
  FoldMap map;
  editor_fold::refresh_folds(map, d, 4);
  return map;
}

// Keeps the order of the list, so comparing the result also checks that order; the recorded texts
// are left out.
std::vector<std::uint64_t> headers(const FoldMap& map) {
  std::vector<std::uint64_t> out;
  for (const auto& c : map.collapsed) out.push_back(c.header_line);
  return out;
}

// Line 0 heads lines 1-2; line 3 is unindented again.
constexpr std::string_view kFlat = "a\n  b\n  c\nd\n";
// Header 0 over lines 1-5, header 2 over lines 3-4.
constexpr std::string_view kNested = "a\n  b\n  c\n    d\n    e\n  f\ng\n";
// Headers 0 (lines 1-2) and 3 (lines 4-5): collapsing both hides 1-2 and 4-5.
constexpr std::string_view kApart = "a\n  b\n  c\nd\n  e\n  f\ng\n";

struct Step {
  std::string op;  // zc, zo, za, zM, zR, reveal
  // Ignored by zM and zR, which act on the whole map; their cases pass 0.
  std::uint64_t line = 0;
  // What the call must return: false when the step finds nothing to do. zR has no such call, so
  // its steps keep the default.
  bool changed = true;
};

// A case starts from its own document and map. Return values are compared after each step, hidden
// lines and collapsed headers after the last one. In kNested, closing at 3 hides 3-4 under header
// 2; closing at 2 then finds that fold already collapsed and takes header 0, which hides 1-5.
TEST(FoldCommands, Sequences) {
  const struct {
    const char* name;
    std::string_view text;
    std::vector<Step> steps;
    // Inclusive first and last line of each hidden stretch: {1, 2} in kFlat hides "b" and "c" and
    // leaves "d" visible.
    Hidden hidden;
    // A fold inside a collapsed one stays listed, so it is still closed when the outer one opens:
    // opening at 4 removes header 0 from {0, 2} and leaves 3-4 hidden.
    std::vector<std::uint64_t> collapsed;
  } cases[] = {
      {"close from inside the body", kFlat, {{"zc", 2}}, {{1, 2}}, {0}},
      {"close on the header line", kFlat, {{"zc", 0}}, {{1, 2}}, {0}},
      {"close where no fold holds the line", kFlat, {{"zc", 3, false}}, {}, {}},
      {"close takes the innermost fold", kNested, {{"zc", 3}}, {{3, 4}}, {2}},
      {"a second close takes the enclosing fold",
       kNested,
       {{"zc", 3}, {"zc", 2}},
       {{1, 5}},
       {0, 2}},
      {"nothing left to close",
       kNested,
       {{"zc", 3}, {"zc", 2}, {"zc", 4, false}},
       {{1, 5}},
       {0, 2}},
      {"open inside a hidden range opens the fold starting it",
       kNested,
       {{"zc", 3}, {"zc", 2}, {"zo", 4}},
       {{3, 4}},
       {2}},
      {"reveal opens from the outside in", kNested, {{"zc", 3}, {"zc", 2}, {"reveal", 4}}, {}, {}},
      {"reveal of a visible line opens nothing",
       kNested,
       {{"zc", 3}, {"reveal", 1, false}},
       {{3, 4}},
       {2}},
      {"open on a collapsed header", kFlat, {{"zc", 1}, {"zo", 0}}, {}, {}},
      {"open where nothing is collapsed", kFlat, {{"zo", 1, false}}, {}, {}},
      {"toggle closes then opens", kFlat, {{"za", 0}, {"za", 0}}, {}, {}},
      {"toggle in a body closes", kFlat, {{"za", 1}}, {{1, 2}}, {0}},
      {"hidden ranges apart stay apart", kApart, {{"zc", 1}, {"zc", 4}}, {{1, 2}, {4, 5}}, {0, 3}},
      {"fold all", kNested, {{"zM", 0}}, {{1, 5}}, {0, 2}},
      {"fold all twice", kNested, {{"zM", 0}, {"zM", 0, false}}, {{1, 5}}, {0, 2}},
      {"fold all without ranges", "a\nb\n", {{"zM", 0, false}}, {}, {}},
      {"unfold all with nothing collapsed", kFlat, {{"zR", 0}}, {}, {}},
      {"unfold all", kNested, {{"zM", 0}, {"zR", 0}}, {}, {}},
  };
  for (const auto& c : cases) {
    const TextDocument d = doc(c.text);
    FoldMap map = refreshed(d);
    for (const Step& s : c.steps) {
      bool changed = true;
      // The closing commands take the document as well, because a collapsed entry records the
      // header's text; opening works from the map alone.
      if (s.op == "zc") changed = editor_fold::close_fold(map, d, s.line);
      if (s.op == "zo") changed = editor_fold::open_fold(map, s.line);
      if (s.op == "za") changed = editor_fold::toggle_fold(map, d, s.line);
      if (s.op == "zM") changed = editor_fold::close_all(map, d);
      if (s.op == "reveal") changed = editor_fold::reveal_line(map, s.line);
      if (s.op == "zR") {
        // The hidden lines are derived from ranges and collapsed, so clearing the list by hand has
        // to be followed by rebuild_hidden; without it the old lines would stay hidden.
        map.collapsed.clear();
        editor_fold::rebuild_hidden(map);
      }
      EXPECT_EQ(changed, s.changed) << c.name << ": " << s.op << " " << s.line;
    }
    EXPECT_EQ(map.hidden, c.hidden) << c.name;
    EXPECT_EQ(headers(map), c.collapsed) << c.name;
  }
}

TEST(FoldCommands, CollapsingRecordsTheHeaderWithoutItsIndentation) {
  const TextDocument d = doc("top\n  \tinner:\n      body\n");
  FoldMap map = refreshed(d);
  ASSERT_TRUE(editor_fold::close_fold(map, d, 2));
  ASSERT_EQ(map.collapsed.size(), 1u);
  EXPECT_EQ(map.collapsed[0], (CollapsedFold{"inner:", 1}));
  // Stripping covers the wide space U+3000 and the blank after it, while the blank at the end
  // stays part of the text.
  EXPECT_EQ(editor_fold::header_text(doc("\u3000 x y "), 0), "x y ") << "Unicode white space";
}

TEST(FoldCommands, SetCollapsedMatchesByLineOnly) {
  FoldMap map;
  // Written by hand as header line, then first and last body line, so no document is needed.
  map.ranges = {{0, 1, 2, 0}, {4, 5, 6, 0}};
  EXPECT_TRUE(editor_fold::set_collapsed(map, 4, "b", true));
  EXPECT_TRUE(editor_fold::set_collapsed(map, 0, "a", true));
  EXPECT_FALSE(editor_fold::set_collapsed(map, 4, "other", true)) << "already collapsed";
  EXPECT_EQ(map.collapsed, (std::vector<CollapsedFold>{{"a", 0}, {"b", 4}})) << "kept sorted";
  // True means that the list changed, not that lines vanished: the entry for 9 is stored, yet
  // without a range it adds nothing to hidden.
  EXPECT_TRUE(editor_fold::set_collapsed(map, 9, "none", true)) << "a header without a range";
  EXPECT_EQ(map.hidden, (Hidden{{1, 2}, {5, 6}})) << "hides nothing";
  // Removal goes by line too, so no text is passed; a second removal finds no entry and reports
  // false.
  EXPECT_TRUE(editor_fold::set_collapsed(map, 0, std::nullopt, false));
  EXPECT_FALSE(editor_fold::set_collapsed(map, 0, std::nullopt, false));
  EXPECT_EQ(map.hidden, (Hidden{{5, 6}}));
}

TEST(FoldCommands, HiddenRangesMergeWhenTheyTouchOrOverlap) {
  using vessmer_text::FoldRange;
  const struct {
    std::vector<FoldRange> ranges;
    Hidden hidden;
  } cases[] = {
      {{{0, 1, 2, 0}, {2, 3, 5, 0}}, {{1, 5}}},
      {{{0, 1, 2, 0}, {3, 4, 5, 0}}, {{1, 2}, {4, 5}}},
      {{{0, 1, 6, 0}, {2, 3, 4, 1}}, {{1, 6}}},
      {{{0, 1, 3, 0}, {1, 2, 5, 1}, {7, 8, 9, 0}}, {{1, 5}, {8, 9}}},
  };
  for (const auto& c : cases) {
    FoldMap map;
    // Set before anything is collapsed, since an entry whose header has no range hides nothing.
    map.ranges = c.ranges;
    // Collapsed in reverse, to show the order of the list does not matter.
    for (auto r = c.ranges.rbegin(); r != c.ranges.rend(); ++r)
      editor_fold::set_collapsed(map, r->header, "h", true);
    EXPECT_EQ(map.hidden, c.hidden);
  }
}

TEST(FoldCommands, PreviousFoldSkipsHiddenHeaders) {
  const TextDocument d = doc(kNested);  // headers 0 and 2
  FoldMap map = refreshed(d);
  EXPECT_EQ(editor_fold::previous_fold(map, 6), 2u);
  EXPECT_EQ(editor_fold::previous_fold(map, 2), 0u) << "strictly below the line";
  EXPECT_EQ(editor_fold::previous_fold(map, 0), std::nullopt);
  editor_fold::close_fold(map, d, 1);  // the outer fold hides header 2
  EXPECT_EQ(editor_fold::previous_fold(map, 6), 0u);
}

// Applies an edit and refreshes: what the editor does after every message.
void edit(TextDocument& d, std::size_t start, std::size_t end, std::string_view text) {
  // Offsets count characters in the text before the edit. Only the document changes here; the fold
  // map stays as it was until the caller runs refresh_folds. A failed ASSERT leaves this helper,
  // not the calling test.
  ASSERT_TRUE(d.replace(CharOffset{start}, CharOffset{end}, text).has_value());
}

TEST(FoldCarryOver, CollapsedFoldsFollowTheirHeaders) {
  // Line 0 "x", header "def f:" at 1 with body 2-3, line 4 "y".
  constexpr std::string_view kText = "x\ndef f:\n  a\n  b\ny\n";
  const struct {
    const char* name;
    std::size_t start, end;
    std::string_view insert;
    Hidden hidden;
    std::vector<CollapsedFold> collapsed;
  } cases[] = {
      {"two lines inserted above", 0, 0, "new\nnew\n", {{4, 5}}, {{"def f:", 3}}},
      {"a line removed above", 0, 2, "", {{1, 2}}, {{"def f:", 0}}},
      {"a body line changed", 11, 12, "changed", {{2, 3}}, {{"def f:", 1}}},
      {"a body line added", 9, 9, "  more\n", {{2, 4}}, {{"def f:", 1}}},
      {"the header's indentation changed", 2, 2, " ", {{2, 3}}, {{"def f:", 1}}},
      {"the header text changed", 2, 5, "fn", {}, {}},
      {"the body removed", 9, 16, "", {}, {}},
  };
  for (const auto& c : cases) {
    TextDocument d = doc(kText);
    FoldMap map = refreshed(d);
    ASSERT_TRUE(editor_fold::close_fold(map, d, 2)) << c.name;
    edit(d, c.start, c.end, c.insert);
    // Taken between the edit and the refresh, so it still holds {2, 3}: the edit does not touch
    // the map.
    const Hidden before = map.hidden;
    // The result reports a change in the hidden lines: true for {2, 3} becoming {4, 5}, false when
    // a body line merely gets other text.
    EXPECT_EQ(editor_fold::refresh_folds(map, d, 4), before != c.hidden) << c.name;
    EXPECT_EQ(map.hidden, c.hidden) << c.name << "\n" << d.text().to_string();
    EXPECT_EQ(map.collapsed, c.collapsed) << c.name;
  }
}

TEST(FoldCarryOver, NearestHeaderWithTheSameTextWins) {
  // The same header text at lines 10 and 30; a fold recorded at 18 goes to 10.
  std::string text;
  // Forty lines of "z", apart from a header with a one-line body at 10-11 and another at 30-31.
  for (int i = 0; i < 40; ++i)
    text += (i == 10 || i == 30) ? "loop:\n" : i == 11 || i == 31 ? "  x\n" : "z\n";
  const TextDocument d = doc(text);
  const struct {
    std::uint64_t recorded;
    std::uint64_t expected;
  } cases[] = {{18, 10}, {22, 30}, {20, 10} /* a tie goes to the smaller header */, {0, 10}};
  // The distance decides: 22 is 12 lines from 10 but 8 from 30, so it goes to 30; 0 is 10 and 30
  // lines away and goes to 10.
  for (const auto& c : cases) {
    FoldMap map;
    // Planted directly, because the recorded lines hold "z" and no fold could be closed there.
    map.collapsed = {{"loop:", c.recorded}};
    editor_fold::refresh_folds(map, d, 4);
    EXPECT_EQ(map.collapsed, (std::vector<CollapsedFold>{{"loop:", c.expected}})) << c.recorded;
    EXPECT_EQ(map.hidden, (Hidden{{c.expected + 1, c.expected + 1}}));
  }
}

TEST(FoldCarryOver, EntriesWithoutTextAndDuplicates) {
  const TextDocument d = doc(kApart);  // headers 0 and 3
  FoldMap map;
  // Known by line only: kept on a header, dropped elsewhere; two entries that land on one
  // header become one.
  map.collapsed = {{std::nullopt, 3}, {std::nullopt, 5}, {"a", 0}, {"a", 2}};
  EXPECT_TRUE(editor_fold::refresh_folds(map, d, 4));
  EXPECT_EQ(map.collapsed, (std::vector<CollapsedFold>{{"a", 0}, {"d", 3}}));
  EXPECT_EQ(map.hidden, (Hidden{{1, 2}, {4, 5}}));
}

TEST(FoldCarryOver, RecomputedOnlyWhenTheRevisionMoves) {
  TextDocument d = doc(kFlat);
  FoldMap map = refreshed(d);
  ASSERT_EQ(map.computed_for, d.revision().value);
  map.ranges.clear();  // a stale marker: an unchanged revision must not recompute
  EXPECT_FALSE(editor_fold::refresh_folds(map, d, 4));
  EXPECT_TRUE(map.ranges.empty());
  edit(d, 0, 0, "z\n");
  // The result speaks of hidden lines, not of recomputing: the checks below show that the ranges
  // were computed again, with the header moved from 0 to 1 by the inserted line.
  EXPECT_FALSE(editor_fold::refresh_folds(map, d, 4)) << "nothing collapsed, nothing hidden";
  EXPECT_EQ(map.ranges.size(), 1u);
  EXPECT_EQ(map.ranges[0].header, 1u);
}

TEST(VisibleLines, StepOverHiddenLines) {
  const TextDocument flat = doc(kFlat);  // lines 0-4 (the last empty)
  FoldMap map = refreshed(flat);
  editor_fold::close_fold(map, flat, 2);  // hides 1-2
  // Header 1 over lines 2-3, which reach the last line.
  const TextDocument tail = doc("a\nb\n  c\n  d");
  FoldMap end_map = refreshed(tail);
  editor_fold::close_fold(end_map, tail, 2);  // hides 2-3
  const struct {
    const FoldMap* map;
    std::uint64_t line;
    std::int64_t count;
    std::uint64_t line_count;
    editor_fold::VisibleStep expected;
  } cases[] = {
      {&map, 0, 1, 5, {3, 0}},     {&map, 3, -1, 5, {0, 0}},    {&map, 0, 3, 5, {4, 1}},
      {&map, 4, -3, 5, {0, 1}},    {&map, 0, -2, 5, {0, 2}},    {&map, 2, 0, 5, {2, 0}},
      {&end_map, 1, 2, 4, {1, 2}}, {&end_map, 0, 5, 4, {1, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor_fold::step_visible_lines(*c.map, c.line, c.count, c.line_count), c.expected)
        << c.line << " by " << c.count;
  }
  EXPECT_EQ(editor_fold::next_visible_line(map, 1, 5), 3u);
  EXPECT_EQ(editor_fold::next_visible_line(map, 0, 5), 0u);
  EXPECT_EQ(editor_fold::next_visible_line(map, 1, 3), std::nullopt);
  EXPECT_EQ(editor_fold::next_visible_line(end_map, 2, 4), std::nullopt);
}

}  // namespace fold_map_test

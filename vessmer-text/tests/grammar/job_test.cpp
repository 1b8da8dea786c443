// The highlight job's bounds, its ranges, its context spans and its state across edits.
#include <gtest/gtest.h>

#include <set>

#include "vessmer-text/src/context/grammar/grammar.hpp"
#include "vessmer-text/src/context/grammar/query.hpp"
#include "vessmer-text/tests/grammar/fixture.hpp"

namespace vessmer_text::grammar_test {
namespace job_test {

using grammar::highlight;

// Success is folded into the string "ok", so one comparison covers admitted and refused jobs, and
// a wrongly refused job prints its error.
std::string error_of(std::string_view key, const Rope& text, std::vector<CharRange> ranges,
                     grammar::Deadline deadline = later()) {
  auto state = highlight(text, key, ranges, nullptr, deadline);
  return state ? "ok" : state.error();
}

CharRange chars(std::size_t a, std::size_t b) {
  return {CharOffset{a}, CharOffset{b}};
}

// Each limit is tried at its last accepted value and one step past it, so all of them are
// inclusive. The expected messages are compared whole, which makes their wording and numbers part
// of what is tested.
TEST(HighlightJob, AdmissionBounds) {
  const Rope exact = Rope::from_utf8(std::string(8388608, ' '));
  EXPECT_EQ(error_of("json", exact, {chars(0, 10)}), "ok");
  const Rope over = Rope::from_utf8(std::string(8388609, ' '));
  EXPECT_EQ(error_of("json", over, {chars(0, 10)}),
            "tree-sitter input is 8388609 bytes; the 8 MiB admission ceiling is 8388608 bytes");

  const Rope text = Rope::from_utf8("{\"a\": [1, 2, 3]}\n");
  // The ranges are identical and would merge into one, so the limit of 16 applies to the list as
  // it was requested.
  EXPECT_EQ(error_of("json", text, std::vector<CharRange>(16, chars(0, 1))), "ok");
  EXPECT_EQ(error_of("json", text, std::vector<CharRange>(17, chars(0, 1))),
            "17 requested ranges exceed the bounded maximum of 16");
  // A reversed range gets the same message as one past the end. The document has 17 chars, so
  // 0..18 fails while 0..17, ending exactly at the length, is accepted.
  EXPECT_EQ(error_of("json", text, {chars(10, 5)}),
            "requested scalar range 10..5 is outside document length 17");
  EXPECT_EQ(error_of("json", text, {chars(0, 18)}),
            "requested scalar range 0..18 is outside document length 17");
  EXPECT_EQ(error_of("json", text, {chars(0, 17)}), "ok");

  const Rope wide = Rope::from_utf8(std::string(2097153, ' '));
  EXPECT_EQ(error_of("json", wide, {chars(0, 2097152)}), "ok");
  // The second range lies inside the first, yet the sum is 2097152 + 1 = 2097153. Work is added up
  // per requested range, before overlaps are merged.
  EXPECT_EQ(error_of("json", wide, {chars(0, 2097152), chars(0, 1)}),
            "requested viewport work is 2097153 scalar values; bounded maximum is 2097152");
}

TEST(HighlightJob, PastDeadlineFailsBeforeTheGrammarLoads) {
  const Rope text = Rope::from_utf8("x");
  // The unknown key shows that loading never started.
  EXPECT_EQ(error_of("nope", text, {}, std::chrono::steady_clock::now()),
            "tree-sitter preparation deadline expired before parsing");
  // The same call with time left gets as far as the grammar lookup, which confirms that the
  // deadline alone stopped the one above. An empty range list is no obstacle to reaching it.
  EXPECT_EQ(error_of("nope", text, {}), "unknown grammar language nope");
}

TEST(HighlightJob, DeadlineHitDuringParsingIsReported) {
  // Loading the grammar first keeps its cost out of the 2 ms given below, so that the time runs
  // out while parsing and not earlier.
  ASSERT_TRUE(grammar::load("c"));
  std::string big;
  while (big.size() < 4'000'000) big += "int f(int a) { return a * 2 + g(a, \"s\"); }\n";
  const Rope text = Rope::from_utf8(big);
  // The message names 500 ms although this deadline is 2 ms away: the figure is fixed text and
  // isn't computed from the argument.
  EXPECT_EQ(error_of("c", text, {chars(0, 100)},
                     std::chrono::steady_clock::now() + std::chrono::milliseconds(2)),
            "tree-sitter parse exceeded the 500 ms deadline");
}

TEST(HighlightJob, CaptureBudgetOfOneCursor) {
  // The closing "1]" adds one number to the n from the loop, so numbers(65535) holds 65,536
  // numbers and numbers(65536) holds 65,537.
  auto numbers = [](std::size_t n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) text += "1,";
    text += "1]";
    return Rope::from_utf8(text);
  };
  // One capture per number: 65,536 fit, one more fails.
  const Rope fits = numbers(65535);
  EXPECT_EQ(error_of("json", fits, {chars(0, fits.len_chars())}), "ok");
  const Rope over = numbers(65536);
  EXPECT_EQ(error_of("json", over, {chars(0, over.len_chars())}),
            "tree-sitter highlight query exceeded its bounded deadline/capture budget");
}

TEST(HighlightJob, RangesAreSortedAndMergedAndEmptyOnesPaintNothing) {
  const std::string source = "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]";
  const Rope text = Rope::from_utf8(source);
  // The first two ranges are out of order and only touch at 10, which is enough to join them into
  // 0..20. The empty range 25..25 survives as an entry of its own, so two ranges remain and two
  // regions are expected.
  const CharRange ranges[] = {chars(10, 20), chars(0, 10), chars(25, 25)};
  auto state = highlight(text, "json", ranges, nullptr, later());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->ranges, (std::vector<CharRange>{chars(0, 20), chars(25, 25)}));
  ASSERT_EQ(state->regions.size(), 2u);
  EXPECT_EQ(state->regions[0].context, SyntaxContext::Code);
  for (const HighlightSpan& span : state->paint) {
    EXPECT_LE(span.end, 20u);
    EXPECT_LT(span.start, span.end);
  }
  EXPECT_FALSE(state->paint.empty());

  // Asking for no ranges is still a successful job: the tree is built and the language recorded,
  // ready for later edits, while the spans and the paint stay empty.
  auto none = highlight(text, "json", {}, nullptr, later());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->paint.empty());
  EXPECT_TRUE(none->spans.empty());
  EXPECT_NE(none->tree, nullptr);
  EXPECT_EQ(none->language, "json");
}

// Upper case alone doesn't make a constant. MAX as an initializer is a Variable, RED is a Constant
// as an enumerator, TRUE is a Constant in the same position as MAX, and ULONG before a declared
// name is a Type.
TEST(HighlightJob, CIdentifiersFollowTheCRules) {
  const std::string_view text =
      "int v = MAX;\n"
      "int *f(void) { g(NULL); return NULL; }\n"
      "void h(void) { NULL; }\n"
      "enum { RED };\n"
      "ULONG mask;\n"
      "int t = TRUE, u = true;\n";
  const auto state = colour("c", text);
  EXPECT_EQ(painted(state, text, "MAX"), "Variable");
  // The last argument picks the occurrence: 0 is the call argument, 1 the return value and 2 the
  // bare statement.
  EXPECT_EQ(painted(state, text, "NULL", 0), "Constant");
  EXPECT_EQ(painted(state, text, "NULL", 1), "Constant");
  // NULL is a literal of this C grammar, never an identifier, so it is a constant anywhere.
  EXPECT_EQ(painted(state, text, "NULL", 2), "Constant");
  EXPECT_EQ(painted(state, text, "RED"), "Constant");
  EXPECT_EQ(painted(state, text, "ULONG"), "Type");
  EXPECT_EQ(painted(state, text, "TRUE"), "Constant");
  EXPECT_EQ(painted(state, text, "true"), "Constant");
}

// The contexts of every span over the needle's first char.
std::set<SyntaxContext> contexts_over(const grammar::TreeSitterState& state, std::string_view text,
                                      std::string_view needle) {
  const std::uint64_t at = find_chars(text, needle).start.value;
  std::set<SyntaxContext> found;
  for (const CaptureSpan& span : state.spans) {
    // Spans are half-open, so one that ends at this char doesn't count. The set drops repeats,
    // which means that two String spans over the same char look like one.
    if (span.start <= at && at < span.end) found.insert(span.context);
  }
  return found;
}

TEST(HighlightJob, StringContexts) {
  using C = SyntaxContext;
  struct Case {
    std::string_view key;
    std::string_view text;
    // Only the first char of the needle is looked up. A needle such as r'x therefore tests the
    // prefix itself, while the "z" of the template string tests that the string context goes on
    // after a substitution.
    std::string_view needle;
    std::set<SyntaxContext> contexts;
  };
  const Case cases[] = {
      // The query's string capture decides raw by the first char; the node walk adds the
      // plain string context.
      {"python", "a = r'x'\n", "r'x", {C::RawString, C::String}},
      {"python", "a = R'x'\n", "R'x", {C::RawString, C::String}},
      {"python", "a = rb'x'\n", "rb'x", {C::RawString, C::String}},
      {"python", "a = b'x'\n", "b'x", {C::String}},
      {"python", "a = br'x'\n", "br'x", {C::String}},
      {"python", "# note\n", "note", {C::Comment}},
      {"rust", "let a = r\"x\";\n", "x", {C::RawString, C::String}},
      {"rust", "let a = \"x\";\n", "x", {C::String}},
      {"javascript", "let a = `x${y}z`;\n", "z", {C::String}},
      {"javascript", "let a = \"x\\ny\";\n", "\\n", {C::String}},
      {"php", "<?php\n$a = <<<'EOT'\nraw\nEOT;\n", "raw", {C::RawString, C::String}},
      {"php", "<?php\n$a = <<<EOT\ncooked\nEOT;\n", "cooked", {C::String}},
      {"yaml", "a: \"x\"\n", "x", {C::String}},
      {"yaml", "b: 'y'\n", "y", {C::String}},
      {"c", "int a; /* x */\n", "x", {C::Comment}},
      {"c", "int a;\n", "a", {C::Code}},
  };
  for (const Case& c : cases) {
    const auto state = colour(c.key, c.text);
    // The sets must match exactly, so an additional context over the char fails the case just as a
    // missing one does.
    EXPECT_EQ(contexts_over(state, c.text, c.needle), c.contexts) << c.key << ": " << c.text;
  }
  // Where both lie over a raw literal, the longer literal span decides the context.
  const std::string_view rust = "let a = r\"x\";\n";
  EXPECT_EQ(context_of(colour("rust", rust), rust, "x"), C::RawString);
  const std::string_view nowdoc = "<?php\n$a = <<<'EOT'\nraw\nEOT;\n";
  EXPECT_EQ(context_of(colour("php", nowdoc), nowdoc, "raw"), C::RawString);
}

// The walk is called directly on a parsed tree, so spans from the highlight query can't hide what
// the walk itself finds. The plain scalar z and the keys must yield nothing.
TEST(HighlightJob, NodeWalkFindsQuotedScalarsButNotPlainOnes) {
  auto yaml = grammar::load("yaml");
  ASSERT_TRUE(yaml);
  const std::string_view source = "a: \"x\"\nb: 'y'\nc: z\n";
  const Rope text = Rope::from_utf8(source);
  auto tree = grammar::parse(**yaml, text, nullptr, {}, later());
  ASSERT_TRUE(tree);
  const CharRange whole[] = {{CharOffset{0}, text.end()}};
  const grammar::Layer layer{.language = "yaml", .id = 0, .depth = 0, .ranges = whole};
  std::vector<CaptureSpan> spans;
  // The root node belongs to the tree, which has to stay alive until the walk is done.
  grammar::context_spans(ts_tree_root_node(tree->tree), text, whole, layer, spans);
  std::vector<std::string> texts;
  for (const CaptureSpan& span : spans) {
    EXPECT_EQ(span.kind, HighlightKind::String);
    EXPECT_EQ(span.context, SyntaxContext::String);
    // Span offsets count chars while substr counts bytes. The two agree here because the source is
    // pure ASCII.
    texts.push_back(std::string(source.substr(span.start, span.end - span.start)));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"\"x\"", "'y'"}));
}

TEST(HighlightJob, EscapeWinsInsideItsString) {
  const std::string_view text = "let a = \"x\\ny\";\n";
  const auto state = colour("javascript", text);
  // The literal is painted in three runs: 8..10 String, 10..12 Escape and 12..14 String. Each
  // needle covers exactly one of them, since a needle across a border would read as "mixed".
  EXPECT_EQ(painted(state, text, "\"x"), "String");
  EXPECT_EQ(painted(state, text, "\\n"), "Escape");
  EXPECT_EQ(painted(state, text, "y\""), "String");
}

TEST(HighlightJob, CommentsAgainstTheRequestedRanges) {
  const std::string source = "a = 1\n# far away\nb = 2\n# runs\ninto = 3\n";
  const Rope text = Rope::from_utf8(source);
  // Only the last two lines: the first comment is outside, the second starts before.
  const CharRange requested = {find_chars(source, "runs").start + 2, text.end()};
  auto state = highlight(text, "python", std::span(&requested, 1), nullptr, later());
  ASSERT_TRUE(state);
  const CharRange far = find_chars(source, "# far away");
  const CharRange runs = find_chars(source, "# runs");
  bool far_span = false;
  bool whole_runs = false;
  for (const CaptureSpan& span : state->spans) {
    // This is the overlap test for half-open ranges, so even one char shared with the far comment
    // counts.
    if (span.start < far.end.value && far.start.value < span.end) far_span = true;
    if (span.kind == HighlightKind::Comment && span.start == runs.start.value &&
        span.end == runs.end.value) {
      whole_runs = true;
    }
  }
  EXPECT_FALSE(far_span);
  EXPECT_TRUE(whole_runs);
  // Paint stays inside the request.
  for (const HighlightSpan& span : state->paint) EXPECT_GE(span.start, requested.start.value);
}

TEST(HighlightJob, EditedStateReparsesToTheSameSpansAsAFreshParse) {
  const std::string before = "fn main() {\n    let x = 1;\n}\n";
  const Rope old_text = Rope::from_utf8(before);
  const CharRange whole[] = {chars(0, old_text.len_chars())};
  auto state = highlight(old_text, "rust", whole, nullptr, later());
  ASSERT_TRUE(state);
  const grammar::TreeSitterState kept = *state;  // shares the tree, as a history copy would

  const CharOffset at = find_chars(before, "1").start;
  // Equal start and old end describe a pure insertion: "2" goes in front of "1" and the line
  // becomes x = 21. The edit is described against the old text, because its old offsets and points
  // refer to that.
  const auto edit = grammar::describe_edit(old_text, at, at, "2");
  // The tree has to be told about the edit before it is handed to the next parse. Tree-sitter
  // reuses old nodes by position, and without this step those positions would not fit the new
  // text.
  grammar::apply_edit(*state, edit);
  EXPECT_NE(state->tree, kept.tree) << "a shared tree is copied before it is edited";
  // The insertion goes into a copy, so that old_text still matches the tree in the kept state.
  Rope new_text = old_text;
  new_text.insert(at, "2");

  const CharRange new_whole[] = {chars(0, new_text.len_chars())};
  auto incremental = highlight(new_text, "rust", new_whole, &*state, later());
  auto fresh = highlight(new_text, "rust", new_whole, nullptr, later());
  ASSERT_TRUE(incremental && fresh);
  // Equality with a parse from scratch is the rule that reuse must keep. A stale node or a wrong
  // shift would show up as a difference between these lists.
  EXPECT_EQ(incremental->spans, fresh->spans);
  EXPECT_EQ(incremental->paint, fresh->paint);
}

TEST(HighlightJob, EditShiftsRangesAndSpans) {
  // The state is filled by hand and has no tree, so only the shifting of char offsets is
  // exercised. The byte and point fields of the edit are left unset.
  grammar::TreeSitterState state;
  state.language = "c";
  state.ranges = {chars(0, 10), chars(20, 30)};
  state.paint = {{2, 4, HighlightKind::Keyword},
                 {5, 8, HighlightKind::String},
                 {12, 14, HighlightKind::Number},
                 {22, 25, HighlightKind::Comment}};
  // Replace 5..8 by 5 chars: new end 10, shift +2.
  grammar::StateEdit edit;
  edit.start = CharOffset{5};
  edit.old_end = CharOffset{8};
  edit.new_end = CharOffset{10};
  grammar::apply_edit(state, edit);
  // The range 0..10 contains the edit and grows to 0..12, while 20..30 lies behind it and moves to
  // 22..32. The String at 5..8 is exactly the replaced text and vanishes. The Keyword at 2..4 lies
  // before the edit and keeps its place.
  EXPECT_EQ(state.ranges, (std::vector<CharRange>{chars(0, 12), chars(22, 32)}));
  EXPECT_EQ(state.paint, (std::vector<HighlightSpan>{{2, 4, HighlightKind::Keyword},
                                                     {14, 16, HighlightKind::Number},
                                                     {24, 27, HighlightKind::Comment}}));

  // A span straddling the start is cut; one straddling the end starts at the new end.
  state.paint = {{0, 6, HighlightKind::Keyword},
                 {7, 12, HighlightKind::String},
                 {3, 11, HighlightKind::Comment}};
  edit.start = CharOffset{5};
  edit.old_end = CharOffset{9};
  edit.new_end = CharOffset{6};
  grammar::apply_edit(state, edit);
  // Replacing 5..9 by one char shifts what follows by -3. So 0..6 is cut to 0..5, 7..12 becomes
  // 6..9 because its end moves from 12 to 9, and 3..11 encloses the edit and shrinks to 3..8.
  EXPECT_EQ(state.paint, (std::vector<HighlightSpan>{{0, 5, HighlightKind::Keyword},
                                                     {6, 9, HighlightKind::String},
                                                     {3, 8, HighlightKind::Comment}}));
}

TEST(HighlightJob, DescribeEditCountsBytesAndPoints) {
  const Rope text = Rope::from_utf8("ab\né\nxyz");
  // The two-byte é separates chars from bytes. Char 5 is byte 6, and the four bytes of the new
  // text end at byte 3 + 4 = 7.
  const auto edit = grammar::describe_edit(text, CharOffset{3}, CharOffset{5}, "q\nrs");
  EXPECT_EQ(edit.start_byte, 3u);
  EXPECT_EQ(edit.old_end_byte, 6u);
  EXPECT_EQ(edit.new_end_byte, 7u);
  EXPECT_EQ(edit.start_point, (grammar::TreePoint{1, 0}));
  EXPECT_EQ(edit.old_end_point, (grammar::TreePoint{2, 0}));
  // The new text contains one break, so its end is one row below the start row 1, and the column
  // counts just the "rs" after that break.
  EXPECT_EQ(edit.new_end_point, (grammar::TreePoint{2, 2}));
  EXPECT_EQ(edit.new_end, CharOffset{7});
}

}  // namespace job_test
}  // namespace vessmer_text::grammar_test

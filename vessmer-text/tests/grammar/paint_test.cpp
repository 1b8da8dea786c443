// Flattening overlapping spans by precedence, and the point lookups of a kept state.
#include <gtest/gtest.h>

#include "vessmer-text/src/context/grammar/paint.hpp"
#include "vessmer-text/tests/grammar/fixture.hpp"

namespace vessmer_text::grammar_test {
namespace paint_test {

using K = HighlightKind;

// The single depth argument fills two neighbouring fields, one of which is the layer. A test that
// needs the two to differ sets the layer afterwards.
CaptureSpan span(std::uint64_t start, std::uint64_t end, K kind, std::uint64_t depth = 0,
                 SyntaxContext context = SyntaxContext::Code) {
  return CaptureSpan{start, end, kind, "test", depth, depth, context};
}

// The default range 0..100 is wider than any span in the precedence cases, so clipping plays no
// part there. On an error the check fails and an empty list is returned, which lets the remaining
// cases run.
std::vector<HighlightSpan> flat(std::vector<CaptureSpan> spans,
                                std::vector<CharRange> ranges = {
                                    {CharOffset{0}, CharOffset{100}}}) {
  auto out = grammar::flatten_paint(spans, ranges, later());
  EXPECT_TRUE(out.has_value());
  return out ? *out : std::vector<HighlightSpan>{};
}

// Together the cases show that no single rule decides. Kind decides on equal spans, where Keyword
// beats Variable and String, and Function beats Constant. A longer Comment keeps a Keyword inside
// it from showing, yet an Escape shows through its longer String. Depth comes before all of these.
TEST(FlattenPaint, Precedence) {
  struct Case {
    std::string_view what;
    std::vector<CaptureSpan> spans;
    std::vector<HighlightSpan> paint;
  };
  const Case cases[] = {
      {"escape inside a string splits it in three",
       {span(0, 10, K::String), span(4, 6, K::Escape)},
       {{0, 4, K::String}, {4, 6, K::Escape}, {6, 10, K::String}}},
      {"keyword over variable on one node",
       {span(0, 3, K::Variable), span(0, 3, K::Keyword)},
       {{0, 3, K::Keyword}}},
      {"function over constant on one node",
       {span(0, 3, K::Constant), span(0, 3, K::Function)},
       {{0, 3, K::Function}}},
      {"a longer comment wins over a keyword inside it",
       {span(0, 40, K::Comment), span(10, 20, K::Keyword)},
       {{0, 40, K::Comment}}},
      {"a keyword wins over a string of equal length",
       {span(0, 5, K::String), span(0, 5, K::Keyword)},
       {{0, 5, K::Keyword}}},
      {"the deeper layer wins whatever its kind",
       {span(0, 10, K::Comment, 0), span(2, 8, K::Variable, 1)},
       {{0, 2, K::Comment}, {2, 8, K::Variable}, {8, 10, K::Comment}}},
      {"touching runs of one kind join",
       {span(0, 5, K::Number), span(5, 9, K::Number)},
       {{0, 9, K::Number}}},
      {"gaps stay unpainted",
       {span(0, 2, K::Type), span(5, 7, K::Type)},
       {{0, 2, K::Type}, {5, 7, K::Type}}},
      {"no spans, no runs", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(flat(c.spans), c.paint) << c.what;
}

TEST(FlattenPaint, ClipsToEachRange) {
  // One span of 0..20 meets three ranges: 2..5 is filled, the empty 10..10 gives nothing, and
  // 15..30 is painted only up to 20, where the span ends. The two runs share a kind but stay
  // separate because of the gap.
  const auto paint = flat({span(0, 20, K::String)}, {{CharOffset{2}, CharOffset{5}},
                                                     {CharOffset{10}, CharOffset{10}},
                                                     {CharOffset{15}, CharOffset{30}}});
  EXPECT_EQ(paint, (std::vector<HighlightSpan>{{2, 5, K::String}, {15, 20, K::String}}));
}

TEST(FlattenPaint, PastDeadlineFailsAtTheFirstSegment) {
  const std::vector<CaptureSpan> spans = {span(0, 3, K::Keyword)};
  const std::vector<CharRange> ranges = {{CharOffset{0}, CharOffset{10}}};
  // The current time serves as the deadline, so it has been reached by the time the flattening
  // looks at the clock. One span is needed for there to be a segment at all.
  auto out = grammar::flatten_paint(spans, ranges, std::chrono::steady_clock::now());
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error(), "paint flattening exceeded its bounded deadline");
}

TEST(PointLookups, SpanAndContextAtAnOffset) {
  grammar::TreeSitterState state;
  state.ranges = {{CharOffset{0}, CharOffset{20}}};
  // The two regions overlap in 10..20, where the deeper one has to answer.
  state.regions = {LanguageRegion{0, "html", 0, SyntaxContext::Markup, 0, 20},
                   LanguageRegion{1, "javascript", 7, SyntaxContext::Code, 10, 20}};
  state.spans = {span(2, 6, K::String, 0, SyntaxContext::String), span(12, 14, K::Keyword, 1),
                 span(30, 40, K::Comment)};
  // The layer and language are changed to those of the inner region, so a lookup on this span and
  // one beside it must agree.
  state.spans[1].layer = 7;
  state.spans[1].language = "javascript";

  // Only the spans are filled and the paint is left empty, so this answer has to come from the
  // spans.
  EXPECT_EQ(grammar::span_at(state, CharOffset{3}), (HighlightSpan{2, 6, K::String}));
  EXPECT_EQ(grammar::span_at(state, CharOffset{8}), std::nullopt);
  // Outside the ranges nothing answers, even where a span lies.
  EXPECT_EQ(grammar::span_at(state, CharOffset{35}), std::nullopt);
  EXPECT_EQ(grammar::context_at(state, CharOffset{35}), std::nullopt);

  EXPECT_EQ(grammar::context_at(state, CharOffset{1}),
            (grammar::ContextAt{0, "html", 0, SyntaxContext::Markup}));
  // Offset 3 lies on a span, and the span's own language "test" is returned in place of the
  // region's "html". Offset 1 has no span and falls back to the region.
  EXPECT_EQ(grammar::context_at(state, CharOffset{3}),
            (grammar::ContextAt{0, "test", 0, SyntaxContext::String}));
  EXPECT_EQ(grammar::context_at(state, CharOffset{11}),
            (grammar::ContextAt{1, "javascript", 7, SyntaxContext::Code}));
  EXPECT_EQ(grammar::context_at(state, CharOffset{12}),
            (grammar::ContextAt{1, "javascript", 7, SyntaxContext::Code}));
}

TEST(PointLookups, SpansInNeedACoveringRange) {
  grammar::TreeSitterState state;
  state.ranges = {{CharOffset{0}, CharOffset{10}}};
  state.paint = {{1, 4, K::Keyword}, {6, 9, K::Number}};
  // The runs are cut to the question: 1..4 becomes 2..4, and 6..9 becomes 6..7.
  EXPECT_EQ(grammar::spans_in(state, CharOffset{2}, CharOffset{7}),
            (std::vector<HighlightSpan>{{2, 4, K::Keyword}, {6, 7, K::Number}}));
  // One char past the covered range makes the whole answer nullopt instead of a shortened list. An
  // empty question at 10, the end of the range, is covered and yields an empty list, so callers
  // can tell "nothing painted" from "not known".
  EXPECT_EQ(grammar::spans_in(state, CharOffset{5}, CharOffset{11}), std::nullopt);
  EXPECT_EQ(grammar::spans_in(state, CharOffset{10}, CharOffset{10}), std::vector<HighlightSpan>{});
  EXPECT_TRUE(grammar::covers(state, {CharOffset{0}, CharOffset{10}}));
  EXPECT_FALSE(grammar::covers(state, {CharOffset{11}, CharOffset{11}}));
}

TEST(PointLookups, HtmlTextOutsideSpansIsMarkup) {
  const std::string_view text = "<p title=\"t\">plain words</p>\n";
  const auto state = colour("html", text);
  EXPECT_EQ(context_of(state, text, "plain"), SyntaxContext::Markup);
  // The quote belongs to the needle because a bare "t" would be found first in the word title.
  EXPECT_EQ(context_of(state, text, "t\""), SyntaxContext::String);
}

}  // namespace paint_test
}  // namespace vessmer_text::grammar_test

/*
 * Turns a document's text and some requested character ranges into a colouring state, moves that
 * state over edits, and answers lookups from it. highlight checks the request, parses, gathers
 * spans from the query and from node types, adds the extra layers of html and php, then sorts
 * everything and flattens it into paint. On an edit, describe_edit measures the old text and
 * apply_edit shifts state and tree, so that the next highlight can reuse the tree.
 */
#include "vessmer-text/src/context/grammar/highlight.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

#include "vessmer-text/src/context/grammar/embedded.hpp"
#include "vessmer-text/src/context/grammar/grammar.hpp"
#include "vessmer-text/src/context/grammar/paint.hpp"
#include "vessmer-text/src/context/grammar/query.hpp"
#include "vessmer-text/src/rope.hpp"
#include "zqm-core/src/unicode.hpp"

namespace vessmer_text::grammar {
namespace {

constexpr std::size_t kMaxInputBytes = 8388608;
constexpr std::size_t kMaxRanges = 16;
constexpr std::size_t kMaxRequestedChars = 2097152;

// Spans that differ only in language, layer or context compare equal here, so the stable sort
// leaves them in the order they were added.
auto span_order(const CaptureSpan& s) {
  return std::make_tuple(s.start, s.end, s.depth, kind_rank(s.kind));
}

// Moves a piece of painted or captured text over an edit; false when it is gone.
bool shift_piece(std::uint64_t& a, std::uint64_t& b, const StateEdit& edit) {
  // Each branch subtracts e only from values that are at least e, so the unsigned offsets cannot
  // wrap. An edit starting at or after the piece's end changes nothing: text inserted right there
  // does not join it.
  const std::uint64_t s = edit.start.value;
  const std::uint64_t e = edit.old_end.value;
  const std::uint64_t n = edit.new_end.value;
  if (s < b) {
    // The edit lies before the piece, so both ends move: 10..20 with 3..5 now ending at 9 becomes
    // 14..24. Text inserted exactly at the start also pushes the piece along.
    if (a >= e) {
      a = a - e + n;
      b = b - e + n;
    } else if (s <= a && b <= e) {
      return false;
    } else if (a <= s && b >= e) {
      // The edit lies inside, and the piece grows or shrinks with it: 10..20 with 12..14 now
      // ending at 17 becomes 10..23.
      b = b - e + n;
    } else if (a < s) {
      b = s;
    } else {
      // Only the front was replaced: 10..20 with 5..12 now ending at 6 keeps its old 12..20 as
      // 6..14.
      a = n;
      b = b - e + n;
    }
  }
  return a < b;
}

// Covered ranges also grow when the edit touches their end.
bool shift_range(CharRange& range, const StateEdit& edit) {
  std::uint64_t a = range.start.value;
  std::uint64_t b = range.end.value;
  const std::uint64_t s = edit.start.value;
  const std::uint64_t e = edit.old_end.value;
  const std::uint64_t n = edit.new_end.value;
  // Tested first, so a range takes in text inserted at either end and survives having all its text
  // replaced. Typing one character at 50 turns 0..50 into 0..51, where shift_piece would leave it
  // alone. A range whose text is all deleted becomes empty and is dropped.
  if (a <= s && b >= e) {
    b = b - e + n;
  } else if (!shift_piece(a, b, edit)) {
    return false;
  }
  range = {CharOffset{a}, CharOffset{b}};
  return a < b;
}

// A later start never maps before an earlier one, so the items stay sorted by start.
// spans_containing needs that, as it stops at the first start beyond its offset.
template <typename T>
void shift_all(std::vector<T>& items, const StateEdit& edit) {
  std::erase_if(items, [&](T& item) { return !shift_piece(item.start, item.end, edit); });
}

TSPoint to_ts(TreePoint p) {
  return TSPoint{p.row, p.column};
}

TreePoint point_at(const Rope& text, std::size_t byte) {
  const std::size_t row = text.byte_to_line(ByteOffset{byte}, LineBreaks::LfOnly);
  const std::size_t start = text.line_to_byte(row, LineBreaks::LfOnly).value;
  return TreePoint{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(byte - start)};
}

bool in_ranges(const TreeSitterState& state, std::uint64_t p) {
  return std::ranges::any_of(state.ranges,
                             [p](CharRange r) { return r.start.value <= p && p < r.end.value; });
}

std::vector<const CaptureSpan*> spans_containing(const TreeSitterState& state, std::uint64_t p) {
  std::vector<const CaptureSpan*> found;
  for (const CaptureSpan& span : state.spans) {
    if (span.start > p) break;  // sorted by start
    if (p < span.end) found.push_back(&span);
  }
  return found;
}

}  // namespace

SyntaxTree::~SyntaxTree() {
  ts_tree_delete(tree_);
}

std::expected<TreeSitterState, std::string> highlight(const Rope& text, std::string_view key,
                                                      std::span<const CharRange> ranges,
                                                      const TreeSitterState* previous,
                                                      Deadline deadline) {
  const std::size_t bytes = text.len_bytes();
  if (bytes > kMaxInputBytes) {
    return std::unexpected(concat("tree-sitter input is ", bytes,
                                  " bytes; the 8 MiB admission ceiling is ", kMaxInputBytes,
                                  " bytes"));
  }
  if (ranges.size() > kMaxRanges) {
    return std::unexpected(
        concat(ranges.size(), " requested ranges exceed the bounded maximum of ", kMaxRanges));
  }
  const std::size_t length = text.len_chars();
  std::size_t work = 0;
  for (const CharRange range : ranges) {
    if (range.end < range.start || range.end.value > length) {
      return std::unexpected(concat("requested scalar range ", range.start.value, "..",
                                    range.end.value, " is outside document length ", length));
    }
    const std::size_t size = range.size();
    // The sum sticks at the maximum instead of wrapping below the limit. Ranges count as
    // requested, before merging: 0..1200000 given twice makes 2400000, above 2097152, and fails.
    work = size > std::numeric_limits<std::size_t>::max() - work
               ? std::numeric_limits<std::size_t>::max()
               : work + size;
  }
  if (work > kMaxRequestedChars) {
    return std::unexpected(concat("requested viewport work is ", work,
                                  " scalar values; bounded maximum is ", kMaxRequestedChars));
  }
  if (deadline_reached(deadline)) {
    return std::unexpected(std::string("tree-sitter preparation deadline expired before parsing"));
  }
  auto grammar = load(key);
  if (!grammar) return std::unexpected(grammar.error());

  // The job reads its own copy of the old tree: the caller's stays on the caller's thread.
  TreeHandle old_tree;
  // tree-sitter reuses unchanged parts by position, so the caller must already have run apply_edit
  // on the previous state for each change made to the text since it was built.
  if (previous != nullptr && previous->language == key && previous->tree) {
    old_tree = TreeHandle(ts_tree_copy(previous->tree->get()));
  }
  auto tree = parse(**grammar, text, old_tree.tree, {}, deadline);
  if (!tree) return std::unexpected(tree.error());

  TreeSitterState state;
  state.language = std::string(key);
  state.ranges = normalise({ranges.begin(), ranges.end()});
  // Taken from the grammar and not from the key argument, because spans and regions keep this view
  // after the call, when the argument's text may be gone.
  const std::string_view language = (*grammar)->key;
  for (const CharRange range : state.ranges) {
    state.regions.push_back(
        LanguageRegion{.depth = 0,
                       .language = language,
                       .layer = 0,
                       .context = language == "html" ? SyntaxContext::Markup : SyntaxContext::Code,
                       .start = range.start.value,
                       .end = range.end.value});
  }
  // This layer covers the full text, so a node reaching past a requested range yields a span that
  // does too. flatten_paint does the clipping.
  const CharRange whole[] = {{CharOffset{0}, CharOffset{length}}};
  const Layer document{.language = language, .id = 0, .depth = 0, .ranges = whole};
  if (auto ran =
          run_query(**grammar, tree->tree, text, document, state.ranges, deadline, state.spans);
      !ran) {
    return std::unexpected(ran.error());
  }
  context_spans(ts_tree_root_node(tree->tree), text, state.ranges, document, state.spans);
  if (language == "html") {
    if (auto mixed = mixed_document(tree->tree, text, whole, state.ranges, 0, 0, deadline,
                                    state.spans, state.regions);
        !mixed) {
      return std::unexpected(mixed.error());
    }
  } else if (language == "php") {
    if (auto php =
            php_document(tree->tree, text, state.ranges, deadline, state.spans, state.regions);
        !php) {
      return std::unexpected(php.error());
    }
  }

  // Sorting brings equal spans together for unique to drop, such as a comment found both by the
  // query and by its node type.
  std::ranges::stable_sort(state.spans, {}, span_order);
  state.spans.erase(std::unique(state.spans.begin(), state.spans.end()), state.spans.end());
  auto paint = flatten_paint(state.spans, state.ranges, deadline);
  if (!paint) return std::unexpected(paint.error());
  state.paint = std::move(*paint);
  state.tree = std::make_shared<SyntaxTree>(tree->release());
  return state;
}

// Must run before the rope is changed, as the old positions are looked up in it. Characters and
// bytes are counted apart: inserting "é" advances new_end by 1 but new_end_byte by 2.
StateEdit describe_edit(const Rope& before, CharOffset start, CharOffset old_end,
                        std::string_view new_text) {
  StateEdit edit;
  edit.start = start;
  edit.old_end = old_end;
  edit.new_end = start + zqm::unicode::count_chars(new_text);
  const std::size_t start_byte = before.char_to_byte(start).value;
  const std::size_t old_end_byte = before.char_to_byte(old_end).value;
  edit.start_byte = static_cast<std::uint32_t>(start_byte);
  edit.old_end_byte = static_cast<std::uint32_t>(old_end_byte);
  edit.new_end_byte = static_cast<std::uint32_t>(start_byte + new_text.size());
  edit.start_point = point_at(before, start_byte);
  edit.old_end_point = point_at(before, old_end_byte);
  const std::size_t newlines = std::ranges::count(new_text, '\n');
  const std::size_t last = new_text.rfind('\n');
  // Without an LF the new text continues the start row; with one, only the bytes after the last LF
  // give the column. Replacing 1..4 of "ab\ncd" by "x\nyz" ends at row 0 + 1, column 4 - 1 - 1 =
  // 2.
  edit.new_end_point =
      TreePoint{static_cast<std::uint32_t>(edit.start_point.row + newlines),
                static_cast<std::uint32_t>(last == std::string_view::npos
                                               ? edit.start_point.column + new_text.size()
                                               : new_text.size() - last - 1)};
  return edit;
}

void apply_edit(TreeSitterState& state, const StateEdit& edit) {
  if (state.tree) {
    // Copy on write: a job or a history snapshot may still read the shared tree.
    if (state.tree.use_count() > 1) {
      state.tree = std::make_shared<SyntaxTree>(ts_tree_copy(state.tree->get()));
    }
    const TSInputEdit input{.start_byte = edit.start_byte,
                            .old_end_byte = edit.old_end_byte,
                            .new_end_byte = edit.new_end_byte,
                            .start_point = to_ts(edit.start_point),
                            .old_end_point = to_ts(edit.old_end_point),
                            .new_end_point = to_ts(edit.new_end_point)};
    ts_tree_edit(state.tree->get(), &input);
  }
  // Ranges use shift_range and the rest shift_piece, so text typed at the very end of a range
  // counts as covered but has no paint until the next highlight.
  std::erase_if(state.ranges, [&](CharRange& range) { return !shift_range(range, edit); });
  shift_all(state.paint, edit);
  shift_all(state.spans, edit);
  shift_all(state.regions, edit);
}

// A single range must hold it all; touching ranges are not joined here. Deleting 10..20 between
// kept ranges 0..10 and 20..30 leaves 0..10 and 10..20, and 5..15 is then not covered.
bool covers(const TreeSitterState& state, CharRange range) {
  return std::ranges::any_of(
      state.ranges, [&](CharRange r) { return r.start <= range.start && range.end <= r.end; });
}

std::optional<std::vector<HighlightSpan>> spans_in(const TreeSitterState& state, CharOffset start,
                                                   CharOffset end) {
  if (!covers(state, {start, end})) return std::nullopt;
  std::vector<HighlightSpan> cut;
  for (const HighlightSpan& span : state.paint) {
    const std::uint64_t from = std::max<std::uint64_t>(span.start, start.value);
    const std::uint64_t to = std::min<std::uint64_t>(span.end, end.value);
    if (from < to) cut.push_back({from, to, span.kind});
  }
  return cut;
}

// Returns the full extent of the winning capture, which can differ from the painted run: a run may
// be cut by a stronger span or joined with a neighbour of its kind.
std::optional<HighlightSpan> span_at(const TreeSitterState& state, CharOffset offset) {
  if (!in_ranges(state, offset.value)) return std::nullopt;
  const auto found = spans_containing(state, offset.value);
  const CaptureSpan* win = winner(found);
  if (win == nullptr) return std::nullopt;
  return HighlightSpan{win->start, win->end, win->kind};
}

std::optional<ContextAt> context_at(const TreeSitterState& state, CharOffset offset) {
  const std::uint64_t p = offset.value;
  if (!in_ranges(state, p)) return std::nullopt;
  std::optional<ContextAt> answer;
  std::uint64_t depth = 0;
  for (const LanguageRegion& region : state.regions) {
    if (region.start <= p && p < region.end && (!answer || region.depth >= depth)) {
      depth = region.depth;
      answer = ContextAt{region.depth, region.language, region.layer, region.context};
    }
  }
  const auto found = spans_containing(state, p);
  // The region is only the fallback: a covering span replaces its answer without any comparison of
  // depths.
  if (const CaptureSpan* win = winner(found)) {
    answer = ContextAt{win->depth, win->language, win->layer, win->context};
  }
  return answer;
}

}  // namespace vessmer_text::grammar

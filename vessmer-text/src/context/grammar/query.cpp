/*
 * Runs tree-sitter over a rope and turns the resulting tree into capture spans in character
 * offsets. parse builds the tree for the whole text or for chosen ranges, and run_query and
 * context_spans then both append to the caller's list: the first from the highlight query, the
 * second from a fixed table of node types. Both cut nodes to the ranges of their layer, so text
 * belonging to another layer is left out. A shared deadline stops parse and run_query through
 * progress callbacks; on an error the list may already hold some spans.
 */
#include "vessmer-text/src/context/grammar/query.hpp"

#include <algorithm>
#include <array>

#include "platform/src/invariant.hpp"
#include "vessmer-text/src/lang/c/mod.hpp"
#include "vessmer-text/src/rope.hpp"

namespace vessmer_text::grammar {
namespace {

constexpr uint32_t kMatchLimit = 8192;
// Applies to each piece of a requested range separately, as the count in run_query restarts there.
constexpr std::size_t kCaptureBudget = 65536;

// Hands tree-sitter the rest of the chunk that holds the byte: for a chunk starting at 1024 with
// 512 bytes, index 1100 skips 76 and returns 436. Capping skip at the chunk's size gives zero
// bytes at the end of the text, which tree-sitter takes as end of input. No text is copied, so the
// rope must not change during the parse.
const char* read_rope(void* payload, uint32_t byte_index, TSPoint, uint32_t* bytes_read) {
  const Rope& text = *static_cast<const Rope*>(payload);
  const RopeChunk chunk = text.chunk_at_byte(ByteOffset{byte_index});
  const std::size_t skip = std::min<std::size_t>(byte_index - chunk.start.value, chunk.text.size());
  *bytes_read = static_cast<uint32_t>(chunk.text.size() - skip);
  return chunk.text.data() + skip;
}

// Returning true tells tree-sitter to stop. The payload points at the caller's deadline, which
// must outlive the parse.
bool parse_progress(TSParseState* state) {
  return deadline_reached(*static_cast<const Deadline*>(state->payload));
}

bool query_progress(TSQueryCursorState* state) {
  return deadline_reached(*static_cast<const Deadline*>(state->payload));
}

TSPoint point_of(const Rope& text, std::size_t byte) {
  const std::size_t row = text.byte_to_line(ByteOffset{byte}, LineBreaks::LfOnly);
  const std::size_t line_start = text.line_to_byte(row, LineBreaks::LfOnly).value;
  return TSPoint{static_cast<uint32_t>(row), static_cast<uint32_t>(byte - line_start)};
}

bool is_one_of(std::string_view kind, std::initializer_list<std::string_view> kinds) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

// The C document's own recolourings; None drops the capture.
HighlightKind adjust_c(HighlightKind kind, TSNode node, const Rope& text, std::string& buffer) {
  const std::string_view type = ts_node_type(node);
  // A query can capture an identifier as a constant from its spelling alone, so its place decides
  // here. It stays one when an enumerator declares it, or when it is a constant word used as a
  // value: MAX may keep its colour in f(MAX), but not as the name declared in int MAX.
  if (type == "identifier" && kind == HighlightKind::Constant) {
    const TSNode parent = ts_node_parent(node);
    const std::string_view parent_type = ts_node_is_null(parent) ? "" : ts_node_type(parent);
    if (parent_type == "enumerator") return kind;
    if (c::is_constant_word(node_text(text, node, buffer)) &&
        is_one_of(parent_type,
                  {"argument_list", "case_statement", "initializer_list", "return_statement",
                   "unary_expression", "binary_expression", "subscript_expression",
                   "conditional_expression", "parenthesized_expression"})) {
      return kind;
    }
    return HighlightKind::None;
  }
  if (type == "type_identifier" && c::is_amiga_type(node_text(text, node, buffer))) {
    return HighlightKind::Type;
  }
  // Such words count as keywords only inside an attribute; elsewhere the identifier keeps the kind
  // the query gave it.
  if (type == "identifier" && c::is_extension_keyword(node_text(text, node, buffer))) {
    const TSNode parent = ts_node_parent(node);
    if (!ts_node_is_null(parent) &&
        is_one_of(ts_node_type(parent), {"attribute_specifier", "attribute_declaration"})) {
      return HighlightKind::Keyword;
    }
  }
  return kind;
}

SyntaxContext context_of(HighlightKind kind, TSNode node, std::string_view language,
                         const Rope& text, std::string& buffer) {
  switch (kind) {
    case HighlightKind::Escape:
      return SyntaxContext::String;
    case HighlightKind::Comment:
      return SyntaxContext::Comment;
    case HighlightKind::String: {
      const std::string_view type = ts_node_type(node);
      if (type == "raw_string_literal") return SyntaxContext::RawString;
      if (language == "python" && type == "string") {
        const std::string_view body = node_text(text, node, buffer);
        if (!body.empty() && (body[0] == 'r' || body[0] == 'R')) return SyntaxContext::RawString;
      }
      return SyntaxContext::String;
    }
    default:
      return SyntaxContext::Code;
  }
}

// One node can give several spans. In a layer made of 0..20 and 30..50, a node at 10..40 becomes
// 10..20 and 30..40; a node outside the layer gives none.
void append_pieces(CharRange range, HighlightKind kind, SyntaxContext context, const Layer& layer,
                   std::vector<CaptureSpan>& out) {
  for (const CharRange piece : intersect(range, layer.ranges)) {
    out.push_back(CaptureSpan{.start = piece.start.value,
                              .end = piece.end.value,
                              .kind = kind,
                              .language = layer.language,
                              .layer = layer.id,
                              .depth = layer.depth,
                              .context = context});
  }
}

}  // namespace

bool deadline_reached(Deadline deadline) {
  return std::chrono::steady_clock::now() >= deadline;
}

// Ranges that overlap or merely touch become one: 0..5 and 5..9 give 0..9. The result is in
// ascending order with gaps between its ranges, as parse needs for its included ranges.
std::vector<CharRange> normalise(std::vector<CharRange> ranges) {
  std::ranges::sort(ranges, [](CharRange a, CharRange b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<CharRange> merged;
  for (const CharRange range : ranges) {
    if (!merged.empty() && range.start <= merged.back().end) {
      // The maximum matters for a contained range: after 0..10, the range 2..5 must not pull the
      // end back to 5.
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// Empty overlaps are dropped, so callers get only pieces with at least one character. The layer's
// ranges may come in any order, since several pieces are sorted and merged before returning.
std::vector<CharRange> intersect(CharRange range, std::span<const CharRange> layer) {
  std::vector<CharRange> pieces;
  for (const CharRange outer : layer) {
    const CharOffset start = std::max(range.start, outer.start);
    const CharOffset end = std::min(range.end, outer.end);
    if (start < end) pieces.push_back({start, end});
  }
  return pieces.size() > 1 ? normalise(std::move(pieces)) : pieces;
}

// The node must come from a tree parsed from this very text; offsets from a tree of older text
// could fall past the end or on the wrong characters.
CharRange node_chars(const Rope& text, TSNode node) {
  const ByteOffset start{ts_node_start_byte(node)};
  const ByteOffset end{ts_node_end_byte(node)};
  ZQM_INVARIANT(end.value <= text.len_bytes(), "a node lies inside the text it was parsed from");
  return {text.byte_to_char(start), text.byte_to_char(end)};
}

std::expected<TreeHandle, std::string> parse(const Grammar& grammar, const Rope& text,
                                             const TSTree* old_tree,
                                             std::span<const CharRange> included,
                                             Deadline deadline) {
  std::unique_ptr<TSParser, void (*)(TSParser*)> parser(ts_parser_new(), ts_parser_delete);
  if (!ts_parser_set_language(parser.get(), grammar.language)) {
    return std::unexpected(
        concat("failed to load grammar: the grammar's ABI version ",
               ts_language_abi_version(grammar.language), " is outside the supported versions ",
               TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION, " to ", TREE_SITTER_LANGUAGE_VERSION));
  }
  // With no included ranges tree-sitter reads the whole text. Otherwise it needs each range in
  // both bytes and points, with columns counted in bytes.
  if (!included.empty()) {
    std::vector<TSRange> ranges;
    ranges.reserve(included.size());
    for (const CharRange range : included) {
      const std::size_t start = text.char_to_byte(range.start).value;
      const std::size_t end = text.char_to_byte(range.end).value;
      ranges.push_back(TSRange{point_of(text, start), point_of(text, end),
                               static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    }
    if (!ts_parser_set_included_ranges(parser.get(), ranges.data(),
                                       static_cast<uint32_t>(ranges.size()))) {
      return std::unexpected(
          std::string("invalid included ranges: the ranges are out of order or overlap"));
    }
  }
  TSInput input{.payload = const_cast<Rope*>(&text),
                .read = read_rope,
                .encoding = TSInputEncodingUTF8,
                .decode = nullptr};
  TSParseOptions options{.payload = &deadline, .progress_callback = parse_progress};
  TSTree* tree = ts_parser_parse_with_options(parser.get(), old_tree, input, options);
  // The language is set by now, so null means the progress callback stopped the parse.
  if (tree == nullptr) {
    return std::unexpected(std::string("tree-sitter parse exceeded the 500 ms deadline"));
  }
  return TreeHandle(tree);
}

std::expected<void, std::string> run_query(const Grammar& grammar, const TSTree* tree,
                                           const Rope& text, const Layer& layer,
                                           std::span<const CharRange> requested, Deadline deadline,
                                           std::vector<CaptureSpan>& out) {
  const std::string budget_exceeded =
      "tree-sitter highlight query exceeded its bounded deadline/capture budget";
  const TSNode root = ts_tree_root_node(tree);
  std::string buffer;
  for (const CharRange range : requested) {
    // The cursor reports matches that touch its byte range, so a node crossing two pieces turns up
    // in both. The repeated spans are left for the caller to remove.
    for (const CharRange piece : intersect(range, layer.ranges)) {
      std::unique_ptr<TSQueryCursor, void (*)(TSQueryCursor*)> cursor(ts_query_cursor_new(),
                                                                      ts_query_cursor_delete);
      ts_query_cursor_set_match_limit(cursor.get(), kMatchLimit);
      ts_query_cursor_set_byte_range(cursor.get(),
                                     static_cast<uint32_t>(text.char_to_byte(piece.start).value),
                                     static_cast<uint32_t>(text.char_to_byte(piece.end).value));
      TSQueryCursorOptions options{.payload = &deadline, .progress_callback = query_progress};
      ts_query_cursor_exec_with_options(cursor.get(), grammar.query, root, &options);

      std::size_t captures = 0;
      TSQueryMatch match;
      uint32_t index = 0;
      // A match with several captures comes back once for each of them, and index tells which one
      // is meant. capture.index is something else: the capture's id within the query, used to look
      // up its kind.
      while (ts_query_cursor_next_capture(cursor.get(), &match, &index)) {
        // A failed predicate removes the whole match before it counts.
        if (!passes_predicates(grammar, match, text)) {
          ts_query_cursor_remove_match(cursor.get(), match.id);
          continue;
        }
        // Captures without a colour count too, because the test comes before they are skipped. The
        // capture numbered 65536 still passes and the next one fails.
        if (++captures > kCaptureBudget || deadline_reached(deadline)) {
          return std::unexpected(budget_exceeded);
        }
        const TSQueryCapture& capture = match.captures[index];
        HighlightKind kind = grammar.capture_kinds[capture.index];
        if (kind == HighlightKind::None) continue;
        const CharRange chars = node_chars(text, capture.node);
        // Parsers insert zero-width nodes for missing tokens, and those have nothing to colour.
        if (chars.empty()) continue;
        if (layer.language == "c") {
          kind = adjust_c(kind, capture.node, text, buffer);
          if (kind == HighlightKind::None) continue;
        }
        append_pieces(chars, kind, context_of(kind, capture.node, layer.language, text, buffer),
                      layer, out);
      }
      // A cursor stopped by its progress test looks exhausted.
      if (deadline_reached(deadline)) return std::unexpected(budget_exceeded);
      // Past the limit tree-sitter silently drops matches. Failing here avoids returning colours
      // with unexplained gaps.
      if (ts_query_cursor_did_exceed_match_limit(cursor.get())) {
        return std::unexpected(
            concat(layer.language, " highlight query exceeded the match limit of ", kMatchLimit));
      }
    }
  }
  return {};
}

namespace {

struct NodeClass {
  std::string_view type;
  HighlightKind kind;
  SyntaxContext context;
};

// Matched by exact node type across all grammars, so an entry added for one language takes effect
// in each language that uses the same name. Types not listed here give no span.
constexpr NodeClass kNodeClasses[] = {
    {"true", HighlightKind::Constant, SyntaxContext::Code},
    {"false", HighlightKind::Constant, SyntaxContext::Code},
    {"null", HighlightKind::Constant, SyntaxContext::Code},
    {"boolean", HighlightKind::Constant, SyntaxContext::Code},
    {"comment", HighlightKind::Comment, SyntaxContext::Comment},
    {"line_comment", HighlightKind::Comment, SyntaxContext::Comment},
    {"block_comment", HighlightKind::Comment, SyntaxContext::Comment},
    {"string", HighlightKind::String, SyntaxContext::String},
    {"heredoc", HighlightKind::String, SyntaxContext::String},
    {"heredoc_body", HighlightKind::String, SyntaxContext::String},
    {"quoted_scalar", HighlightKind::String, SyntaxContext::String},
    {"string_content", HighlightKind::String, SyntaxContext::String},
    {"string_literal", HighlightKind::String, SyntaxContext::String},
    {"string_fragment", HighlightKind::String, SyntaxContext::String},
    {"template_string", HighlightKind::String, SyntaxContext::String},
    {"encapsed_string", HighlightKind::String, SyntaxContext::String},
    {"double_quote_scalar", HighlightKind::String, SyntaxContext::String},
    {"single_quote_scalar", HighlightKind::String, SyntaxContext::String},
    {"nowdoc", HighlightKind::String, SyntaxContext::RawString},
    {"nowdoc_body", HighlightKind::String, SyntaxContext::RawString},
    {"raw_string_literal", HighlightKind::String, SyntaxContext::RawString},
    {"escape_sequence", HighlightKind::Escape, SyntaxContext::String},
};

const NodeClass* class_of(std::string_view type) {
  for (const NodeClass& entry : kNodeClasses) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

}  // namespace

// Adds strings, comments, constants and escapes straight from the tree, so lookups know their
// context even where the query captures nothing. It may repeat spans of run_query, which is
// harmless once equal spans are removed.
void context_spans(TSNode root, const Rope& text, std::span<const CharRange> requested,
                   const Layer& layer, std::vector<CaptureSpan>& out) {
  // Overlap is tested in bytes: the char-to-byte map keeps order, so the answer is the same.
  std::vector<std::pair<std::size_t, std::size_t>> bytes;
  bytes.reserve(requested.size());
  for (const CharRange range : requested) {
    bytes.emplace_back(text.char_to_byte(range.start).value, text.char_to_byte(range.end).value);
  }
  auto overlaps = [&](TSNode node) {
    const std::size_t start = ts_node_start_byte(node);
    const std::size_t end = ts_node_end_byte(node);
    return std::ranges::any_of(bytes, [&](auto r) { return r.first < end && start < r.second; });
  };
  std::string buffer;
  auto visit = [&](TSNode node) {
    const NodeClass* entry = class_of(ts_node_type(node));
    if (entry == nullptr) return;
    // In C the node's text has the last word: a constant node is skipped unless
    // c::is_constant_word accepts it or it reads nullptr, false or true.
    if (layer.language == "c" && entry->kind == HighlightKind::Constant) {
      const std::string_view word = node_text(text, node, buffer);
      if (!c::is_constant_word(word) && word != "nullptr" && word != "false" && word != "true")
        return;
    }
    append_pieces(node_chars(text, node), entry->kind, entry->context, layer, out);
  };

  // Iterative, so a deeply nested tree cannot exhaust the stack.
  if (!overlaps(root)) return;
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  visit(root);
  bool descend = true;
  while (true) {
    // The conditions do the moving: first to a child, if the current node was accepted, else to
    // the next sibling. The empty bodies mean the cursor already stands on the next node.
    if (descend && ts_tree_cursor_goto_first_child(&cursor)) {
    } else if (ts_tree_cursor_goto_next_sibling(&cursor)) {
    } else {
      // Climbs until some ancestor has a next sibling. Reaching the root without finding one means
      // the walk is done.
      bool moved = false;
      while (ts_tree_cursor_goto_parent(&cursor)) {
        if (ts_tree_cursor_goto_next_sibling(&cursor)) {
          moved = true;
          break;
        }
      }
      if (!moved) break;
    }
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    // Unnamed nodes, such as punctuation, and nodes outside the requested ranges are skipped with
    // all their children. This keeps the walk close to the requested text instead of the whole
    // tree.
    descend = ts_node_is_named(node) && overlaps(node);
    if (descend) visit(node);
  }
  // The cursor is freed by hand, so the loop must be left by break and not by return.
  ts_tree_cursor_delete(&cursor);
}

}  // namespace vessmer_text::grammar

/*
 * Finds text of one language inside another and adds highlight spans and regions for it: CSS,
 * scripts and JSON in HTML, and HTML in PHP. php_document gathers the stretches outside PHP code,
 * parses them as HTML and passes that tree to mixed_document. There the embedded pieces come from
 * the tree and from a plain scan of the chars; host spans under them are erased, and the pieces
 * are parsed and queried as layers one deeper. Offsets count chars of the whole document, except
 * inside a wrapped CSS fragment. A failed load, parse or query ends the work with an error.
 */
#include "vessmer-text/src/context/grammar/embedded.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "platform/src/ascii_case.hpp"
#include "vessmer-text/src/rope.hpp"

namespace vessmer_text::grammar {
namespace {

bool is_white(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// ASCII names alone, which lets scan_attributes cast these chars to char without loss.
bool is_name_char(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == ':' || c == '_';
}

char ascii_lower(char c) {
  return platform::ascii_lower(c);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string text_of(const Rope& text, CharRange range) {
  return text.copy_bytes(text.char_to_byte(range.start), text.char_to_byte(range.end));
}

TSNode child_of_type(TSNode node, std::string_view type) {
  const uint32_t count = ts_node_named_child_count(node);
  for (uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(node, i);
    if (ts_node_type(child) == type) return child;
  }
  return TSNode{};
}

TSNode value_child(TSNode attribute) {
  const uint32_t count = ts_node_named_child_count(attribute);
  for (uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(attribute, i);
    const std::string_view type = ts_node_type(child);
    if (type == "quoted_attribute_value" || type == "attribute_value") return child;
  }
  return TSNode{};
}

// The value's chars, without its quotes when it is quoted.
CharRange value_chars(const Rope& text, TSNode value) {
  CharRange range = node_chars(text, value);
  // Two quotes with nothing between have size 2 and give an empty range; a shorter node stays as
  // it is, so start cannot pass end.
  if (ts_node_type(value) == std::string_view("quoted_attribute_value") && range.size() >= 2) {
    range = {range.start + 1, range.end - 1};
  }
  return range;
}

bool overlaps_any(std::uint64_t start, std::uint64_t end, std::span<const CharRange> ranges) {
  // Ranges are half-open: 2 to 5 and 5 to 8 do not overlap, since 5 < 5 is false.
  return std::ranges::any_of(
      ranges, [&](CharRange r) { return r.start.value < end && start < r.end.value; });
}

bool node_overlaps(const Rope& text, TSNode node, std::span<const CharRange> requested) {
  const CharRange chars = node_chars(text, node);
  return overlaps_any(chars.start.value, chars.end.value, requested);
}

std::vector<CharRange> intersect_all(std::span<const CharRange> a, std::span<const CharRange> b) {
  std::vector<CharRange> pieces;
  for (const CharRange range : a) {
    for (const CharRange piece : intersect(range, b)) pieces.push_back(piece);
  }
  return normalise(std::move(pieces));
}

// Walks named nodes that overlap the requested ranges, parents before children, with an
// explicit stack so deep trees cannot exhaust the call stack.
template <typename Visit>
void walk_named(TSNode root, const Rope& text, std::span<const CharRange> requested, Visit visit) {
  std::vector<std::pair<TSNode, TSNode>> stack;  // node, parent
  stack.emplace_back(root, TSNode{});
  while (!stack.empty()) {
    const auto [node, parent] = stack.back();
    stack.pop_back();
    // Drops the whole subtree as well, as children lie within their parent.
    if (!node_overlaps(text, node, requested)) continue;
    visit(node, parent);
    const uint32_t count = ts_node_named_child_count(node);
    // Pushed last to first so that they pop in document order, which php_regions relies on for its
    // closing tags.
    for (uint32_t i = count; i-- > 0;) stack.emplace_back(ts_node_named_child(node, i), node);
  }
}

// The chars of the host ranges in order, leaving out the script and style contents.
class HostChars {
 public:
  HostChars(const Rope& text, std::span<const CharRange> ranges, std::span<const CharRange> skip)
      : text_(text), ranges_(ranges), skip_(skip) {
    enter(0);
  }

  // The next char and its offset, without moving past it.
  std::optional<std::pair<char32_t, std::uint64_t>> peek() {
    settle();
    if (range_ >= ranges_.size()) return std::nullopt;
    return std::pair{text_.char_at(CharOffset{at_}), at_};
  }
  void advance() {
    settle();
    if (range_ < ranges_.size()) ++at_;
  }

 private:
  void enter(std::size_t range) {
    range_ = range;
    if (range_ < ranges_.size()) at_ = ranges_[range_].start.value;
  }
  // Moves past skipped contents and finished ranges.
  void settle() {
    while (range_ < ranges_.size()) {
      // A skip can carry at_ beyond the range, so the end is tested again after a jump. With
      // ranges 0 to 10 and 20 to 30 and a skip of 8 to 12, offset 8 jumps to 12, and 12 >= 10
      // enters the next range at 20.
      if (at_ >= ranges_[range_].end.value) {
        enter(range_ + 1);
        continue;
      }
      bool skipped = false;
      for (const CharRange s : skip_) {
        if (s.start.value <= at_ && at_ < s.end.value) {
          at_ = s.end.value;
          skipped = true;
          break;
        }
      }
      if (!skipped) return;
    }
  }

  const Rope& text_;
  std::span<const CharRange> ranges_;
  std::span<const CharRange> skip_;
  std::size_t range_ = 0;
  std::uint64_t at_ = 0;
};

// Finds attribute values without a tree and over the whole of host_ranges, where html_injections
// sees just nodes that overlap the requested part. Tag state carries over the gaps between host
// ranges, so a value broken by a gap is still read as one. With a tag opened at 0 and style="a:b"
// starting at 3, the = is at 8, the quote at 9, and the value runs from 10 to 13.
void scan_attributes(const Rope& text, std::span<const CharRange> host_ranges,
                     std::span<const CharRange> contents, std::vector<EmbeddedText>& found) {
  HostChars chars(text, host_ranges, contents);
  bool in_tag = false;
  std::uint64_t tag_start = 0;
  auto skip_white = [&] {
    while (auto c = chars.peek()) {
      if (!is_white(c->first)) break;
      chars.advance();
    }
  };
  while (auto c = chars.peek()) {
    chars.advance();
    if (c->first == '<') {
      in_tag = true;
      tag_start = c->second;
      continue;
    }
    if (!in_tag) continue;
    if (c->first == '>') {
      in_tag = false;
      continue;
    }
    if (!is_name_char(c->first)) continue;
    std::string name(1, static_cast<char>(c->first));
    while (auto n = chars.peek()) {
      if (!is_name_char(n->first)) break;
      name.push_back(static_cast<char>(n->first));
      chars.advance();
    }
    skip_white();
    auto eq = chars.peek();
    // The element's own name ends here too, as no = follows it; the char just peeked stays for the
    // outer loop.
    if (!eq || eq->first != '=') continue;
    chars.advance();
    skip_white();
    auto first = chars.peek();
    if (!first) break;
    std::uint64_t value_start = first->second;
    std::uint64_t value_end = value_start;
    if (first->first == '\'' || first->first == '"') {
      const char32_t quote = first->first;
      chars.advance();
      // Both start past the quote, so an empty value leaves them equal and is dropped below. A
      // quote that is not closed runs to the end of the host ranges.
      value_start = value_end = first->second + 1;
      while (auto v = chars.peek()) {
        chars.advance();
        if (v->first == quote) break;
        value_end = v->second + 1;
      }
    } else {
      while (auto v = chars.peek()) {
        if (is_white(v->first) || v->first == '/' || v->first == '>') break;
        value_end = v->second + 1;
        chars.advance();
      }
    }
    // Checked after the value has been read, so that text inside another attribute's value is not
    // taken for names or tag ends.
    const auto language = attribute_language(name);
    if (!language || value_end <= value_start) continue;
    const CharRange value{CharOffset{value_start}, CharOffset{value_end}};
    // The value can span a gap between host ranges; the intersection cuts the gap out. host_start
    // is where the tag opens, so attributes of one tag differ in host_end.
    found.push_back(EmbeddedText{.ranges = intersect(value, host_ranges),
                                 .language = *language,
                                 .host_start = tag_start,
                                 .host_end = value_end,
                                 .wrapper = *language == "css"});
  }
}

// A CSS attribute value is a declaration list: parse it inside "*{" and "}" and move the
// spans back to where the value lies in the document.
std::expected<void, std::string> wrapped_css(const Grammar& css, const Rope& text,
                                             const EmbeddedText& record,
                                             std::span<const CharRange> requested,
                                             const Layer& layer, Deadline deadline,
                                             std::vector<CaptureSpan>& spans) {
  struct Piece {
    std::uint64_t wrapped;
    std::uint64_t document;
    std::uint64_t length;
  };
  std::string wrapped = "*{";
  std::vector<Piece> pieces;
  // The two chars of the opening wrapper come first; offsets count chars, as range.size() does,
  // and not bytes of wrapped.
  std::uint64_t at = 2;
  for (const CharRange range : record.ranges) {
    if (range.empty()) continue;
    pieces.push_back({at, range.start.value, range.size()});
    wrapped += text_of(text, range);
    at += range.size();
  }
  wrapped += "}";
  const Rope fragment = Rope::from_utf8(wrapped);
  auto tree = parse(css, fragment, nullptr, {}, deadline);
  if (!tree) return std::unexpected(tree.error());
  const CharRange all[] = {{CharOffset{0}, fragment.end()}};
  // Keeps the id and depth of the outer layer, so the moved spans belong to it; just the ranges
  // differ.
  const Layer inner{
      .language = layer.language, .id = layer.id, .depth = layer.depth, .ranges = all};
  // Kept apart from spans because these offsets count from the start of the fragment until they
  // are moved below.
  std::vector<CaptureSpan> local;
  if (auto ran = run_query(css, tree->tree, fragment, inner, all, deadline, local); !ran) {
    return std::unexpected(ran.error());
  }
  context_spans(ts_tree_root_node(tree->tree), fragment, all, inner, local);
  for (const CaptureSpan& span : local) {
    std::vector<CharRange> moved;
    for (const Piece& piece : pieces) {
      // For a value at 10 to 13 in the document, the piece sits at 2 to 5 in the fragment, so a
      // span of 2 to 3 moves to 10 to 11. A span on the closing brace, 5 to 6, clips to nothing.
      // After clipping, start is at least piece.wrapped and the subtraction cannot go below zero.
      const std::uint64_t start = std::max(span.start, piece.wrapped);
      const std::uint64_t end = std::min(span.end, piece.wrapped + piece.length);
      if (start >= end) continue;
      const CharRange in_document{CharOffset{start - piece.wrapped + piece.document},
                                  CharOffset{end - piece.wrapped + piece.document}};
      for (const CharRange r : intersect(in_document, requested)) moved.push_back(r);
    }
    for (const CharRange r : normalise(std::move(moved))) {
      // One fragment span can cover several pieces and then comes back as several spans that
      // differ in bounds alone.
      CaptureSpan copy = span;
      copy.start = r.start.value;
      copy.end = r.end.value;
      spans.push_back(copy);
    }
  }
  return {};
}

}  // namespace

std::optional<std::string_view> attribute_language(std::string_view name) {
  if (equals_ignoring_case(name, "style")) return "css";
  // Any name that begins with on counts as an event handler, such as onclick; the length test
  // leaves out a bare on.
  if (name.size() >= 3 && equals_ignoring_case(name.substr(0, 2), "on")) return "javascript";
  return std::nullopt;
}

// The first type attribute decides. JavaScript is the answer when there is no start tag, no type
// or no value for it, and nullopt means a type that gets no highlighting.
std::optional<std::string_view> script_language(TSNode element, const Rope& text) {
  const TSNode start_tag = child_of_type(element, "start_tag");
  if (ts_node_is_null(start_tag)) return "javascript";
  std::string buffer;
  const uint32_t count = ts_node_named_child_count(start_tag);
  for (uint32_t i = 0; i < count; ++i) {
    const TSNode attribute = ts_node_named_child(start_tag, i);
    if (ts_node_type(attribute) != std::string_view("attribute")) continue;
    const TSNode name = child_of_type(attribute, "attribute_name");
    if (ts_node_is_null(name) || !equals_ignoring_case(node_text(text, name, buffer), "type")) {
      continue;
    }
    const TSNode value = value_child(attribute);
    if (ts_node_is_null(value)) return "javascript";
    std::string type = text_of(text, value_chars(text, value));
    std::ranges::transform(type, type.begin(), ascii_lower);
    // Cuts off parameters: text/javascript; charset=utf-8 becomes text/javascript. Without a
    // semicolon find gives npos and the whole string stays.
    type = type.substr(0, type.find(';'));
    // Trim White_Space at both ends, char by char.
    const Rope trimmed_source = Rope::from_utf8(type);
    std::size_t from = 0;
    std::size_t to = trimmed_source.len_chars();
    while (from < to && is_white(trimmed_source.char_at(CharOffset{from}))) ++from;
    while (to > from && is_white(trimmed_source.char_at(CharOffset{to - 1}))) --to;
    const std::string kind = text_of(trimmed_source, {CharOffset{from}, CharOffset{to}});
    for (std::string_view js :
         {"", "module", "text/javascript", "text/ecmascript", "text/x-javascript",
          "application/javascript", "application/ecmascript", "application/x-javascript"}) {
      if (kind == js) return "javascript";
    }
    for (std::string_view json :
         {"importmap", "speculationrules", "application/json", "application/ld+json"}) {
      if (kind == json) return "json";
    }
    return std::nullopt;
  }
  return "javascript";
}

// A hash of the host id, language and host bounds, so the same inputs give the same id again. A
// byte is xored in and the hash then multiplied, and the offsets go in as eight bytes, lowest
// first, whatever the machine's byte order.
std::uint64_t layer_id(std::uint64_t host, std::string_view language, std::uint64_t host_start,
                       std::uint64_t host_end) {
  constexpr std::uint64_t kOffset = 0xcbf29ce484222325ULL;
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  std::uint64_t hash = host ^ kOffset;
  auto feed = [&](unsigned char byte) {
    hash ^= byte;
    hash *= kPrime;
  };
  for (const char c : language) feed(static_cast<unsigned char>(c));
  for (const std::uint64_t value : {host_start, host_end}) {
    for (int i = 0; i < 8; ++i) feed(static_cast<unsigned char>(value >> (8 * i)));
  }
  // Keeps 0 out of the results; php_regions puts its own spans on layer 0.
  return hash == 0 ? 1 : hash;
}

// Walks just the nodes that overlap requested, but records their full text within host_ranges,
// since the parser later needs all of it.
void html_injections(TSNode root, const Rope& text, std::span<const CharRange> host_ranges,
                     std::span<const CharRange> requested, std::vector<EmbeddedText>& found,
                     std::vector<CharRange>& contents) {
  std::string buffer;
  walk_named(root, text, requested, [&](TSNode node, TSNode parent) {
    const std::string_view type = ts_node_type(node);
    if (type == "raw_text" && !ts_node_is_null(parent)) {
      const std::string_view parent_type = ts_node_type(parent);
      std::optional<std::string_view> language;
      if (parent_type == "style_element") {
        language = "css";
      } else if (parent_type == "script_element") {
        language = script_language(parent, text);
      } else {
        return;
      }
      std::vector<CharRange> inside = intersect(node_chars(text, node), host_ranges);
      // Recorded even when the language is unknown, so that scan_attributes does not read a < in
      // such a script as the start of a tag.
      contents.insert(contents.end(), inside.begin(), inside.end());
      if (language && !inside.empty()) {
        // The bounds of the whole element, not of its text: several raw_text nodes of one element
        // share them and are merged later.
        const CharRange host = node_chars(text, parent);
        found.push_back(EmbeddedText{.ranges = std::move(inside),
                                     .language = *language,
                                     .host_start = host.start.value,
                                     .host_end = host.end.value,
                                     .wrapper = false});
      }
    } else if (type == "attribute") {
      const TSNode name = child_of_type(node, "attribute_name");
      if (ts_node_is_null(name)) return;
      const auto language = attribute_language(node_text(text, name, buffer));
      if (!language) return;
      const TSNode value = value_child(node);
      if (ts_node_is_null(value)) return;
      std::vector<CharRange> inside = intersect(value_chars(text, value), host_ranges);
      if (inside.empty()) return;
      const CharRange host = node_chars(text, node);
      found.push_back(EmbeddedText{.ranges = std::move(inside),
                                   .language = *language,
                                   .host_start = host.start.value,
                                   .host_end = host.end.value,
                                   .wrapper = *language == "css"});
    }
  });
}

// On an error spans and regions keep what was erased and added up to then, so they are not a full
// result.
std::expected<void, std::string> mixed_document(const TSTree* host_tree, const Rope& text,
                                                std::span<const CharRange> host_ranges,
                                                std::span<const CharRange> requested,
                                                std::uint64_t host_id, std::uint64_t depth,
                                                Deadline deadline, std::vector<CaptureSpan>& spans,
                                                std::vector<LanguageRegion>& regions) {
  std::vector<EmbeddedText> records;
  std::vector<CharRange> contents;
  // Comes before the scan, which needs contents to know what to skip.
  html_injections(ts_tree_root_node(host_tree), text, host_ranges, requested, records, contents);
  contents = normalise(std::move(contents));
  scan_attributes(text, host_ranges, contents, records);

  // The merge below compares a record with the last one kept, so records with equal bounds must be
  // neighbours. Being stable, the sort leaves records from the tree ahead of scanned ones on a
  // tie.
  std::ranges::stable_sort(records, [](const EmbeddedText& a, const EmbeddedText& b) {
    return a.host_start != b.host_start ? a.host_start < b.host_start : a.host_end < b.host_end;
  });
  std::vector<EmbeddedText> merged;
  for (EmbeddedText& record : records) {
    if (!merged.empty() && merged.back().language == record.language &&
        merged.back().host_start == record.host_start &&
        merged.back().host_end == record.host_end) {
      auto& ranges = merged.back().ranges;
      ranges.insert(ranges.end(), record.ranges.begin(), record.ranges.end());
      ranges = normalise(std::move(ranges));
    } else {
      merged.push_back(std::move(record));
    }
  }
  std::erase_if(merged, [](const EmbeddedText& record) { return record.ranges.empty(); });

  std::vector<CharRange> covered;
  for (const EmbeddedText& record : merged) {
    covered.insert(covered.end(), record.ranges.begin(), record.ranges.end());
  }
  covered = normalise(std::move(covered));
  // A host span that touches embedded text goes whole, not just the shared part; spans deeper than
  // the host stay.
  std::erase_if(spans, [&](const CaptureSpan& span) {
    return span.depth <= depth && overlaps_any(span.start, span.end, covered);
  });

  for (const EmbeddedText& record : merged) {
    if (deadline_reached(deadline)) {
      return std::unexpected(
          std::string("mixed-document preparation exceeded the 500 ms deadline"));
    }
    auto grammar = load(record.language);
    if (!grammar) return std::unexpected(grammar.error());
    const std::string_view language = (*grammar)->key;
    const std::uint64_t id = layer_id(host_id, language, record.host_start, record.host_end);
    // Regions are clipped to the requested part, while the parse below gets all of record.ranges:
    // text ahead of the request still shapes the tree.
    for (const CharRange piece : intersect_all(record.ranges, requested)) {
      regions.push_back(LanguageRegion{.depth = depth + 1,
                                       .language = language,
                                       .layer = id,
                                       .context = SyntaxContext::Code,
                                       .start = piece.start.value,
                                       .end = piece.end.value});
    }
    const Layer layer{.language = language, .id = id, .depth = depth + 1, .ranges = record.ranges};
    if (record.wrapper) {
      if (language != "css") {
        return std::unexpected(concat(language, " has no fragment wrapper"));
      }
      if (auto done = wrapped_css(**grammar, text, record, requested, layer, deadline, spans);
          !done) {
        return done;
      }
      continue;
    }
    auto tree = parse(**grammar, text, nullptr, record.ranges, deadline);
    if (!tree) return std::unexpected(tree.error());
    if (auto ran = run_query(**grammar, tree->tree, text, layer, requested, deadline, spans);
        !ran) {
      return ran;
    }
    context_spans(ts_tree_root_node(tree->tree), text, requested, layer, spans);
  }
  return {};
}

std::vector<CharRange> php_regions(TSNode root, const Rope& text,
                                   std::span<const CharRange> requested,
                                   std::vector<CaptureSpan>& spans) {
  std::vector<CharRange> html;
  std::vector<CharRange> closed_tags;
  std::vector<CharRange> plain_tags;
  const std::size_t length = text.len_chars();
  walk_named(root, text, requested, [&](TSNode node, TSNode) {
    const std::string_view type = ts_node_type(node);
    const CharRange chars = node_chars(text, node);
    if (type == "text") {
      if (!chars.empty()) html.push_back(chars);
    } else if (type == "php_tag") {
      const std::string tag = text_of(text, chars);
      bool opens = tag == "<?=";
      if (!opens && equals_ignoring_case(tag, "<?php")) {
        opens = chars.end.value >= length || is_white(text.char_at(chars.end));
      }
      // Anything else, such as a bare <? or <?php run together with a letter, counts as HTML up to
      // its closing tag.
      if (!opens) plain_tags.push_back(chars);
    } else if (type == "php_end_tag") {
      closed_tags.push_back(chars);
    } else if (type == "heredoc" || type == "heredoc_body" || type == "nowdoc" ||
               type == "nowdoc_body") {
      if (chars.empty()) return;
      spans.push_back(CaptureSpan{.start = chars.start.value,
                                  .end = chars.end.value,
                                  .kind = HighlightKind::String,
                                  .language = "php",
                                  .layer = 0,
                                  .depth = 1,
                                  .context = type.starts_with("nowdoc") ? SyntaxContext::RawString
                                                                        : SyntaxContext::String});
    }
  });
  for (const CharRange tag : plain_tags) {
    // Closing tags are in document order, so the first at or after the tag is the nearest. A plain
    // tag at 0 to 2 with a closing tag at 8 to 10 gives 0 to 10; with none it runs to the end of
    // the text.
    CharOffset end{length};
    for (const CharRange closing : closed_tags) {
      if (closing.start >= tag.end) {
        end = closing.end;
        break;
      }
    }
    html.push_back({tag.start, end});
  }
  // May overlap and be out of order, since plain tags are added last; php_document normalises it.
  return html;
}

std::expected<void, std::string> php_document(const TSTree* tree, const Rope& text,
                                              std::span<const CharRange> requested,
                                              Deadline deadline, std::vector<CaptureSpan>& spans,
                                              std::vector<LanguageRegion>& regions) {
  std::vector<CharRange> html = php_regions(ts_tree_root_node(tree), text, requested, spans);
  // After php_regions, so that its heredoc spans go too where they lie in a stretch taken as HTML.
  std::erase_if(spans,
                [&](const CaptureSpan& span) { return overlaps_any(span.start, span.end, html); });
  html = normalise(std::move(html));
  // No HTML in the requested part: ends before the HTML grammar is loaded.
  if (html.empty()) return {};
  for (const CharRange piece : intersect_all(html, requested)) {
    regions.push_back(LanguageRegion{.depth = 1,
                                     .language = "html",
                                     .layer = 1,
                                     .context = SyntaxContext::Markup,
                                     .start = piece.start.value,
                                     .end = piece.end.value});
  }
  auto grammar = load("html");
  if (!grammar) return std::unexpected(grammar.error());
  auto html_tree = parse(**grammar, text, nullptr, html, deadline);
  if (!html_tree) return std::unexpected(html_tree.error());
  const Layer layer{.language = (*grammar)->key, .id = 1, .depth = 1, .ranges = html};
  if (auto ran = run_query(**grammar, html_tree->tree, text, layer, requested, deadline, spans);
      !ran) {
    return ran;
  }
  // The HTML is the host here, with id 1 and depth 1, so embedded CSS and scripts land at depth 2
  // and the HTML spans just added are erased beneath them.
  return mixed_document(html_tree->tree, text, html, requested, 1, 1, deadline, spans, regions);
}

}  // namespace vessmer_text::grammar

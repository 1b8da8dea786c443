// The small Markdown dialect of the program's own texts (manual, reference pages, help
// texts, licences) turned into blocks. Parsing never fails and keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace markdown {

namespace span {
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Strong {
  std::string text;
  friend bool operator==(const Strong&, const Strong&) = default;
};
struct Emphasis {
  std::string text;
  friend bool operator==(const Emphasis&, const Emphasis&) = default;
};
struct Code {
  std::string text;
  friend bool operator==(const Code&, const Code&) = default;
};
struct Link {
  std::string text;
  std::string url;
  friend bool operator==(const Link&, const Link&) = default;
};
}  // namespace span
// One inline run; runs never nest and never hold their delimiters.
using MarkdownSpan = std::variant<span::Text, span::Strong, span::Emphasis, span::Code, span::Link>;

struct MarkdownListItem {
  std::vector<MarkdownSpan> spans;
  std::size_t depth = 0;
  bool ordered = false;
  friend bool operator==(const MarkdownListItem&, const MarkdownListItem&) = default;
};

namespace block {
struct Heading {
  std::uint8_t level;
  std::size_t line;  // 1-based line of the heading in the text
  std::vector<MarkdownSpan> spans;
  friend bool operator==(const Heading&, const Heading&) = default;
};
struct Paragraph {
  std::vector<MarkdownSpan> spans;
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};
struct List {
  std::vector<MarkdownListItem> items;
  friend bool operator==(const List&, const List&) = default;
};
struct CodeBlock {
  std::vector<std::string> lines;
  friend bool operator==(const CodeBlock&, const CodeBlock&) = default;
};
// Cells are trimmed and keep their inline markup; rows may be shorter or longer than the header.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  friend bool operator==(const Table&, const Table&) = default;
};
struct Quote {
  std::vector<std::vector<MarkdownSpan>> lines;
  friend bool operator==(const Quote&, const Quote&) = default;
};
struct Rule {
  friend bool operator==(const Rule&, const Rule&) = default;
};
}  // namespace block
using MarkdownBlock = std::variant<block::Heading, block::Paragraph, block::List, block::CodeBlock,
                                   block::Table, block::Quote, block::Rule>;

std::vector<MarkdownBlock> parse(std::string_view text);
std::vector<MarkdownSpan> parse_inline(std::string_view text);
// The runs' texts in order; a link gives its text, never its url.
std::string plain_text(std::string_view text);

// The line tests the block parser uses.
struct HeadingLine {
  std::uint8_t level;
  std::string_view text;  // trimmed
};
std::optional<HeadingLine> heading_level(std::string_view line);
bool is_rule(std::string_view line);
bool is_table_separator(std::string_view line);
std::vector<std::string> split_row(std::string_view line);

enum class MarkerKind : std::uint8_t { None, Unordered, Ordered };
struct ListMarker {
  std::size_t indent = 0;  // a tab counts 4, other white space 1
  MarkerKind kind = MarkerKind::None;
  std::string_view text;  // after the marker and its space, not trimmed further
};
ListMarker list_marker(std::string_view line);

}  // namespace markdown

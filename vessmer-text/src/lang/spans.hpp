// What the colouring engines hand to the views: painted runs and the spans they are made from.
// Shared by the retro engines and the tree-sitter highlighter, so it depends on nothing else.
#pragma once

#include <cstdint>
#include <string_view>

namespace vessmer_text {

// The class of one painted span. 0 to 6 take their colours from the theme's [syntax] table;
// 7 to 13 come from tree-sitter captures. `None` exists only inside the engines and is
// never stored in a painted span.
enum class HighlightKind : std::uint8_t {
  Comment = 0,
  String = 1,
  Number = 2,
  Mnemonic = 3,
  IllegalMnemonic = 4,
  Directive = 5,
  Label = 6,
  Keyword = 7,
  Function = 8,
  Type = 9,
  Variable = 10,
  Constant = 11,
  Property = 12,
  Escape = 13,
  None = 255,
};

// The lexical context of a piece of text; `Unknown` is only ever an answer of a position
// lookup, never stored.
enum class SyntaxContext : std::uint8_t {
  Code = 0,
  String = 1,
  RawString = 2,
  Comment = 3,
  Markup = 4,
  Unknown = 5,
};

// One painted run: char offsets from the start of the document (or of the line, where a
// line scanner produces it), end exclusive.
struct HighlightSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  HighlightKind kind = HighlightKind::None;

  friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};

// One coloured or context-bearing piece of a tree-sitter layer.
struct CaptureSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  HighlightKind kind = HighlightKind::None;
  std::string_view language;  // grammar key of the layer (static text)
  std::uint64_t layer = 0;
  std::uint64_t depth = 0;
  SyntaxContext context = SyntaxContext::Code;

  friend bool operator==(const CaptureSpan&, const CaptureSpan&) = default;
};

// Which language layer covers which text.
struct LanguageRegion {
  std::uint64_t depth = 0;
  std::string_view language;
  std::uint64_t layer = 0;
  SyntaxContext context = SyntaxContext::Code;
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const LanguageRegion&, const LanguageRegion&) = default;
};

}  // namespace vessmer_text

// The indentation of a line opened below the caret: the current line's own leading
// whitespace, one level deeper when the line opens a block. Never dedents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/spans.hpp"
#include "vessmer-text/src/positions.hpp"

namespace vessmer_text {

class TextDocument;

namespace indent {

struct NewLineIndent {
  std::string indent;
  // Whitespace for a line that takes a closing "}" right after the caret.
  std::optional<std::string> closer;
  friend bool operator==(const NewLineIndent&, const NewLineIndent&) = default;
};

NewLineIndent new_line_indent(const TextDocument& document, CharOffset caret,
                              std::size_t indent_width);

// The parts of the decision that come from outside the line, so they can be given directly.
struct Rules {
  std::span<const std::string_view> opens_block_at_end;
  std::span<const std::string_view> opens_block_at_start;
  bool colon_opens_block = false;
};

class SyntaxProbe {
 public:
  virtual ~SyntaxProbe() = default;
  // Code, String, RawString, Comment or Markup; no answer reads as Code.
  virtual SyntaxContext context_at(std::uint64_t offset) const = 0;
  virtual std::optional<HighlightSpan> span_at(std::uint64_t offset) const = 0;
};

// `line` is the caret's line without its break, starting at document offset `line_start`.
NewLineIndent indent_for_line(std::u32string_view line, std::uint64_t line_start,
                              std::uint64_t caret, const Rules& rules, const SyntaxProbe& probe,
                              std::size_t indent_width);

}  // namespace indent
}  // namespace vessmer_text

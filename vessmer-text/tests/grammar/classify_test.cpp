/*
 * Pins the kind that capture_kind gives for a language key and a capture name, using one table of
 * rows checked in a single loop. Many captures appear under more than one key, because the answer
 * can depend on the language. Pairs that map to nothing are listed too, with None as their
 * expected kind.
 */
#include <gtest/gtest.h>

#include "vessmer-text/src/context/grammar/classify.hpp"
#include "vessmer-text/tests/grammar/fixture.hpp"

namespace vessmer_text::grammar_test {
namespace classify_test {

using highlight::capture_kind;

TEST(CaptureKind, OverridesThenGeneralTable) {
  struct Case {
    std::string_view key;
    std::string_view capture;
    HighlightKind kind;
  };
  // Rows with the same capture show where languages part: property is Variable for zsh, bash and
  // fish but Property for rust, and variable.field is Property for c but None for python. A dotted
  // name need not fall back to the part before its dot, as keyword.foo under c gives None. An
  // empty capture also gives None.
  const Case cases[] = {
      {"rust", "keyword.return", HighlightKind::Keyword},
      {"python", "keyword.return", HighlightKind::Keyword},
      {"zsh", "keyword.return", HighlightKind::Keyword},
      {"c", "keyword.foo", HighlightKind::None},
      {"zsh", "property", HighlightKind::Variable},
      {"bash", "property", HighlightKind::Variable},
      {"fish", "property", HighlightKind::Variable},
      {"rust", "property", HighlightKind::Property},
      {"c", "variable.field", HighlightKind::Property},
      {"python", "variable.field", HighlightKind::None},
      {"perl", "string.regex", HighlightKind::String},
      {"javascript", "string.regex", HighlightKind::None},
      {"javascript", "string.regexp", HighlightKind::String},
      {"css", "punctuation.special", HighlightKind::Directive},
      {"css", "punctuation.bracket", HighlightKind::None},
      {"markdown", "comment", HighlightKind::None},
      {"C", "comment", HighlightKind::None},
      {"json", "string.special.key", HighlightKind::Property},
      {"rust", "string.special.key", HighlightKind::None},
      {"yaml", "constant.macro", HighlightKind::Constant},
      {"rust", "type.enum.variant", HighlightKind::Constant},
      {"html", "variable.other.member", HighlightKind::Property},
      {"perl", "variable.hash", HighlightKind::Variable},
      {"perl", "keyword.phaser", HighlightKind::Keyword},
      {"php", "tag", HighlightKind::Directive},
      {"php", "tag.attribute", HighlightKind::Property},
      {"rust", "string.escape", HighlightKind::Escape},
      {"json", "escape", HighlightKind::Escape},
      {"python", "float", HighlightKind::Number},
      {"python", "character", HighlightKind::String},
      {"c", "constant.builtin", HighlightKind::Constant},
      {"yaml", "boolean", HighlightKind::Constant},
      {"c", "function.special", HighlightKind::Function},
      {"perl", "method.call", HighlightKind::Function},
      {"rust", "namespace", HighlightKind::Type},
      {"python", "label", HighlightKind::Label},
      {"perl", "include", HighlightKind::Directive},
      {"c", "operator", HighlightKind::None},
      {"c", "", HighlightKind::None},
  };
  for (const Case& c : cases) {
    // Both sides go through kind_name, so a mismatch prints its result instead of a bare
    // enumerator. The key and capture in the message tell which row failed, and the loop still
    // checks the rows after it.
    EXPECT_EQ(kind_name(capture_kind(c.key, c.capture)), kind_name(c.kind))
        << c.key << " / " << c.capture;
  }
}

}  // namespace classify_test
}  // namespace vessmer_text::grammar_test

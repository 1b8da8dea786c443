/*
 * Checks which indentation, and which optional closing line, a new line gets when Enter is pressed
 * at a caret. The first test feeds single lines to indent_for_line together with language rules
 * and a fake syntax probe, so no real highlighter is involved. The second goes through
 * new_line_indent on a whole document, where offsets count from the document's start.
 */
#include "vessmer-text/src/indent.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::indent {
namespace indent_test {

// Contexts given as marked spans of the line: [from, to) with a context.
struct Marked {
  std::uint64_t from, to;
  SyntaxContext context;
};

// Answers from a fixed list of marks. The first mark that holds the offset wins in both methods,
// so context and span agree; an unmarked offset is Unknown and has no span.
class FakeProbe final : public SyntaxProbe {
 public:
  explicit FakeProbe(std::vector<Marked> marks) : marks_(std::move(marks)) {}
  SyntaxContext context_at(std::uint64_t offset) const override {
    for (const auto& m : marks_) {
      if (offset >= m.from && offset < m.to) return m.context;
    }
    return SyntaxContext::Unknown;
  }
  std::optional<HighlightSpan> span_at(std::uint64_t offset) const override {
    for (const auto& m : marks_) {
      if (offset >= m.from && offset < m.to) {
        // The span is the whole mark, whichever offset inside it was asked for, which lets a
        // caller jump to the start of a comment in one step.
        return HighlightSpan{
            m.from, m.to,
            m.context == SyntaxContext::Comment ? HighlightKind::Comment : HighlightKind::String};
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<Marked> marks_;
};

constexpr std::array<std::string_view, 4> kShellEnd{"then", "do", "in", "else"};
constexpr std::array<std::string_view, 8> kFishStart{"if",       "else",   "for",  "while",
                                                     "function", "switch", "case", "begin"};
constexpr std::array<std::string_view, 6> kYamlEnd{"|", "|-", "|+", ">", ">-", ">+"};

// The members are, in order, words that open a block at the end of a line, words that open one at
// its start, and whether a trailing colon does so.
const Rules kNone{};
const Rules kShell{kShellEnd, {}, false};
const Rules kFish{{}, kFishStart, false};
const Rules kYaml{kYamlEnd, {}, true};
const Rules kPython{{}, {}, true};

constexpr auto C = SyntaxContext::Comment;
constexpr auto Str = SyntaxContext::String;

TEST(NewLineIndent, Decisions) {
  struct Case {
    const char* name;
    const char* line;  // '|' marks the caret, removed before the call
    Rules rules;
    std::vector<Marked> marks;  // offsets within the line, the caret mark removed
    std::string indent;
    std::optional<std::string> closer;
  };
  // The cases fix some less obvious rules. A tab-indented line grows by a tab, not by spaces. With
  // the caret inside leading whitespace, just the part before it counts. Block words match whole,
  // so `functionfunction` opens nothing.
  const std::vector<Case> cases = {
      {"brace adds spaces", "    if (x) {|", kNone, {}, "        ", std::nullopt},
      {"brace after tabs adds a tab", "\tif (x) {|", kNone, {}, "\t\t", std::nullopt},
      {"between braces gives a closer", "  f() {|}", kNone, {}, "      ", "  "},
      {"plain line keeps its indent", "  x = 1;|", kNone, {}, "  ", std::nullopt},
      {"trailing comment is skipped",
       "  f() { // open|",
       kNone,
       {{8, 15, C}},
       "      ",
       std::nullopt},
      {"brace inside a comment is not one", "  x; // {|", kNone, {{5, 9, C}}, "  ", std::nullopt},
      {"brace inside a string is not one",
       "  s = \"{\"|",
       kNone,
       {{6, 9, Str}},
       "  ",
       std::nullopt},
      {"caret at line start", "|    f() {", kNone, {}, "", std::nullopt},
      {"caret inside leading whitespace", "  |  f() {", kNone, {}, "  ", std::nullopt},
      {"python colon", "def f():|", kPython, {}, "    ", std::nullopt},
      {"python comment ending in a colon", "# note:|", kPython, {{0, 7, C}}, "", std::nullopt},
      {"colon without the rule", "label:|", kNone, {}, "", std::nullopt},
      {"bash do", "for x in a; do|", kShell, {}, "    ", std::nullopt},
      {"bash done", "done|", kShell, {}, "", std::nullopt},
      {"bash then after a semicolon", "if x;then|", kShell, {}, "    ", std::nullopt},
      {"bash word in a comment", "x # do|", kShell, {{2, 6, C}}, "", std::nullopt},
      {"bash word inside a string", "echo \"do\"|", kShell, {{5, 9, Str}}, "", std::nullopt},
      {"fish if whatever it ends with", "if test -f x|", kFish, {}, "    ", std::nullopt},
      {"fish end does not dedent", "    end|", kFish, {}, "    ", std::nullopt},
      {"fish word longer than 12", "functionfunction|", kFish, {}, "", std::nullopt},
      {"fish start word before a comment only",
       "else # x|",
       kFish,
       {{5, 8, C}},
       "    ",
       std::nullopt},
      {"yaml block scalar", "text: |", kYaml, {}, "    ", std::nullopt},
      {"yaml bar minus", "text: |-|", kYaml, {}, "    ", std::nullopt},
      {"yaml colon", "key:|", kYaml, {}, "    ", std::nullopt},
      {"first character inside a multi-line string",
       "  still a string {|",
       kNone,
       {{0, 19, Str}},
       "  ",
       std::nullopt},
      {"only a comment before the caret", "  /* x */|", kNone, {{2, 9, C}}, "  ", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string text = c.line;
    // The first bar marks the caret: `  f() {|}` gives caret 7 and the text `  f() {}`. The lines
    // are ASCII, so this byte position is also the character position after decoding. A line
    // without a bar would make erase throw.
    std::uint64_t caret = text.find('|');
    // The yaml block-scalar case ends in a real bar: take the last bar as the caret there.
    if (std::string_view(c.name).starts_with("yaml block"))
      caret = text.size();
    else
      text.erase(caret, 1);
    const std::u32string line = scan_detail::decode_line(text);
    // Offsets of the fake context are moved to a line that starts at 100.
    std::vector<Marked> marks;
    // Starting the line at 100 exposes any mix-up of line and document offsets. The comment at 8
    // to 15 becomes 108 to 115, and its caret 115, just past the comment's end.
    for (auto m : c.marks) marks.push_back({m.from + 100, m.to + 100, m.context});
    const auto r = indent_for_line(line, 100, 100 + caret, c.rules, FakeProbe(marks), 4);
    EXPECT_EQ(r.indent, c.indent) << c.name;
    EXPECT_EQ(r.closer, c.closer) << c.name;
  }
}

TEST(NewLineIndent, OnADocument) {
  const auto doc = *TextDocument::create("int f() {\n    if (x) {}\n");
  // Offset 9 is the end of the first line, right after its brace, so one level of 4 is added.
  EXPECT_EQ(new_line_indent(doc, CharOffset{9}, 4), (NewLineIndent{"    ", std::nullopt}));
  // The second line starts at 10, which puts 22 between its braces. The indent is the existing 4
  // plus a width of 2, and the closer returns to 4.
  EXPECT_EQ(new_line_indent(doc, CharOffset{22}, 2), (NewLineIndent{"      ", "    "}));
  EXPECT_EQ(new_line_indent(doc, CharOffset{0}, 4), (NewLineIndent{}));
  // The text has 24 characters; an offset beyond it yields the empty result.
  EXPECT_EQ(new_line_indent(doc, CharOffset{500}, 4), (NewLineIndent{}));
}

}  // namespace indent_test
}  // namespace vessmer_text::indent

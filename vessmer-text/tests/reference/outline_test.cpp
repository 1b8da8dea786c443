/*
 * Checks the outline builders for assembly, BASIC and Markdown, then the dispatch that picks one
 * by language. An expected item holds a text, a line number counted from 1 and a nesting depth
 * counted from 0. The builders for assembly and BASIC return plain lists, while the Markdown
 * builder and the dispatch return a variant, which items_of unpacks after checking its kind.
 */
#include "vessmer-text/src/outline/outline.hpp"

#include <gtest/gtest.h>

#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace vessmer_text::outline {
namespace outline_test {

using Items = std::vector<OutlineItem>;

// Dereferences the result of create without a check, so a case must use text that create accepts.
TextDocument doc(std::string_view text) {
  return *TextDocument::create(text);
}

std::vector<OutlineItem> items_of(const DocumentOutline& o, OutlineKind kind) {
  const auto* items = std::get_if<DocumentOutline::Items>(&o.value);
  // ASSERT macros return without a value and cannot be used in a function that returns one. The
  // failure is recorded here, and the null test below then avoids the dereference.
  EXPECT_NE(items, nullptr);
  if (items == nullptr) return {};
  EXPECT_EQ(items->kind, kind);
  return items->items;
}

TEST(Outline, Asm65xx) {
  struct Case {
    const char* name;
    BoundScanner scanner;
    const char* text;
    Items items;
  };
  // A KickAssembler label with ! has depth 1 after a plain label but 0 before the first one. A
  // macro directive without a name gives no item, and a name stops before its parameters. In ACME,
  // constants, anonymous labels and the indented main are left out.
  const Case cases[] = {
      {"kick labels and locals",
       asm65xx::scan_kickassembler,
       "!early:\nstart:\n  lda #1\n!loop:\n  bne !loop-\n",
       {{"!early", 1, 0}, {"start", 2, 0}, {"!loop", 4, 1}}},
      {"kick dot word is no label", asm65xx::scan_kickassembler, ".loop:\n", {}},
      {"kick macros",
       asm65xx::scan_kickassembler,
       ".macro ClearScreen(color) {\n.macro\n.MACRO Fill\n.function f(x)\n",
       {{".macro ClearScreen", 1, 0}, {".MACRO Fill", 3, 0}, {".function f", 4, 0}}},
      {"labels inside a block comment",
       asm65xx::scan_kickassembler,
       "/* a\nlabel: */ x\nafter:\n",
       {{"after", 3, 0}}},
      {"acme constants and anonymous labels",
       asm65xx::scan_acme,
       "BORDER = $d020\n-\n++\nmain\n  main\n!macro m a {\n",
       {{"main", 4, 0}, {"!macro m", 6, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asm65xx_outline(doc(c.text), c.scanner), c.items) << c.name;
  }
}

TEST(Outline, Asm68000) {
  struct Case {
    const char* text;
    Items items;
  };
  // Local labels nest in the same way: .early comes before main and stays at depth 0, while .loop
  // and wait$ get 1. Numeric locals and constants are skipped. Between rem and erem nothing is
  // listed, and an erem inside a * comment does not end the block.
  const Case cases[] = {
      {"main: move.l d0,d1\n", {{"main", 1, 0}}},
      {"main move.l d0,d1\n", {{"main", 1, 0}}},
      {"  move.l d0,d1\n", {}},
      {".early\nmain\n.loop dbra d0,.loop\nwait$:\n",
       {{".early", 1, 0}, {"main", 2, 0}, {".loop", 3, 1}, {"wait$", 4, 1}}},
      {"1$:\nCOLOR00 equ $180\nSIZE = 4\nX set.b 1\nR equr d0\n", {}},
      {"FillScreen macro\n  macro Fill\n  macro\n",
       {{"macro FillScreen", 1, 0}, {"macro Fill", 2, 0}}},
      {"a:\n  rem\nhidden:\n* erem\nstill\n  erem\nshown: ; c\n", {{"a", 1, 0}, {"shown", 7, 0}}},
      {"* comment: x\nmain ; rem\n", {{"main", 2, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(asm68000_outline(doc(c.text)), c.items) << c.text;
}

TEST(Outline, Basic) {
  const auto items = basic_outline(
      doc("100 REM *** init ***\n10 rem x\nREM header\n20 PRINT:REM x\n30 REM\n40 REMARK\n"
          "  50   REM  spaced  \n"));
  const Items expected = {{"100 *** init ***", 1, 0},
                          {"10 x", 2, 0},
                          {"header", 3, 0},
                          {"40 ARK", 6, 0},
                          {"50 spaced", 7, 0}};
  EXPECT_EQ(items, expected);
}

TEST(Outline, Markdown) {
  struct Case {
    const char* text;
    Items items;
  };
  // Depth is the number of # signs less one, up to six signs, and a blank must follow them.
  // Headings inside a code fence are hidden, to the end of the text if the fence stays open. A
  // tilde fence is closed by backticks here.
  const Case cases[] = {
      {"# Title\n## Setup\n###### Six\n", {{"Title", 1, 0}, {"Setup", 2, 1}, {"Six", 3, 5}}},
      {"####### x\n#x\n# \n#\n", {}},
      {"   # Title\n#  spaced  \n", {{"Title", 1, 0}, {"spaced", 2, 0}}},
      {"```\n# Comment\n```\n# After\n", {{"After", 4, 0}}},
      {"~~~\n# Comment\n```\n# After\n", {{"After", 4, 0}}},
      {"# A\n```\n# Hidden\n# Hidden too\n", {{"A", 1, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(items_of(markdown_outline(doc(c.text)), OutlineKind::Markdown), c.items) << c.text;
  }
}

TEST(Outline, Dispatch) {
  const TextDocument asm_doc = doc("start:\n");
  EXPECT_EQ(items_of(outline_for(*lang::by_id("6502-assembly"), asm_doc), OutlineKind::Assembly),
            (Items{{"start", 1, 0}}));
  EXPECT_EQ(items_of(outline_for(*lang::by_id("68000-assembly"), asm_doc), OutlineKind::Assembly),
            (Items{{"start", 1, 0}}));
  const TextDocument basic_doc = doc("10 REM x\n");
  EXPECT_EQ(items_of(outline_for(*lang::by_id("basic-65"), basic_doc), OutlineKind::Basic),
            (Items{{"10 x", 1, 0}}));
  // A language without an outline gives Unavailable with its display name instead of an empty
  // list.
  EXPECT_EQ(outline_for(*lang::by_id("json"), doc("{}")).value,
            (DocumentOutline{DocumentOutline::Unavailable{"JSON"}}.value));
  EXPECT_EQ(items_of(outline_for(*lang::by_id("c"), doc("int main(void) { return 0; }\n")),
                     OutlineKind::C)
                .size(),
            1u);
}

}  // namespace outline_test
}  // namespace vessmer_text::outline

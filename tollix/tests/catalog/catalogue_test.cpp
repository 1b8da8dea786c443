// The built-in documents a target's machine and toolchain bring, in the order the Docs tree
// addresses them, and the licence page's search that sees only headings and "Used by:" lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tollix/src/catalog/docs_search.hpp"
#include "tollix/src/docs/docs.hpp"
#include "vessmer-editor/src/render/legal.hpp"
#include "zqm-core/src/ui/markdown.hpp"
#include "zqm-core/src/unicode.hpp"

namespace catalogue_test {

using Titles = std::vector<std::string>;

// Joins group and title into one string per page and keeps the order, so a page in the wrong group
// or the wrong place shows up as a plain difference between two lists.
std::vector<std::string> titles_of(const std::vector<docs::DocEntry>& documents) {
  std::vector<std::string> out;
  for (const auto& document : documents) out.push_back(document.group + " / " + document.title);
  return out;
}

// These three close every expected list, whatever the target.
const Titles kTollix{"Tollix / User's Manual", "Tollix / Writing Your Own Theme",
                     "Tollix / Third-Party Licences"};

// The order matters here as much as the names, because the lists are compared entry by entry.
const Titles kAmiga{"Amiga / Amiga Exec Library", "Amiga / Amiga Intuition Library",
                    "Assembly / 68000 Instruction Set", "Amiga / Amiga Custom Chip Registers",
                    "Amiga / Amiga CIA Registers"};
const Titles kC64{"C64 / C64 Quick Reference", "C64 / Screen & Colour Memory",
                  "Assembly / 6502/6510 Instruction Set", "BASIC / Commodore BASIC V2 Keywords",
                  "C64 / Hardware Registers"};

// The machine's pages, the toolchain's, then the workbench's own three.
Titles with_tollix(Titles machine, Titles toolchain = {}) {
  // The first list is taken by value and extended in place. Leaving out the second one describes a
  // toolchain without pages, such as cc65 below.
  machine.insert(machine.end(), toolchain.begin(), toolchain.end());
  machine.insert(machine.end(), kTollix.begin(), kTollix.end());
  return machine;
}

// The two ids contribute independently, apart from the C library pages, which need the right
// machine as well as the right toolchain. For c64 with petcat that makes five machine pages, two
// toolchain pages and the three common ones, ten in all. An unknown id adds nothing and is not an
// error, so two empty ids still give the common three.
TEST(BuiltinDocuments, TheTargetsMachineAndToolchainChooseThemInOrder) {
  const struct {
    const char* machine;
    const char* toolchain;
    Titles expected;
  } cases[] = {
      {"mega65", "acme",
       with_tollix({"Assembly / 45GS02 Instruction Set", "Assembly / 6502/6510 Instruction Set",
                    "BASIC / MEGA65 BASIC 65 Keywords", "BASIC / Commodore BASIC V2 Keywords",
                    "MEGA65 / Hardware Registers"},
                   {"ACME / ACME Reference", "ACME / ACME Command Line"})},
      {"amiga", "vbcc",
       with_tollix(kAmiga, {"vbcc / vbcc Reference", "vbcc / vbcc Command Line",
                            "C Library / stdio.h \u2014 Input and Output",
                            "C Library / stdlib.h \u2014 Utilities and Memory",
                            "C Library / string.h \u2014 Bytes and Strings"})},
      {"amiga", "vasm", with_tollix(kAmiga, {"vasm / vasm Reference", "vasm / vasm Command Line"})},
      {"c64", "kickassembler",
       with_tollix(kC64, {"Kick Assembler / Kick Assembler Reference",
                          "Kick Assembler / Kick Assembler Command Line"})},
      {"c64", "petcat",
       with_tollix(kC64, {"petcat / petcat Reference", "petcat / petcat Command Line"})},
      // Ids are compared exactly: a machine in the wrong case has no pages of its own, and the
      // C library pages need the Amiga itself.
      {"Amiga", "vbcc", with_tollix({}, {"vbcc / vbcc Reference", "vbcc / vbcc Command Line"})},
      {"C64", "acme", with_tollix({}, {"ACME / ACME Reference", "ACME / ACME Command Line"})},
      {"c64", "cc65", with_tollix(kC64)},
      {"amiga", "VBCC", with_tollix(kAmiga)},
      {"", "", kTollix},
  };
  for (const auto& c : cases)
    EXPECT_EQ(titles_of(docs::builtin_documents(c.machine, c.toolchain)), c.expected)
        << c.machine << " with " << c.toolchain;
}

TEST(BuiltinDocuments, EveryPageIsMarkdownWithSectionsToFind) {
  // The first element spells out std::pair so that the list has a type; the braced ones after it
  // are converted to that type.
  for (const auto& [machine, toolchain] : {std::pair{"c64", "kickassembler"},
                                           {"c64", "petcat"},
                                           {"mega65", "acme"},
                                           {"amiga", "vasm"},
                                           {"amiga", "vbcc"}})
    for (const auto& document : docs::builtin_documents(machine, toolchain)) {
      // The title has to be the very first thing in the body. A blank line or a byte order mark
      // before it would fail here.
      EXPECT_TRUE(document.body.starts_with("# "))
          << document.title << " opens without a title line";
      // Sections are what a search hit points at, so a page without them could only be found as a
      // whole.
      EXPECT_FALSE(document.sections.empty()) << document.title << " has no sections to find";
    }
  // Compares two separately built lists by value, so content that varied from one call to the next
  // would be caught.
  EXPECT_EQ(docs::builtin_documents("amiga", "vbcc"), docs::builtin_documents("amiga", "vbcc"))
      << "building twice gives equal lists";
}

// Runs do not nest: a page that wraps code in bold shows the backquotes as they are. Every page
// of every template's target, the generated keyword pages and the shipped ones alike.
TEST(BuiltinDocuments, NoFormattedRunHoldsAnotherRunsDelimiters) {
  // Gathers the formatted runs of a whole page into one flat list. Kinds of block not named here,
  // such as fenced code, add nothing, so backquotes and asterisks inside them are not judged.
  const auto runs_of = [](const std::vector<markdown::MarkdownBlock>& blocks) {
    std::vector<markdown::MarkdownSpan> runs;
    const auto add = [&](const std::vector<markdown::MarkdownSpan>& more) {
      runs.insert(runs.end(), more.begin(), more.end());
    };
    for (const auto& block : blocks) {
      if (const auto* heading = std::get_if<markdown::block::Heading>(&block)) add(heading->spans);
      if (const auto* paragraph = std::get_if<markdown::block::Paragraph>(&block))
        add(paragraph->spans);
      if (const auto* list = std::get_if<markdown::block::List>(&block))
        for (const auto& item : list->items) add(item.spans);
      if (const auto* quote = std::get_if<markdown::block::Quote>(&block))
        for (const auto& line : quote->lines) add(line);
      if (const auto* table = std::get_if<markdown::block::Table>(&block)) {
        // Table cells are plain strings here, unlike the other blocks, which already carry their
        // spans. They have to go through the inline parser before their runs can be checked.
        for (const auto& cell : table->header) add(markdown::parse_inline(cell));
        for (const auto& row : table->rows)
          for (const auto& cell : row) add(markdown::parse_inline(cell));
      }
    }
    return runs;
  };
  for (const auto& [machine, toolchain] : {std::pair{"c64", "kickassembler"},
                                           {"c64", "acme"},
                                           {"c64", "petcat"},
                                           {"mega65", "acme"},
                                           {"mega65", "petcat"},
                                           {"amiga", "vasm"},
                                           {"amiga", "vbcc"}})
    for (const auto& document : docs::builtin_documents(machine, toolchain))
      for (const auto& run : runs_of(markdown::parse(document.body))) {
        // Plain text and code may hold these characters legitimately, so only the other kinds of
        // run are checked. Bold around a code word is the typical failure: it gives one bold run
        // whose text still has the backquotes in it.
        if (std::holds_alternative<markdown::span::Text>(run) ||
            std::holds_alternative<markdown::span::Code>(run))
          continue;
        // The generic lambda is compiled for every kind of span, so each of them must have a text
        // member, including the two skipped above.
        const std::string text = std::visit([](const auto& r) { return r.text; }, run);
        // A pair of asterisks or a single backquote is enough to fail. One asterisk alone passes.
        EXPECT_FALSE(text.contains('`') || text.contains("**"))
            << document.title << ": \u201C" << text << "\u201D";
      }
}

TEST(BuiltinDocuments, ACLibraryFunctionInCapitalsFindsItsOwnSectionFirst) {
  const docs::Catalogue catalogue = docs::share(docs::builtin_documents("amiga", "vbcc"));
  // The names come in capitals, mixed and lower case, so finding them depends on a search that
  // ignores case.
  for (const char* name : {"STRTOK", "Memmove", "FOPEN", "qsort"}) {
    const auto hits = docs::find_hits(catalogue, name);
    // No result and an empty result are both failures. The check has to stop the case, since
    // front() is called on the list next.
    ASSERT_TRUE(hits && !hits->empty()) << name;
    const auto row = docs::hit_label(catalogue, hits->front(), 0);
    ASSERT_TRUE(row) << name;
    // The group at the end of the label shows that the first hit comes from the C library pages
    // and not from the vbcc ones, which are in the same catalogue.
    EXPECT_TRUE(row->label.ends_with(" \u00b7 C Library")) << row->label;
    EXPECT_EQ(hits->front().kind, docs::DocHit::Kind::Section) << name;
    // Takes the part of the label before the dash, which is the function's name, and compares it
    // without regard to case. A label without a dash would be compared whole and fail.
    EXPECT_EQ(zqm::unicode::lower_case(row->label.substr(0, row->label.find(" \u2014 "))),
              zqm::unicode::lower_case(name));
  }
}

// A small licence page with Windows line ends, a fenced notice and a second component checks both
// halves of the rule: what becomes searchable and what stays out. The searchable text is
// lower-cased and free of carriage returns, while the body keeps every byte.
TEST(LicencePage, OnlyHeadingsAndUsedByLinesAreSearched) {
  const std::string body =
      "# Third-Party Licences\r\n\r\nThis program is built with 1 library.\r\n\r\n"
      "## zlib 1.2.13\r\n\r\nUsed by: Tollix (linked), from the Debian package zlib1g.\r\n\r\n"
      "The notice, from /usr/share/doc/zlib1g/copyright:\r\n\r\n```\r\n"
      "# Copyright holders\r\nPermission is granted to anyone to use this software\r\n"
      "  used by: an indented line is prose\r\n```\r\n"
      "## Expat\r\n\r\nPermission is hereby granted\r\n"
      "USED BY: \u03a3\u039f\u03a6\u0399\u0391\u03a3\r\n";
  const docs::DocEntry entry = docs::licence_entry(body);
  EXPECT_EQ(entry.body, body) << "the page itself is shown as written";
  // The page has three headings outside the fence, but only the two with "##" open a section. The
  // title line counts for the document as a whole.
  ASSERT_EQ(entry.sections.size(), 2u);
  EXPECT_EQ(entry.sections[0].text,
            "## zlib 1.2.13\nused by: tollix (linked), from the debian package zlib1g.\n"
            "# copyright holders");
  EXPECT_EQ(entry.sections[1].text, "## expat\nused by: \u03c3\u03bf\u03c6\u03b9\u03b1\u03c2")
      << "lower-cased as a whole text is, a word's last sigma final";
  // Group, title and then the sections, one after another with line breaks between them and all in
  // lower case.
  EXPECT_EQ(entry.search_text, "tollix\nthird-party licences\n" + entry.sections[0].text + "\n" +
                                   entry.sections[1].text);

  const docs::Catalogue catalogue = docs::share({entry});
  const struct {
    const char* query;
    std::vector<docs::DocHit> hits;
  } cases[] = {
      {"zlib1g", {{docs::DocHit::Kind::Section, 0, 0}}},
      {"ZLIB 1.2.13", {{docs::DocHit::Kind::Section, 0, 0}}},
      {"expat", {{docs::DocHit::Kind::Section, 1, 0}}},
      {"linked", {{docs::DocHit::Kind::Section, 0, 0}}},
      {"permission", {}},
      {"indented line", {}},
      {"this program", {}},
      {"copyright:", {}},
      {"third-party", {{docs::DocHit::Kind::Document, 0, 0}}},
  };
  // A search that returns no list counts the same as one that returns an empty list.
  for (const auto& c : cases)
    EXPECT_EQ(docs::find_hits(catalogue, c.query).value_or(std::vector<docs::DocHit>{}), c.hits)
        << c.query;
}

// Runs the same rule over the real page of this build, reached through the full catalogue of a
// target and not on its own.
TEST(LicencePage, TheBuiltDocumentFindsComponentsButNotTheirNoticesProse) {
  const std::vector<docs::DocEntry> documents = docs::builtin_documents("c64", "acme");
  const auto licences = std::ranges::find(documents, docs::kLicencesTitle, &docs::DocEntry::title);
  // The iterator is followed from here on, so a missing page has to end the case.
  ASSERT_NE(licences, documents.end());
  // Hits name their document by its position in the list the catalogue was built from, so this
  // index picks out the licence page's hits from those of the other pages.
  const std::size_t index = static_cast<std::size_t>(licences - documents.begin());
  EXPECT_EQ(licences->body, editor_render::licence_document());
  const docs::Catalogue catalogue = docs::share(documents);
  // Keeps only section hits on the licence page and gives back their titles. Other pages may hold
  // the same words without disturbing the counts below. A section number out of range would throw
  // from at() instead of reading past the end.
  const auto hits_on_licences = [&](const char* query) {
    std::vector<std::string> titles;
    for (const docs::DocHit& hit :
         docs::find_hits(catalogue, query).value_or(std::vector<docs::DocHit>{}))
      if (hit.document == index && hit.kind == docs::DocHit::Kind::Section)
        titles.push_back(licences->sections.at(hit.section).title);
    return titles;
  };
  // Every component of the build is named in a heading of its own.
  const auto icu = hits_on_licences("libicu72");
  // Exactly one, so a package listed under two components would fail as well. The search is for
  // the package name, while the heading found begins with the component's own name.
  ASSERT_EQ(icu.size(), 1u);
  EXPECT_TRUE(icu.front().starts_with("icu ")) << icu.front();
  const auto hack = hits_on_licences("fonts-hack");
  ASSERT_EQ(hack.size(), 1u);
  EXPECT_TRUE(hack.front().starts_with("fonts-hack ")) << hack.front();
  // Words of the notices themselves, which the page's body holds many times.
  for (const char* prose : {"redistributions", "sublicense", "liability"}) {
    // Shows first that the word really is in the page. Without this, the empty result on the next
    // line could simply mean that the notices no longer use it.
    EXPECT_NE(zqm::unicode::lower_case(licences->body).find(prose), std::string::npos) << prose;
    EXPECT_TRUE(hits_on_licences(prose).empty()) << prose;
  }
}

}  // namespace catalogue_test

// The Docs index and search over small catalogues made here: headings, section texts, hit
// order and the 500 cap, the rows of both tree shapes and what activating a row opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tollix/src/catalog/docs_search.hpp"

namespace docs_search_test {

using docs::DocEntry;
using docs::DocHit;
using tree_list::activation::OpenDoc;

std::vector<std::string> labels(const tree_list::TreeList& list) {
  std::vector<std::string> out;
  for (const auto& row : list.rows) out.push_back(row.label);
  return out;
}

// Folders written "+name" (closed) or "-name" (open), pages indented by their depth.
std::vector<std::string> outline(const tree_list::TreeList& list) {
  std::vector<std::string> out;
  for (const auto& row : list.rows) {
    std::string mark = row.is_folder ? (row.is_expanded ? "-" : "+") : "";
    // Depth gives two spaces a level, so the page in group C64 comes out as "  Screen Memory
    // page:0". The path follows the label, so one comparison covers nesting, fold state and row
    // identity.
    out.push_back(std::string(row.depth * 2, ' ') + mark + row.label + " " + row.path);
  }
  return out;
}

// The position of each entry matters, because the tests below name documents by it: Screen Memory
// is 0, string.h is 2, Lower is 6, and 7 is the first number past the end. The two C64 documents
// stand apart, at 0 and 4, so that grouping has to bring them together. Adding an entry anywhere
// but at the end shifts the page numbers and hits expected below.
docs::Catalogue small_catalogue() {
  return docs::share({
      DocEntry::make("C64", "Screen Memory",
                     "# Screen Memory\nThe screen starts at $0400.\n## Colour RAM\n"
                     "Colour RAM lives at $D800; copy it with memcpy.\n## POKE\nUse poke.\n"),
      DocEntry::make("BASIC", "BASIC V2 Keywords",
                     "## PRINT\nprints\n## POKE\npoke writes memory\n"),
      DocEntry::make("C Library", "string.h", "## memcpy\ncopies memory\n## strlen\ncounts\n"),
      DocEntry::make("NDK Autodocs", "exec.doc", "## AllocMem\nallocates memory\n"),
      DocEntry::make("C64", "Intro", "Memory, only before a heading.\n## Later\nnothing\n"),
      DocEntry::make("Amiga", "Umlauts", "## \xc3\x84rger\nmore \xc3\x84rger\n"),
      DocEntry::make("Amiga", "Lower", "## \xc3\xa4rger\nplain\n"),
  });
}

// A heading needs at least two hashes followed by a space. A tab does not count as that space, and
// neither an indented line nor a single hash qualifies. An empty title and no heading are
// different results: "## " gives "", while "###" gives nullopt.
TEST(DocsIndex, HeadingLines) {
  const struct {
    const char* line;
    std::optional<std::string> title;
  } cases[] = {
      {"## Intro", "Intro"},
      {"##### Deep   ", "Deep"},
      {"##    spaced out  ", "spaced out"},
      {"## ", ""},
      {"##  \xc2\xa0X\xc2\xa0", "X"},  // no-break spaces are white space too
      {"# Title", std::nullopt},
      {"##NoSpace", std::nullopt},
      {"##\tTab", std::nullopt},
      {"###", std::nullopt},
      {" ## indented", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(docs::markdown_heading(c.line), c.title) << c.line;
}

TEST(DocsIndex, SectionsRunFromTheirHeadingToTheNext) {
  const struct {
    const char* name;
    const char* body;
    std::vector<docs::DocSection> sections;
  } cases[] = {
      {"lines before the first heading belong to none, a CR is dropped",
       "# Doc\nintro\n## First\nAlpha LINE\r\n## Second\nbeta\n",
       {{"First", "## first\nalpha line", 3}, {"Second", "## second\nbeta", 5}}},
      {"a final line feed starts no empty line", "## Only\nx\n", {{"Only", "## only\nx", 1}}},
      {"the last section runs to the last line", "## A\nx\n\ny", {{"A", "## a\nx\n\ny", 1}}},
      {"an empty title", "##  \ntext", {{"", "##  \ntext", 1}}},
      {"fenced code is not recognised", "```\n## inside\n```\n", {{"inside", "## inside\n```", 2}}},
      {"titles keep their case, texts are lower-cased in full",
       "## \xc3\x84pfel \xc4\xb0\n",
       {{"\xc3\x84pfel \xc4\xb0", "## \xc3\xa4pfel i\xcc\x87", 1}}},
      {"no headings", "# Title\nplain text\n", {}},
      {"an empty body", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(autodocs::index_document(c.body), c.sections) << c.name;
}

// The line feeds between group, title and body keep a word from forming across two of them. The
// body itself keeps its case, since it is what gets displayed when the document opens.
TEST(DocsIndex, EntrySearchTextIsGroupTitleAndBodyLowerCased) {
  const DocEntry entry = DocEntry::make("C Library", "Str\xc3\x84", "## A\nBody");
  EXPECT_EQ(entry.search_text, "c library\nstr\xc3\xa4\n## a\nbody");
  EXPECT_EQ(entry.sections, (std::vector<docs::DocSection>{{"A", "## a\nbody", 1}}));
  EXPECT_EQ(entry.body, "## A\nBody");
}

// Hits follow catalogue order except that exact titles move to the front. A section hit reads
// "section — document · group". A document whose text matches outside its sections is listed as
// itself, as Intro is for "memory": its match stands before the first heading. The query is
// trimmed and lower-cased, so "  MEMCPY " finds memcpy.
TEST(DocsSearch, HitsInOrder) {
  const docs::Catalogue catalogue = small_catalogue();
  const struct {
    const char* query;
    std::vector<std::string> labels;
  } cases[] = {
      {"basic", {"BASIC V2 Keywords \xc2\xb7 BASIC"}},
      {"memory",
       {"Screen Memory \xc2\xb7 C64", "POKE \xe2\x80\x94 BASIC V2 Keywords \xc2\xb7 BASIC",
        "memcpy \xe2\x80\x94 string.h \xc2\xb7 C Library",
        "AllocMem \xe2\x80\x94 exec.doc \xc2\xb7 NDK Autodocs", "Intro \xc2\xb7 C64"}},
      // The exact title comes first although an earlier document mentions the name.
      {"  MEMCPY ",
       {"memcpy \xe2\x80\x94 string.h \xc2\xb7 C Library",
        "Colour RAM \xe2\x80\x94 Screen Memory \xc2\xb7 C64"}},
      {"poke",
       {"POKE \xe2\x80\x94 Screen Memory \xc2\xb7 C64",
        "POKE \xe2\x80\x94 BASIC V2 Keywords \xc2\xb7 BASIC"}},
      // Typed like the title, lower-cased: only the title without a capital matches exactly.
      {"\xc3\x84rger",
       {"\xc3\xa4rger \xe2\x80\x94 Lower \xc2\xb7 Amiga",
        "\xc3\x84rger \xe2\x80\x94 Umlauts \xc2\xb7 Amiga"}},
      {"nowhere at all", {}},
  };
  for (const auto& c : cases) {
    const tree_list::TreeList list = docs::search(catalogue, c.query);
    EXPECT_EQ(labels(list), c.labels) << c.query;
    EXPECT_EQ(list.selected, 0u);
    EXPECT_TRUE(list.expanded.empty()) << c.query;
    // The number in a path is the place in the hit list, not in the catalogue. open_row uses it to
    // find the hit again, so rows and hits have to be numbered alike.
    for (std::size_t i = 0; i < list.rows.size(); ++i)
      EXPECT_EQ(list.rows[i].path, "hit:" + std::to_string(i)) << c.query;
  }
}

// Groups come in the order of their first document, and a page's number is its place in the whole
// catalogue. The closed autodocs group shows no row for exec.doc, which is document 3, so the
// visible numbers go from 2 to 5.
TEST(DocsSearch, BlankQueryListsTheGroupsOpenButTheAutodocs) {
  const docs::Catalogue catalogue = small_catalogue();
  const std::vector<std::string> tree = {
      "-C64 group:C64",
      "  Screen Memory page:0",
      "  Intro page:4",
      "-BASIC group:BASIC",
      "  BASIC V2 Keywords page:1",
      "-C Library group:C Library",
      "  string.h page:2",
      "+NDK Autodocs group:NDK Autodocs",
      "-Amiga group:Amiga",
      "  Umlauts page:5",
      "  Lower page:6",
  };
  // A query of white space counts as blank, and that includes the no-break space \xc2\xa0, which
  // an ASCII-only trim would leave standing as a search term.
  for (const char* query : {"", "   ", "\t\xc2\xa0"}) {
    EXPECT_EQ(outline(docs::search(catalogue, query)), tree) << '"' << query << '"';
  }
  // A null catalogue gives an empty list both for the tree and for a search.
  EXPECT_TRUE(docs::search(nullptr, "").rows.empty());
  EXPECT_TRUE(docs::search(nullptr, "memory").rows.empty());
}

// Two catalogues reach the cap in different ways: one through 700 sections that merely contain the
// word, the other through 600 exact titles that compete with an earlier, weaker match.
TEST(DocsSearch, NoMoreThanFiveHundredHits) {
  std::string many;
  for (int i = 0; i < 700; ++i) many += "## s" + std::to_string(i) + "\nneedle\n";
  std::vector<DocEntry> exact = {DocEntry::make("G", "Prose", "## About\nneedle\n")};
  for (int i = 0; i < 600; ++i)
    exact.push_back(DocEntry::make("G", "Page " + std::to_string(i), "## Needle\nx\n"));

  const docs::Catalogue sections = docs::share({DocEntry::make("G", "Many", many)});
  const tree_list::TreeList capped = docs::search(sections, "needle");
  // This has to be an ASSERT, because front() and back() on an empty vector are undefined.
  ASSERT_EQ(capped.rows.size(), 500u) << "700 matching sections";
  EXPECT_EQ(capped.rows.front().label, "s0 \xe2\x80\x94 Many \xc2\xb7 G");
  EXPECT_EQ(capped.rows.back().label, "s499 \xe2\x80\x94 Many \xc2\xb7 G");

  // The cap applies after exact titles have been put first. Prose is document 0 and matches, yet
  // the 600 exact titles push it out, leaving Page 0 to Page 499. Taking the first 500 matches in
  // catalogue order and sorting them afterwards would end with Prose instead. The query also shows
  // that ASCII case is ignored for an exact title: NEEDLE equals Needle.
  const tree_list::TreeList best = docs::search(docs::share(std::move(exact)), "NEEDLE");
  ASSERT_EQ(best.rows.size(), 500u);
  EXPECT_EQ(best.rows.front().label, "Needle \xe2\x80\x94 Page 0 \xc2\xb7 G");
  EXPECT_EQ(best.rows.back().label, "Needle \xe2\x80\x94 Page 499 \xc2\xb7 G");
}

// A DocHit holds its kind, a section number and a document number, so {Section, 1, 0} is the
// second section of document 0. A section number out of range falls back to the label of the
// document, while a document number out of range gives no row.
TEST(DocsSearch, HitLabelsAndRowsOfHitsOutsideTheCatalogue) {
  const docs::Catalogue catalogue = small_catalogue();
  const DocHit section{DocHit::Kind::Section, 1, 0};
  const DocHit past_sections{DocHit::Kind::Section, 9, 0};
  const DocHit past_catalogue{DocHit::Kind::Document, 0, 7};
  // The last argument goes into the path alone; the label depends on the hit.
  EXPECT_EQ(docs::hit_label(catalogue, section, 4)->label,
            "POKE \xe2\x80\x94 Screen Memory \xc2\xb7 C64");
  EXPECT_EQ(docs::hit_label(catalogue, section, 4)->path, "hit:4");
  EXPECT_EQ(docs::hit_label(catalogue, past_sections, 0)->label, "Screen Memory \xc2\xb7 C64");
  EXPECT_EQ(docs::hit_label(catalogue, past_catalogue, 0), std::nullopt);

  std::vector<std::string> paths;
  // The dropped hit leaves a gap, hit:0 then hit:2, so that each path still leads to the right
  // element of the hits passed in. Renumbering the rows would make the second one open the wrong
  // hit.
  for (const auto& row : docs::hit_rows(catalogue, {section, past_catalogue, past_sections}))
    paths.push_back(row.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"hit:0", "hit:2"}));
}

TEST(DocsSearch, ActivatingRows) {
  const docs::Catalogue catalogue = small_catalogue();
  const std::vector<DocEntry>& all = *catalogue;
  // "poke" lists the POKE sections of documents 0 (line 5) and 1 (line 3).
  const auto hits = docs::find_hits(catalogue, "poke");
  ASSERT_TRUE(hits);
  const std::vector<DocHit> outside = {{DocHit::Kind::Document, 0, 9}};
  const std::optional<std::vector<DocHit>> blank;
  const std::optional<std::vector<DocHit>> listed = hits;
  const std::optional<std::vector<DocHit>> stray = outside;
  // Page numbers index the catalogue and ignore the hits; hit numbers index the hit list and fail
  // without one. One leading plus is accepted, but no other extra character. The long number is
  // 2^64: were it to wrap round to 0, it would open document 0 instead of nothing.
  const struct {
    const char* path;
    const std::optional<std::vector<DocHit>>& hits;
    std::optional<OpenDoc> opened;
  } table[] = {
      {"page:3", blank, OpenDoc{all[3].title, all[3].body, 1}},
      {"page:+3", blank, OpenDoc{all[3].title, all[3].body, 1}},
      {"page:0", listed, OpenDoc{all[0].title, all[0].body, 1}},
      {"page:-1", blank, std::nullopt},
      {"page:", blank, std::nullopt},
      {"page:+", blank, std::nullopt},
      {"page:++3", blank, std::nullopt},
      {"page:3x", blank, std::nullopt},
      {"page: 3", blank, std::nullopt},
      {"page:7", blank, std::nullopt},
      {"page:18446744073709551616", blank, std::nullopt},
      {"hit:0", listed, OpenDoc{all[0].title, all[0].body, 5}},
      {"hit:+1", listed, OpenDoc{all[1].title, all[1].body, 3}},
      {"hit:2", listed, std::nullopt},
      {"hit:0", blank, std::nullopt},
      {"hit:", blank, std::nullopt},
      {"hit:0", stray, std::nullopt},
      {"group:C64", blank, std::nullopt},
      {"3", blank, std::nullopt},
  };
  for (const auto& c : table) {
    const auto opened = docs::open_row(catalogue, c.hits, c.path);
    // An expected nullopt is handled first, since the lines after it dereference both optionals.
    if (!c.opened) {
      EXPECT_EQ(opened, std::nullopt) << c.path;
      continue;
    }
    ASSERT_TRUE(opened) << c.path;
    EXPECT_EQ(std::get<OpenDoc>(*opened), *c.opened) << c.path;
  }
}

TEST(DocsSearch, TheTreeOpensThroughItsProvider) {
  tree_list::TreeList list = docs::search(small_catalogue(), "strlen");
  ASSERT_EQ(list.rows.size(), 1u);
  const auto opened = tree_list::toggle_selected(list);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::get<OpenDoc>(*opened).page, "string.h");
  EXPECT_EQ(std::get<OpenDoc>(*opened).line, 3u);

  tree_list::TreeList blank = docs::search(small_catalogue(), "");
  ASSERT_TRUE(tree_list::select_path(blank, "group:C64"));
  // toggle_selected changes the list in place: the group's mark turns from "-" to "+", and with
  // nothing to open the result is empty.
  EXPECT_EQ(tree_list::toggle_selected(blank), std::nullopt) << "a group folds instead";
  EXPECT_EQ(outline(blank).front(), "+C64 group:C64");
}

}  // namespace docs_search_test

// The NDK's autodoc files as Docs pages: which lines head an entry or a label, the Markdown a
// file becomes with its sections, how a folder is read (names, kinds, encodings, failures that
// fail for root too) and where the pages land in an Amiga target's catalogue.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/autodocs/catalogue.hpp"
#include "tollix/src/autodocs/ndk_autodocs.hpp"
#include "tollix/src/catalog/docs_search.hpp"
#include "tollix/src/docs/docs.hpp"
#include "tollix/src/project/project.hpp"
#include "zqm-core/src/ui/markdown.hpp"
#include "zqm-core/src/unicode.hpp"

namespace ndk_autodocs_test {

namespace fs = std::filesystem;
using platform::testing::write_text;

const std::string kHead =
    "# exec.library\n\n"
    "_Local AmigaOS NDK Autodoc \u2014 loaded from your configured NDK; not bundled with "
    "Tollix._\n\n";

// A header is exactly two equal words that contain a slash. Form feed, tab and no-break space
// separate words as blanks do, so the page break before an entry does not become part of its
// token. Three equal words, or a single one as in a table of contents, head nothing.
TEST(AutodocHeader, TwoEqualWordsWithASlashHeadAnEntry) {
  const struct {
    const char* line;
    std::optional<std::string> token;
  } cases[] = {
      {"exec.library/AbortIO                                   exec.library/AbortIO",
       "exec.library/AbortIO"},
      {"\fexec.library/AbortIO   exec.library/AbortIO", "exec.library/AbortIO"},
      {"  dos.library/Open\texec.library/Open", std::nullopt},
      {"dos.library/Open\tdos.library/Open  ", "dos.library/Open"},
      {"dos.library/Open\u00a0dos.library/Open", "dos.library/Open"},
      {"AbortIO   AbortIO", std::nullopt},
      {"a/b a/b a/b", std::nullopt},
      {"exec.library/AbortIO", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(autodocs::entry_header(c.line), c.token) << c.line;
}

// With a header token the title is the part before the slash. Without one it is the file name less
// its last extension, so old.list.doc keeps "old.list", and a path that ends in a slash leaves no
// name and gets the fixed title.
TEST(AutodocTitle, TheLibraryOfTheFirstHeaderElseTheFileName) {
  EXPECT_EQ(autodocs::document_title("dos.library/Open", "/ndk/Autodocs/dos.doc"), "dos.library");
  EXPECT_EQ(autodocs::document_title("", "/ndk/Autodocs/intuition.doc"), "intuition");
  EXPECT_EQ(autodocs::document_title("", "/ndk/Autodocs/old.list.doc"), "old.list");
  EXPECT_EQ(autodocs::document_title("", "/ndk/Autodocs/"), "NDK Autodoc");
}

TEST(AutodocBody, LabelsHeadingsAndCodeBlocksAsWritten) {
  // Each label-line case between two code lines: what it becomes in the body.
  const std::string capitals_40(40, 'A');
  // The limit of 40 applies to the label without its indent: two blanks and 40 capitals still make
  // a heading, 41 make a code line.
  const std::string capitals_41(41, 'A');
  // A label is an indented line of capitals, blanks and slashes; a digit, a small letter or a
  // missing indent leaves it as code. Since the case stands between two code lines, a label must
  // close the open block, write its heading and let "after" open a new block, which is why the
  // expected text begins with a closing fence.
  const struct {
    std::string line;
    std::string written;
  } cases[] = {
      {"   SEE ALSO", "```\n\n### SEE ALSO\n\n```text\n"},
      {"SEE ALSO", "SEE ALSO\n"},
      {"   Synopsis", "   Synopsis\n"},
      {" NAME ", "```\n\n### NAME\n\n```text\n"},
      {" RESULTS/NOTES", "```\n\n### RESULTS/NOTES\n\n```text\n"},
      {"  " + capitals_40, "```\n\n### " + capitals_40 + "\n\n```text\n"},
      {"  " + capitals_41, "  " + capitals_41 + "\n"},
      {"   NAME2", "   NAME2\n"},
  };
  for (const auto& c : cases) {
    const std::string file = "exec.library/X exec.library/X\nbefore\n" + c.line + "\nafter\n";
    // The converted body drops the header line: its part after the slash, X, becomes the "##"
    // heading.
    const autodocs::AutodocPage page = autodocs::convert_file(file, "exec.doc");
    EXPECT_EQ(page.body, kHead + "## X\n\n```text\nbefore\n" + c.written + "after\n```\n\n")
        << c.line;
  }
}

// The file mixes CRLF and LF endings and starts its first entry after a form feed, and none of
// these characters may reach the body. The contents line names one token once, so it does not
// count as a header.
TEST(AutodocBody, EntriesBecomeSectionsAtTheirHeadingLines) {
  const std::string file =
      "TABLE OF CONTENTS\r\n"
      "exec.library/AbortIO\r\n"
      "\f"
      "exec.library/AbortIO          exec.library/AbortIO\r\n"
      "\r\n"
      "   NAME\r\n"
      "\tAbortIO - attempt to abort an I/O request\r\n"
      "\tsecond line\r\n"
      "exec.library/AddHead   exec.library/AddHead\n"
      "   SYNOPSIS\n"
      "\tAddHead(list, node)\n";
  const autodocs::AutodocPage page = autodocs::convert_file(file, "/ndk/exec.doc");
  EXPECT_EQ(page.title, "exec.library");
  // The empty line after the first header opens a code block of its own, which NAME then closes.
  // AddHead has its label directly below the header, so no empty block is written there.
  EXPECT_EQ(page.body, kHead +
                           "## AbortIO\n\n"
                           "```text\n\n```\n\n"
                           "### NAME\n\n"
                           "```text\n\tAbortIO - attempt to abort an I/O request\n\tsecond line\n"
                           "```\n\n"
                           "## AddHead\n\n"
                           "### SYNOPSIS\n\n"
                           "```text\n\tAddHead(list, node)\n```\n\n")
      << "the table of contents before the first header is left out";
  // Section texts come from the lines of the file, lower-cased and without their CR, not from the
  // Markdown. They keep the full header and the form feed and contain no fences, so a search for
  // exec.library/abortio matches while "```text" does not. The line numbers do refer to the body:
  // AbortIO is at 5, right after the four head lines, and AddHead at 18.
  const std::vector<docs::DocSection> expected{
      {"AbortIO",
       "\fexec.library/abortio          exec.library/abortio\n\n   name\n"
       "\tabortio - attempt to abort an i/o request\n\tsecond line",
       5},
      {"AddHead", "exec.library/addhead   exec.library/addhead\n   synopsis\n\taddhead(list, node)",
       18},
  };
  EXPECT_EQ(page.sections, expected);
  // Each section's line is its heading's line in the body.
  const std::vector<std::string_view> lines = docs::body_lines(page.body);
  // Section lines count from 1 and the vector from 0, hence the minus one. Opening a hit jumps to
  // this line, so a change in the Markdown written above a heading has to move the number with it.
  for (const docs::DocSection& section : page.sections)
    EXPECT_EQ(lines[section.line - 1], "## " + section.title);
}

TEST(AutodocBody, BodyLinesOfBackticksStayInsideTheirCodeBlock) {
  // A body line of backticks once closed the block, and what followed became headings and links.
  const std::string file =
      "exec.library/X exec.library/X\n```\n# not a heading\n  ````c\n[link](x)\n";
  const autodocs::AutodocPage page = autodocs::convert_file(file, "exec.doc");
  // The fence must be longer than any run of backticks it encloses. The longest run here is four,
  // so the block opens and closes with five.
  EXPECT_EQ(page.body, kHead +
                           "## X\n\n`````text\n```\n# not a heading\n  ````c\n[link](x)\n"
                           "`````\n\n");
  // Parsing the body again proves the point for the reader of the page: all four lines come back
  // as one code block, with no heading or link among them.
  const std::vector<markdown::MarkdownBlock> blocks = markdown::parse(page.body);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back(), markdown::MarkdownBlock(markdown::block::CodeBlock{
                               {"```", "# not a heading", "  ````c", "[link](x)"}}));
}

// In a file with headers the lines before the first one are dropped; without any header the whole
// file is kept. Labels still become headings, and as NOTES is the first line, there is no open
// block to close before it.
TEST(AutodocBody, AFileWithoutHeadersIsOnePageWithoutSections) {
  const autodocs::AutodocPage page =
      autodocs::convert_file("  NOTES\nplain text\n", "/ndk/Autodocs/readme.doc");
  EXPECT_EQ(page.title, "readme");
  EXPECT_TRUE(page.sections.empty());
  EXPECT_EQ(page.body,
            "# readme\n\n_Local AmigaOS NDK Autodoc \u2014 loaded from your configured NDK; not "
            "bundled with Tollix._\n\n### NOTES\n\n```text\nplain text\n```\n\n");
}

// The literal is split after \xdf because a hex escape takes every hex digit that follows, and the
// "e" of the word would otherwise be read as part of it.
TEST(AutodocBody, BytesThatAreNotUtf8ReadAsLatin1) {
  // "Stra\xdf" is ISO-8859-1 for "Straß"; valid UTF-8 is kept as it is.
  const autodocs::AutodocPage latin = autodocs::convert_file(
      "x.library/F x.library/F\n\tStra\xdf"
      "e \xa9 1993\n",
      "x.doc");
  // In the converted body \xdf and \xa9 have become the UTF-8 characters with the same code
  // points, so what is displayed and searched is valid UTF-8.
  EXPECT_NE(latin.body.find("\tStra\u00dfe \u00a9 1993\n"), std::string::npos);
  EXPECT_EQ(latin.sections.at(0).text, "x.library/f x.library/f\n\tstra\u00dfe \u00a9 1993");
  const autodocs::AutodocPage utf8 =
      autodocs::convert_file("x.library/F x.library/F\n\tStra\u00dfe\n", "x.doc");
  // Reading these bytes as Latin-1 too would turn the two bytes of the character into two separate
  // characters.
  EXPECT_NE(utf8.body.find("\tStra\u00dfe\n"), std::string::npos);
}

// An NDK beside a vbcc target: Include_H and Autodocs side by side.
class NdkFolder : public testing::Test {
 protected:
  // The ndk setting names Include_H, not Autodocs: the loader has to find the Autodocs folder as
  // its sibling. Both folders exist before each test, and tests that need another layout change it
  // themselves.
  void SetUp() override {
    autodocs_ = fs::path(folder_.path()) / "NDK3.2" / "Autodocs";
    fs::create_directories(autodocs_);
    fs::create_directories(fs::path(folder_.path()) / "NDK3.2" / "Include_H");
    context_.project_folder = folder_.path();
    context_.target.name = "amiga";
    context_.target.machine = "amiga";
    context_.target.toolchain = "vbcc";
    context_.target.entry = "main.c";
    settings_map::set_str(context_.target.settings, "vbcc", "ndk",
                          zqm::json::Value{folder_.path() + "/NDK3.2/Include_H"});
  }
  // The name is relative to Autodocs and may contain a subfolder, which must exist already, as for
  // d.doc/inner.doc.
  void write(const std::string& name, std::string_view text) {
    write_text((autodocs_ / name).string(), text);
  }
  // Creates the file empty and returns its path, so that the caller can grow it with resize_file
  // instead of writing megabytes of text.
  fs::path write_sparse(const std::string& name) {
    write(name, "");
    return autodocs_ / name;
  }
  // Built-in documents come first in the catalogue, so passing their count as the start leaves the
  // titles that the NDK added.
  std::vector<std::string> titles(const docs::Catalogue& catalogue, std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < catalogue->size(); ++i) out.push_back((*catalogue)[i].title);
    return out;
  }

  platform::testing::TempFolder folder_;
  fs::path autodocs_;
  project::ActiveTarget context_;
};

// The extension counts in any case and a link to a regular file is followed, but a folder called
// d.doc is neither read nor entered. An empty file still makes a page, named after the file. The
// titles differ from the file names on purpose: a.doc becomes zeta.library and therefore comes
// last.
TEST_F(NdkFolder, OnlyRegularDocFilesInAnyCaseAreRead) {
  write("b.DOC", "b.library/One b.library/One\n");
  write("a.doc", "zeta.library/Two zeta.library/Two\n");
  write("c.txt", "c.library/Three c.library/Three\n");
  write("e.Doc", "");
  fs::create_directories(autodocs_ / "d.doc");
  write("d.doc/inner.doc", "inner.library/X inner.library/X\n");
  fs::create_symlink(autodocs_ / "b.DOC", autodocs_ / "link.doc");

  const autodocs::NdkAutodocs read = autodocs::read_folder(autodocs_);
  EXPECT_TRUE(read.errors.empty());
  std::vector<std::string> names;
  for (const auto& page : read.pages) names.push_back(page.title);
  // Sorted by title, file order (a.doc, b.DOC, e.Doc, link.doc) kept between equal titles.
  EXPECT_EQ(names, (std::vector<std::string>{"b.library", "b.library", "e", "zeta.library"}));
}

TEST_F(NdkFolder, AnUnreadableFileIsListedLastAndTheOthersStillLoad) {
  write("dos.doc",
        "dos.library/Open dos.library/Open\n   NAME\n\tOpen -- open a file\n"
        "dos.library/Close dos.library/Close\n   NAME\n\tClose -- close a file\n");
  write("graphics.doc", "graphics.library/Move graphics.library/Move\n");
  // A regular file whose read fails whoever reads it: the reader's own memory at address 0.
  fs::create_symlink("/proc/self/mem", autodocs_ / "broken.doc");

  const docs::Catalogue catalogue = autodocs::load_catalogue(context_);
  // Counting the built-in documents here keeps the test independent of how many there are; the
  // first NDK page has this count as its index.
  const std::size_t builtin = docs::builtin_documents("amiga", "vbcc").size();
  EXPECT_EQ(titles(catalogue, builtin),
            (std::vector<std::string>{"dos.library", "graphics.library",
                                      std::string(autodocs::kErrorsTitle)}));
  // The errors page is appended after the sorted pages, so it is the last entry whatever the other
  // titles are. It stays in the same group but has no sections.
  const docs::DocEntry& errors = catalogue->back();
  EXPECT_EQ(errors.group, "NDK Autodocs");
  EXPECT_EQ(errors.body, "# NDK Autodoc read errors\n\n- " + (autodocs_ / "broken.doc").string() +
                             ": Input/output error\n");
  EXPECT_TRUE(errors.sections.empty());

  // dos.library sorts before graphics.library, so it takes the first place after the built-in
  // documents.
  const docs::DocEntry& dos = (*catalogue)[builtin];
  EXPECT_EQ(dos.group, "NDK Autodocs");
  // The document's search text is built from the converted Markdown body, unlike the texts of its
  // sections, which come from the file's own lines.
  EXPECT_EQ(dos.search_text, zqm::unicode::lower_case("NDK Autodocs\ndos.library\n" + dos.body));
  ASSERT_EQ(dos.sections.size(), 2u);
  EXPECT_EQ(dos.sections[1].title, "Close");

  // "close" typed in capitals is that entry's exact title, listed before every other hit.
  const auto hits = docs::find_hits(catalogue, "CLOSE");
  ASSERT_TRUE(hits && !hits->empty());
  EXPECT_EQ(hits->front(), (docs::DocHit{docs::DocHit::Kind::Section, 1, builtin}));
  const auto opened = docs::open_row(catalogue, hits, "hit:0");
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::get<tree_list::activation::OpenDoc>(*opened).line, dos.sections[1].line);
}

TEST_F(NdkFolder, AFolderPastItsBoundsIsReadInPartAndSaysWhatWasLeftOut) {
  // Files of any size and number once were all read whole: 40 of 60 MB took 8.8 GB.
  write("a.doc", "a.library/One a.library/One\n");
  // 60u << 20 is 60 MiB, well over the 16 MiB allowed for one file but under the 64 MiB allowed in
  // all, so it is the limit for a single file that applies.
  fs::resize_file(write_sparse("huge.doc"), 60u << 20);
  const autodocs::NdkAutodocs huge = autodocs::read_folder(autodocs_);
  ASSERT_EQ(huge.pages.size(), 1u);
  EXPECT_EQ(huge.errors,
            std::vector<std::string>{autodocs::left_out_text(autodocs_, 1, 60u << 20)});
  EXPECT_EQ(huge.errors.front(), autodocs_.string() +
                                     ": 1 file (60.0 MiB) left out: NDK autodocs are read up to "
                                     "16.0 MiB a file and 1024 files or 64.0 MiB in all");
  fs::remove(autodocs_ / "huge.doc");

  // With a.doc these make 1027 files, three more than the 1024 allowed. Starting at 10000 gives
  // every number five digits, so path order is number order and the last three, 11023 to 11025,
  // are left out. Each holds two bytes, which gives the 6 in the message.
  for (std::size_t i = 0; i < autodocs::kNdkFiles + 2; ++i)
    write("f" + std::to_string(10000 + i) + ".doc", "x\n");
  const autodocs::NdkAutodocs many = autodocs::read_folder(autodocs_);
  EXPECT_EQ(many.pages.size(), autodocs::kNdkFiles);
  EXPECT_EQ(many.errors, std::vector<std::string>{autodocs::left_out_text(autodocs_, 3, 6)})
      << "the files past the count, in path order: a.doc is read";

  // A read no longer awaited stops before its next file.
  std::size_t asked = 0;
  // The callback is asked before each file: it answers true at 1 and 2 and false at 3, so two
  // pages are read before the stop.
  const autodocs::NdkAutodocs stopped =
      autodocs::read_folder(autodocs_, [&asked] { return ++asked < 3; });
  EXPECT_EQ(stopped.pages.size(), 2u);
}

// A failed listing gives no pages and a single "path: reason" line, both for a path that is a file
// and for one that does not exist.
TEST_F(NdkFolder, AFolderThatCannotBeListedIsOneError) {
  const fs::path file = autodocs_ / "not-a-folder";
  write("not-a-folder", "x");
  const autodocs::NdkAutodocs read = autodocs::read_folder(file);
  EXPECT_TRUE(read.pages.empty());
  EXPECT_EQ(read.errors, std::vector<std::string>{file.string() + ": Not a directory"});
  EXPECT_EQ(
      autodocs::read_folder(autodocs_ / "gone").errors,
      std::vector<std::string>{(autodocs_ / "gone").string() + ": No such file or directory"});
}

TEST_F(NdkFolder, OnlyAnAmigaTargetWithAnAutodocsFolderReadsTheNdk) {
  write("exec.doc", "exec.library/Wait exec.library/Wait\n");
  fs::create_symlink("/proc/self/mem", autodocs_ / "broken.doc");
  const std::size_t builtin = docs::builtin_documents("amiga", "vbcc").size();
  // The two extra documents are the exec.library page and the page of read errors.
  EXPECT_EQ(autodocs::load_catalogue(context_)->size(), builtin + 2);

  // The copy keeps the ndk setting and the folder still exists, so the machine and toolchain alone
  // decide that nothing is read.
  project::ActiveTarget other = context_;
  other.target.machine = "c64";
  other.target.toolchain = "acme";
  EXPECT_EQ(*autodocs::load_catalogue(other), docs::builtin_documents("c64", "acme"))
      << "another machine never reads the NDK";

  // An NDK whose include folder has no Autodocs beside it adds nothing, not even an error.
  fs::remove_all(autodocs_);
  // read_folder reports a missing folder as an error, so load_catalogue has to notice the absence
  // itself to stay silent. Comparing whole catalogues, not sizes, also shows that the built-in
  // documents come through unchanged.
  EXPECT_EQ(*autodocs::load_catalogue(context_), docs::builtin_documents("amiga", "vbcc"));
}

}  // namespace ndk_autodocs_test

// Search in Files over temporary trees: which files the walk reads and in what order, how each
// is decoded, and where the hit limit stops the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tollix/src/search/search.hpp"

namespace run_search_test {
namespace {

namespace fs = std::filesystem;
using search::RootKind;
using search::SearchOptions;
using search::SearchOutcome;
using search::SearchRoot;

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("tollix-walk-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path file = root_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  SearchOutcome run(const std::vector<SearchRoot>& roots, const std::string& pattern,
                    SearchOptions options = {.match_case = true}) {
    auto answer = search::run_search(roots, pattern, search::pack_options(options));
    EXPECT_TRUE(answer) << (answer ? "" : answer.error());
    return answer ? *answer : SearchOutcome{};
  }
  // Each hit as "relative path:line:column text".
  std::vector<std::string> listed(const SearchOutcome& outcome) {
    std::vector<std::string> out;
    for (const auto& hit : outcome.hits)
      out.push_back(hit.path.lexically_relative(root_).string() + ":" + std::to_string(hit.line) +
                    ":" + std::to_string(hit.column) + " " + *hit.text);
    return out;
  }

  fs::path root_;
};

TEST_F(Walk, FilesBeforeSubFoldersTheLastSubFolderFirstAndSkippedNames) {
  write("b.asm", "x\n");
  write("B.asm", "x\n");
  write("a/one.asm", "x\n");
  write("a/z/deep.asm", "x\n");
  write("c/two.asm", "x\n");
  write("build", "x\n");  // a file named build is searched
  write("src/build/out.asm", "x\n");
  write("node_modules/m.js", "x\n");
  write("target/t.rs", "x\n");
  write(".git/config", "x\n");
  write(".hidden.asm", "x\n");
  const SearchOutcome outcome = run({{root_, RootKind::Project}}, "x");
  EXPECT_EQ(listed(outcome),
            (std::vector<std::string>{"B.asm:1:1 x", "b.asm:1:1 x", "build:1:1 x",
                                      "c/two.asm:1:1 x", "a/one.asm:1:1 x", "a/z/deep.asm:1:1 x"}));
  EXPECT_EQ(outcome.files_searched, 6u);
}

TEST_F(Walk, EveryFileOnceHoweverManyRootsAndLinksReachIt) {
  write("src/main.asm", "lda #1\n");
  write("build/inc.asm", "lda #2\n");
  fs::create_directory_symlink(root_ / "src", root_ / "alias");
  fs::create_symlink(root_ / "src/main.asm", root_ / "link.asm");
  // A folder that holds a link to itself, and one to its parent: the walk still ends.
  fs::create_directory_symlink(root_ / "src", root_ / "src/again");
  fs::create_directory_symlink(root_, root_ / "src/up");
  const std::vector<SearchRoot> roots{{root_, RootKind::Project},
                                      {root_ / "src", RootKind::Include},
                                      {root_ / "build", RootKind::Include}};
  const SearchOutcome outcome = run(roots, "lda");
  EXPECT_EQ(listed(outcome),
            (std::vector<std::string>{"link.asm:1:1 lda #1", "build/inc.asm:1:1 lda #2"}))
      << "the first path to reach a file is its path; an include folder named build is walked";
  ASSERT_EQ(outcome.hits.size(), 2u);
  EXPECT_EQ(outcome.hits[0].root, 0u);
  EXPECT_EQ(outcome.hits[1].root, 2u);
  EXPECT_EQ(outcome.files_searched, 2u);
}

// Enough files that the record of those already read holds many neighbouring and distant
// inodes: each is read once, by the first path that reaches it, whether that is its name, a
// hard link in another folder or a link to its folder. The last sub-folder is walked first.
TEST_F(Walk, ManyFilesEachReadOnce) {
  constexpr int kFiles = 300;
  for (const char* folder : {"d0", "d1", "d2", "d3"})
    for (int f = 0; f < kFiles; ++f)
      write(std::string(folder) + "/f" + std::to_string(f) + ".txt", "needle\n");
  fs::create_directories(root_ / "z_links");
  int linked = 0;
  for (int f = 0; f < kFiles; f += 7, ++linked)
    fs::create_hard_link(root_ / ("d1/f" + std::to_string(f) + ".txt"),
                         root_ / ("z_links/h" + std::to_string(f) + ".txt"));
  fs::create_directory_symlink(root_ / "d2", root_ / "z_links/again");
  const SearchOutcome outcome = run({{root_, RootKind::Project}, {root_ / "d3", RootKind::Include}},
                                    "needle", {.match_case = true, .whole_word = true});
  std::map<std::string, int> per_folder;
  std::set<fs::path> paths;
  for (const auto& hit : outcome.hits) {
    ++per_folder[hit.path.parent_path().lexically_relative(root_).string()];
    EXPECT_TRUE(paths.insert(hit.path).second) << hit.path;
    EXPECT_EQ(hit.root, 0u) << hit.path;
  }
  EXPECT_EQ(per_folder, (std::map<std::string, int>{{"z_links", linked},
                                                    {"z_links/again", kFiles},
                                                    {"d3", kFiles},
                                                    {"d1", kFiles - linked},
                                                    {"d0", kFiles}}));
  EXPECT_EQ(outcome.files_searched, outcome.hits.size());
}

TEST_F(Walk, SizeBinaryAndDecoding) {
  const std::string line = "needle\n";
  std::string exact(4194304, 'a');
  exact.replace(0, line.size(), line);
  write("exact.txt", exact);
  write("over.txt", exact + "a");
  std::string form_feed(100, 'b');
  form_feed[0] = 'n';
  form_feed.replace(0, 6, "needle");
  form_feed[50] = '\f';
  write("form_feed.txt", form_feed);
  write("crlf.txt", "one\r\n  needle here \r\nthree");
  write("latin1.txt", "caf\xe9 needle\n");
  write("empty.txt", "");
  const SearchOutcome outcome = run({{root_, RootKind::Project}}, "needle");
  EXPECT_EQ(listed(outcome),
            (std::vector<std::string>{"crlf.txt:2:3 needle here", "exact.txt:1:1 needle",
                                      "latin1.txt:1:6 caf\u00e9 needle"}));
  EXPECT_EQ(outcome.files_searched, 4u) << "crlf, empty, exact and latin1; not over or form feed";
}

TEST_F(Walk, TheHitLimitAndLinesSharingTheirText) {
  struct Case {
    std::size_t matches;
    std::size_t hits;
    bool truncated;
  };
  for (const Case& c : {Case{2000, 2000, false}, Case{2001, 2000, true}}) {
    fs::remove_all(root_);
    // Two matches a line in the first file, the rest in the second.
    std::string pairs;
    for (std::size_t i = 0; i < c.matches / 2; ++i) pairs += "\tab ab\n";
    write("a.txt", pairs);
    write("b.txt", std::string(c.matches % 2 ? "ab\n" : "none\n"));
    const SearchOutcome outcome = run({{root_, RootKind::Project}}, "ab");
    EXPECT_EQ(outcome.hits.size(), c.hits) << c.matches;
    EXPECT_EQ(outcome.truncated, c.truncated) << c.matches;
    ASSERT_GE(outcome.hits.size(), 2u);
    EXPECT_EQ(outcome.hits[0].column, 2u) << "a tab counts as one column";
    EXPECT_EQ(outcome.hits[1].column, 5u);
    EXPECT_EQ(outcome.hits[0].text.get(), outcome.hits[1].text.get()) << "one copy per line";
    EXPECT_NE(outcome.hits[1].text.get(), outcome.hits[2].text.get());
  }
}

// Small files are matched many at a time: each hit still names its own file, line and column,
// whether the file before it ends its last line or not, is empty, was decoded, or is large
// enough to be matched alone between them; and a run stopped by the hit limit counts only
// the files up to the one it stopped in.
TEST_F(Walk, FilesMatchedTogetherKeepTheirOwnPlaces) {
  write("a.txt", "needle\nx needle");
  write("b.txt", "");
  write("c.txt", "\n\nneedle\n");
  write("d.txt", "one\r\n needle\r\n");
  write("e.txt", "e\nneedle\n" + std::string(70'000, 'e') + "\nneedle");
  write("f.txt", "needle");
  std::string lines;
  for (int i = 0; i < 99; ++i) lines += "lda #" + std::to_string(1000 + i) + " ; counting\n";
  std::vector<std::string> expected{"a.txt:1:1 needle", "a.txt:2:3 x needle", "c.txt:3:1 needle",
                                    "d.txt:2:2 needle", "e.txt:2:1 needle",   "e.txt:4:1 needle",
                                    "f.txt:1:1 needle"};
  for (int i = 10; i < 60; ++i) {
    write("g" + std::to_string(i) + ".txt", lines + "  \u00e9 needle\n");
    expected.push_back("g" + std::to_string(i) + ".txt:100:5 \u00e9 needle");
  }
  for (const SearchOptions options :
       {SearchOptions{.match_case = true}, SearchOptions{}, SearchOptions{.whole_word = true}}) {
    const SearchOutcome outcome = run({{root_, RootKind::Project}}, "needle", options);
    EXPECT_EQ(listed(outcome), expected);
    EXPECT_EQ(outcome.files_searched, 56u);
  }

  fs::remove_all(root_);
  std::string pairs;
  for (int i = 0; i < 300; ++i) pairs += "ab\n";
  for (int i = 0; i < 10; ++i) write("x" + std::to_string(i) + ".txt", pairs);
  const SearchOutcome stopped = run({{root_, RootKind::Project}}, "ab");
  EXPECT_TRUE(stopped.truncated);
  ASSERT_EQ(stopped.hits.size(), 2000u);
  SearchOutcome last;
  last.hits = {stopped.hits.back()};
  EXPECT_EQ(listed(last).front(), "x6.txt:200:1 ab");
  EXPECT_EQ(stopped.files_searched, 7u) << "x0 to x6: the match over the limit is in x6";
}

// What the matcher cannot finish is said, and no more of a file is given up than that: a line
// the expression engine's limits stop is left for the lines after it, and the hits of one long
// line cost no more than the text they lie in, so the limit of hits still ends such a file.
TEST_F(Walk, TheMatcherGivesUpOnlyWhatItCannotFinishAndSaysSo) {
  write("a.txt", "needle\n" + std::string(40, 'a') + " b\n  needle\n");
  write("b.txt", "needle\n");
  SearchOutcome outcome =
      run({{root_, RootKind::Project}}, "needle|(a+)+b", {.match_case = true, .regex = true});
  EXPECT_EQ(listed(outcome),
            (std::vector<std::string>{"a.txt:1:1 needle", "a.txt:3:3 needle", "b.txt:1:1 needle"}));
  EXPECT_EQ(outcome.files_searched, 2u);
  EXPECT_EQ(outcome.files_partly_searched, 1u) << "the line of a's in a.txt";

#if !defined(__SANITIZE_ADDRESS__)
  // One line of exactly 4 MiB holding 2,100 matches, a two-byte character before each. (Not
  // under the sanitizers: their matcher can spend the file's half-second budget on this line
  // on a busy machine, and the file is then rightly given up.)
  fs::remove_all(root_);
  const std::string piece = "\u00e9" + std::string(1988, 'x') + "needle";
  std::string line;
  for (int i = 0; i < 2100; ++i) line += piece;
  line.resize(4194304, 'x');
  write("long.txt", line);
  outcome = run({{root_, RootKind::Project}}, "needle");
  EXPECT_EQ(outcome.hits.size(), 2000u);
  EXPECT_TRUE(outcome.truncated);
  EXPECT_EQ(outcome.files_partly_searched, 0u);
  ASSERT_EQ(outcome.hits.size(), 2000u);
  // Each piece is 1,995 characters: the k-th match (from 0) starts after k + 1 of them, less
  // its own "needle".
  for (const std::uint64_t k : {0u, 1u, 1999u})
    EXPECT_EQ(outcome.hits[k].column, 1 + (k + 1) * 1995 - 6) << k;
#endif
}

TEST_F(Walk, OptionsAndPatterns) {
  write("a.asm", "  LDA #1\n  ldax\n#define X\nx#define Y\nbaaa b\n");
  const std::vector<SearchRoot> roots{{root_, RootKind::Project}};
  struct Case {
    const char* pattern;
    SearchOptions options;
    std::vector<std::string> hits;
  } cases[] = {
      {"lda", {}, {"a.asm:1:3 LDA #1", "a.asm:2:3 ldax"}},
      {"lda", {.whole_word = true}, {"a.asm:1:3 LDA #1"}},
      {"#define", {.match_case = true, .whole_word = true}, {"a.asm:4:2 x#define Y"}},
      {"a*", {.match_case = true, .regex = true}, {"a.asm:2:5 ldax", "a.asm:5:2 baaa b"}},
      {"^  l", {.match_case = true, .regex = true}, {"a.asm:2:1 ldax"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listed(run(roots, c.pattern, c.options)), c.hits) << c.pattern;

  auto broken = search::run_search(roots, "(", search::pack_options({.regex = true}));
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().empty());
  auto empty = search::run_search(roots, "", 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->files_searched, 0u);
  EXPECT_EQ(empty->roots, roots);
}

TEST_F(Walk, AWalkNobodyWaitsForStopsAtItsNextFile) {
  for (int i = 0; i < 10; ++i) write("f" + std::to_string(i) + ".txt", "x\n");
  for (int d = 0; d < 30; ++d)
    for (int i = 0; i < 20; ++i)
      write("d" + std::to_string(d) + "/f" + std::to_string(i) + ".txt", "x\n");
  // However many files the threads have read ahead, the run ends where the question was
  // answered no, and each file before it was asked for once.
  for (const int answered : {3, 10, 11, 257, 610}) {
    int asked = 0;
    auto answer = search::run_search({{root_, RootKind::Project}}, "x", 0,
                                     [&] { return ++asked <= answered; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->files_searched, static_cast<std::uint64_t>(std::min(answered, 610)))
        << answered;
    EXPECT_EQ(answer->hits.size(), answer->files_searched) << answered;
    EXPECT_EQ(asked, std::min(answered + 1, 610)) << answered;
  }
}

// Many folders searched on several threads: the hits come in the walk's order and the limit
// of hits stops the run in the file that holds the match over it, as a walk of one file after
// the other would; files that are binary or too large among them change nothing.
TEST_F(Walk, TheThreadsKeepTheWalksOrderAndItsLimit) {
  for (int d = 0; d < 40; ++d) {
    const std::string folder = "f" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    for (int g = 0; g < 20; ++g) {
      const std::string file = folder + "/g" + std::string(g < 10 ? "0" : "") + std::to_string(g);
      write(file + ".txt", "ab\nx ab\n  ab ab\n");
      if (g % 7 == 3) write(file + ".bin", std::string("ab\0", 3));
    }
    if (d % 9 == 0) write(folder + "/huge.txt", std::string(4194305, 'b') + "ab");
  }
  for (const SearchOptions options :
       {SearchOptions{.match_case = true}, SearchOptions{.match_case = true, .regex = true}}) {
    for (int again = 0; again < 3; ++again) {
      const SearchOutcome outcome = run({{root_, RootKind::Project}}, "ab", options);
      ASSERT_EQ(outcome.hits.size(), 2000u);
      EXPECT_TRUE(outcome.truncated);
      // Four matches a file: the 2001st is the first of the 501st file, the folders walked
      // from the last: f39 to f15 make 500 files, so it is f14's first.
      EXPECT_EQ(outcome.files_searched, 501u);
      const std::vector<std::string> hits = listed(outcome);
      EXPECT_EQ(hits[0], "f39/g00.txt:1:1 ab");
      EXPECT_EQ(hits[3], "f39/g00.txt:3:6 ab ab");
      EXPECT_EQ(hits[4], "f39/g01.txt:1:1 ab");
      EXPECT_EQ(hits[80], "f38/g00.txt:1:1 ab");
      EXPECT_EQ(hits[1999], "f15/g19.txt:3:6 ab ab");
    }
  }
}

}  // namespace
}  // namespace run_search_test

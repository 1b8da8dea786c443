// Reading a file at HEAD or in the index, writing an index entry, and reverting or unstaging
// one hunk, against real repositories made with the system's git.
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/hunk_revert.hpp"
#include "vessmer-editor/src/comparison/request.hpp"
#include "vessmer-editor/tests/comparison/hostile_repo.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"

#include <gtest/gtest.h>

#include "vessmer-text/src/document.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"

namespace hunk {
namespace hunk_revert_peer_test {

using comparison::DiffSide;
using comparison::GdiffError;
using comparison::StatusText;
using comparison::StatusTone;
using namespace comparison::testing;
using vessmer_text::Rope;

// The variable exists so that the registration runs during static initialization, before the tests
// start. GoogleTest takes ownership of the environment object and deletes it, so nothing here may
// delete it or keep another owner.
[[maybe_unused]] const auto* const isolated = ::testing::AddGlobalTestEnvironment(new IsolatedGit);

// Latin-1 with CR LF endings and a PETSCII-ish control byte: nothing here is UTF-8.
const std::string kCommitted = "caf\xE9\r\nline two\r\n\x93\xC1 three\r\nfour\r\nfive \xFF\r\n";

// Each test gets a fresh temporary folder and a repository whose single commit holds kCommitted as
// src/game.bas. The helpers look at three separate places: the index through git, the working file
// on disk, and decoded text as the panes would hold it. A test can therefore show that one of them
// changed while the others did not.
class HunkRepo : public ::testing::Test {
 protected:
  HunkRepo() : repo_(tmp_ / "repo") {
    repo_.write("src/game.bas", kCommitted);
    repo_.commit("first");
  }
  std::string file() const { return repo_ / "src/game.bas"; }
  // Asks git for the blob behind the index entry (`:path` names the staged version) and does not
  // go through show_at_revision, so a check on a write does not lean on the reader that other
  // tests cover. A failed run yields a marker that equals none of the expected contents, so the
  // comparison fails with a readable message.
  std::string index_bytes() const {
    const std::string arguments[] = {"-p", ":src/game.bas"};
    auto shown = git::run(repo_.path(), "cat-file", arguments);
    return shown ? shown->stdout_bytes : "<unreadable>";
  }
  // Decodes raw bytes first, because the fixture is not valid UTF-8 and Rope::from_utf8 takes text
  // that is. Offsets into the result count characters, which is what the carets below are given
  // in.
  static Rope text_of(std::string_view bytes) {
    return Rope::from_utf8(vessmer_text::codec::decode_text(bytes).text);
  }
  static std::string read(const std::string& path) {
    return platform::files::read_file(path, 1 << 20).value_or("<unreadable>");
  }

  // tmp_ has to stay declared before repo_: members are initialized in declaration order, and the
  // constructor builds the repository's path from tmp_. Destruction runs the other way, so the
  // folder outlives the repository object.
  Folder tmp_;
  Repo repo_;
};

// After the add, HEAD and the index hold different bytes for the same path, so a read that ignored
// its second argument would fail one of the two checks. False selects HEAD and true the index.
TEST_F(HunkRepo, FilesAreReadAtHeadAndInTheIndexByteForByte) {
  repo_.write("src/game.bas", kCommitted + "six\r\n");
  repo_.git({"add", "src/game.bas"});
  EXPECT_EQ(git::show_at_revision(file(), false), kCommitted);
  EXPECT_EQ(git::show_at_revision(file(), true), kCommitted + "six\r\n");
}

TEST_F(HunkRepo, MissingVersionsAndFoldersOutsideARepositoryAreNamed) {
  repo_.write("new.txt", "x\n");
  // A second temporary folder, apart from the one that holds the repository, so that a search
  // upward from loose.txt does not meet the fixture's .git.
  const Folder outside;
  write_file(outside / "loose.txt", "x\n");
  struct Case {
    const char* name;
    std::string path;
    bool from_index;
    std::string status;
  };
  const Case cases[] = {
      {"untracked, from the index", repo_ / "new.txt", true,
       "gdiff: file is not in the index (untracked)"},
      {"untracked, from HEAD", repo_ / "new.txt", false,
       "gdiff: file has no committed version (untracked or newly added)"},
      {"outside a repository", outside / "loose.txt", true, "gdiff: not inside a git repository"},
  };
  // The errors are compared as the finished status line, so the table fixes the wording as well as
  // the kind. ASSERT_FALSE comes first because error() may not be read from a result that holds a
  // value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shown = git::show_at_revision(c.path, c.from_index);
    ASSERT_FALSE(shown.has_value());
    EXPECT_EQ(gdiff::status_message(shown.error()), c.status);
  }
  // Staging needs an index entry to take the mode from.
  const auto untracked = git::stage_blob(repo_ / "new.txt", "y\n");
  ASSERT_FALSE(untracked.has_value());
  EXPECT_EQ(untracked.error(), (GdiffError{GdiffError::Untracked{true}}));
  const auto outside_staged = git::stage_blob(outside / "loose.txt", "y\n");
  ASSERT_FALSE(outside_staged.has_value());
  EXPECT_EQ(outside_staged.error(), (GdiffError{GdiffError::NotInRepository{}}));
}

TEST_F(HunkRepo, AStagedBlobKeepsItsBytesAndTheEntrysMode) {
  repo_.write("run.sh", "#!/bin/sh\n");
  // The executable bit is set before the commit so that the index records mode 100755. Had
  // stage_blob written a default mode in place of the entry's own, the check on `ls-files --stage`
  // would see 100644.
  ASSERT_EQ(::chmod((repo_ / "run.sh").c_str(), 0755), 0);
  // A filter that would rewrite the content must not run on bytes that are already the index's.
  repo_.write(".gitattributes", "*.bas text eol=crlf working-tree-encoding=ISO-8859-1\n");
  repo_.commit("more");

  ASSERT_TRUE(git::stage_blob(repo_ / "run.sh", "#!/bin/sh\necho \xE9\r\n").has_value());
  // `ls-files --stage` prints the mode first, so the first six characters are the mode alone.
  EXPECT_EQ(repo_.git({"ls-files", "--stage", "run.sh"}).substr(0, 6), "100755");
  const std::string arguments[] = {"-p", ":run.sh"};
  EXPECT_EQ(git::run(repo_.path(), "cat-file", arguments)->stdout_bytes,
            "#!/bin/sh\necho \xE9\r\n");

  // This is the path the attributes match. Passed through them, CR LF would be stored as LF and
  // \xE9 would become the two UTF-8 bytes \xC3\xA9, so getting the same bytes back shows that no
  // conversion ran.
  ASSERT_TRUE(git::stage_blob(file(), "caf\xE9\r\n").has_value());
  EXPECT_EQ(index_bytes(), "caf\xE9\r\n");
  EXPECT_EQ(read(file()), kCommitted);  // the working file is not touched
}

TEST_F(HunkRepo, RevertingAHunkInTheWorkingBufferRestoresHeadsBytes) {
  const std::string working = "caf\xE9\r\nline 2\r\n\x93\xC1 three\r\nfour\r\nfive \xFF\r\nsix\r\n";
  repo_.write("src/game.bas", working);
  auto document =
      vessmer_text::TextDocument::from_decoded(vessmer_text::codec::decode_text(working));
  const auto head = git::show_at_revision(file(), false);
  ASSERT_TRUE(head.has_value());
  const Rope head_text = text_of(*head);
  // The diff is taken over the decoded texts, the same two ropes that plan_revert then receives.
  // Its line numbers have to describe exactly those ropes, or the planned span would point at
  // other lines.
  const auto diffed = diff::diff_lines(head_text.to_string(), document.rope().to_string());

  // The caret on "line 2".
  const auto planned = plan_revert(diffed.ops, DiffSide::New, {head_text, {}},
                                   {document.rope(), document.metadata().encoding}, CharOffset{7});
  ASSERT_TRUE(planned.has_value()) << planned.error().text;
  EXPECT_EQ(planned->status.text, "reverted 1 line at 2 (undo to keep them)");
  // Planning changes nothing in the document; the replacement is applied here, inside an undo
  // group closed by commit_pending.
  document.begin_group();
  ASSERT_TRUE(document
                  .replace(planned->replacement.span.start, planned->replacement.span.end,
                           planned->replacement.text)
                  .has_value());
  document.commit_pending();
  // encode() turns the text back into the file's own encoding and line ends, so this compares
  // bytes: the untouched \xE9, \x93\xC1 and \xFF must survive the round trip.
  EXPECT_EQ(document.encode(), kCommitted + "six\r\n");
}

TEST_F(HunkRepo, UnstagingOneHunkLeavesTheOtherStagedAndEveryOtherByte) {
  const std::string staged = "caf\xE9\r\nline 2\r\n\x93\xC1 three\r\nfour\r\nfive \xFF!\r\n";
  repo_.write("src/game.bas", staged);
  repo_.git({"add", "src/game.bas"});
  // The working file gets a line that is never staged. Unstaging works on the index alone, so this
  // line must still be on disk afterwards and must not turn up in the index.
  const std::string worktree = staged + "unstaged work\r\n";
  repo_.write("src/game.bas", worktree);

  const auto index = git::show_at_revision(file(), true);
  ASSERT_TRUE(index.has_value());
  const Rope head_text = text_of(kCommitted);
  const Rope index_text = text_of(*index);
  const auto diffed = diff::diff_lines(head_text.to_string(), index_text.to_string());

  // The caret on the last line of the index pane: its hunk goes back to HEAD's bytes.
  const std::size_t caret = index_text.line_to_char(4, vessmer_text::LineBreaks::LfOnly).value + 2;
  const auto done =
      unstage_hunk(file(), diffed.ops, DiffSide::New, head_text, index_text, CharOffset{caret});
  ASSERT_TRUE(done.has_value()) << done.error().text;
  const std::string expected = "caf\xE9\r\nline 2\r\n\x93\xC1 three\r\nfour\r\nfive \xFF\r\n";
  EXPECT_EQ(done->index_bytes, expected);
  EXPECT_EQ(index_bytes(), expected);
  EXPECT_EQ(done->snapshot, vessmer_text::codec::decode_text(expected));
  // The caret returned is the start of the restored line, not the offset passed in, which was two
  // characters further along.
  EXPECT_EQ(done->caret, index_text.line_to_char(4, vessmer_text::LineBreaks::LfOnly));
  EXPECT_EQ(done->status, (StatusText{"unstaged 1 line at 5", StatusTone::Plain}));
  EXPECT_EQ(read(file()), worktree);
  EXPECT_EQ(git::show_at_revision(file(), false), kCommitted);
}

TEST_F(HunkRepo, UnstagingRefusesWhenTheIndexOrHeadMovedOn) {
  const std::string staged = "caf\xE9\r\nline 2\r\n\x93\xC1 three\r\nfour\r\nfive \xFF\r\n";
  repo_.write("src/game.bas", staged);
  repo_.git({"add", "src/game.bas"});
  const Rope head_text = text_of(kCommitted);
  const Rope index_text = text_of(staged);
  const auto diffed = diff::diff_lines(head_text.to_string(), index_text.to_string());
  // The lambda keeps using the texts and the diff taken at the start, as an open diff view would.
  // Each call below therefore compares the same old snapshots with whatever the repository holds
  // by then.
  const auto unstage = [&] {
    return unstage_hunk(file(), diffed.ops, DiffSide::New, head_text, index_text, CharOffset{7});
  };

  repo_.write("src/game.bas", staged + "more\r\n");
  repo_.git({"add", "src/game.bas"});
  EXPECT_EQ(unstage().error(),
            (StatusText{"revert: the index changed since this diff opened — reopen :gdiff staged",
                        StatusTone::Attention}));
  EXPECT_EQ(index_bytes(), staged + "more\r\n");

  repo_.write("src/game.bas", staged);
  repo_.git({"add", "src/game.bas"});
  repo_.write("other.txt", "x\n");
  repo_.git({"add", "other.txt"});
  // The pathspec after `--` limits the commit to other.txt. Without it the staged src/game.bas
  // would be committed too, and this step would become the refusal tested last.
  repo_.git({"commit", "-q", "-m", "moved", "--", "other.txt"});
  EXPECT_TRUE(unstage().has_value());  // HEAD moved, but the file in it did not

  // The successful call above put HEAD's bytes back in the index, so the change is staged again
  // before it is committed. The index then equals the snapshot and HEAD's file does not, which
  // isolates the HEAD check.
  repo_.write("src/game.bas", staged);
  repo_.git({"add", "src/game.bas"});
  repo_.git({"commit", "-q", "-m", "file moved"});
  EXPECT_EQ(unstage().error(),
            (StatusText{"revert: HEAD changed since this diff opened — reopen :gdiff staged",
                        StatusTone::Attention}));
  EXPECT_EQ(index_bytes(), staged);
}

// With no version in HEAD the old side is empty, and the whole file is one inserted hunk of two
// lines. Reverting it leaves an entry with empty content and mode 100644; the path is not dropped
// from the index.
TEST_F(HunkRepo, AFileNewInTheIndexUnstagesFromAnEmptyHead) {
  repo_.write("added.txt", "one\ntwo\n");
  repo_.git({"add", "added.txt"});
  const Rope head_text = text_of("");
  const Rope index_text = text_of("one\ntwo\n");
  const auto diffed = diff::diff_lines("", "one\ntwo\n");
  const auto done = unstage_hunk(repo_ / "added.txt", diffed.ops, DiffSide::New, head_text,
                                 index_text, CharOffset{0});
  ASSERT_TRUE(done.has_value()) << done.error().text;
  EXPECT_EQ(done->status.text, "unstaged 2 lines at 1");
  EXPECT_EQ(repo_.git({"ls-files", "--stage", "added.txt"}).substr(0, 6), "100644");
  const std::string arguments[] = {"-p", ":added.txt"};
  EXPECT_EQ(git::run(repo_.path(), "cat-file", arguments)->stdout_bytes, "");
}

TEST(UntrustedHunk, ReadingStartsNothingAndUnstagingWaitsForTrust) {
  const Folder tmp;
  const HostileRepo hostile(tmp);
  const std::string path = hostile.repo() / "a.txt";
  // Its index cannot tell that a.txt changed: git learns it only by reading the file through
  // the repository's filter.
  hostile.write_unseen("a.txt", "two\n");

  // The change as the comparison reads it, HEAD against the working tree.
  auto head = baseline::resolve(hostile.path(), "HEAD", comparison::BaselineMode::Direct);
  ASSERT_TRUE(head) << head.error().display();
  const auto compared = comparison::resolve_repository(
      comparison::CompareRequest{comparison::CompareRequest::Scan{*head, {}}});
  ASSERT_TRUE(compared) << compared.error().display();
  const auto& changes = std::get<comparison::ScanResult>(compared->value).changes;
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].path, "a.txt");
  EXPECT_EQ(joined(hostile.marks()), "");

  // Staged, its two snapshots read as :gdiff staged reads them.
  hostile.repo().git({"add", "a.txt"});
  // The add above is an ordinary git command and may leave marks of its own. They are cleared so
  // that the empty check that follows speaks for the two reads alone.
  hostile.clear_marks();
  EXPECT_EQ(git::show_at_revision(path, false), "one\n");
  EXPECT_EQ(git::show_at_revision(path, true), "two\n");
  EXPECT_EQ(joined(hostile.marks()), "");

  const Rope head_text = Rope::from_utf8("one\n");
  const Rope index_text = Rope::from_utf8("two\n");
  const auto diffed = diff::diff_lines("one\n", "two\n");
  const auto unstage = [&] {
    return unstage_hunk(path, diffed.ops, DiffSide::New, head_text, index_text, CharOffset{0});
  };
  // The refusal has to come before the index is written. The text names the filter commands and
  // the hook, and the TrustAsk carries the repository and the same three names as data. The empty
  // marks and the blob still reading "two" show that nothing ran and nothing was stored.
  const auto refused = unstage();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            (StatusText{"revert: this repository is not trusted, and git would run what it "
                        "names: filter.evil.clean, filter.evil.smudge, hooks/post-index-change",
                        StatusTone::Attention,
                        comparison::TrustAsk{hostile.path(),
                                             {"filter.evil.clean", "filter.evil.smudge",
                                              "hooks/post-index-change"}}}));
  EXPECT_EQ(joined(hostile.marks()), "");
  const std::string staged[] = {"-p", ":a.txt"};
  EXPECT_EQ(git::run(hostile.path(), "cat-file", staged)->stdout_bytes, "two\n");

  // Trusted, the index is written and git runs the repository's hook as it always would.
  ASSERT_EQ(git_trust::trust(hostile.path(), git_trust::default_trust_file()), std::nullopt);
  const auto done = unstage();
  ASSERT_TRUE(done.has_value()) << done.error().text;
  EXPECT_EQ(git::run(hostile.path(), "cat-file", staged)->stdout_bytes, "one\n");
  EXPECT_TRUE(hostile.marked("hook-post-index-change")) << joined(hostile.marks());
}

}  // namespace hunk_revert_peer_test
}  // namespace hunk

// Object readers, the comparison scan and rename detection on real repositories.
#include "vessmer-editor/src/comparison/cat_file.hpp"
#include "vessmer-editor/src/comparison/rename.hpp"
#include "vessmer-editor/src/comparison/request.hpp"
#include "vessmer-editor/tests/comparison/hostile_repo.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comparison {
namespace scan_peer_test {

using namespace comparison::testing;
using namespace std::string_literals;
using E = ComparisonError;

// Runs the comparison against real repositories on disk. A Scan test builds a history with Repo,
// alters the working tree and calls scan_of, which resolves HEAD through head_of, sends a Scan
// request and returns the result that change_at then searches by path. Other tests call the object
// reader, read_current_side and detect_renames directly. The helpers record a failure and hand
// back an empty value instead of stopping, so a test that goes on to dereference a result asserts
// it first where the entry could be missing.
Baseline head_of(const Repo& repo) {
  auto resolved = baseline::resolve(repo.path(), "HEAD", BaselineMode::Direct);
  // The streamed text is evaluated only when the expectation fails, so error() is not called on a
  // result that holds a value.
  EXPECT_TRUE(resolved) << resolved.error().display();
  return resolved.value_or(Baseline{});
}

ScanResult scan_of(const Repo& repo, const std::vector<OpenDocument>& documents = {}) {
  auto answered =
      resolve_repository(CompareRequest{CompareRequest::Scan{head_of(repo), documents}});
  EXPECT_TRUE(answered) << answered.error().display();
  // EXPECT_TRUE does not leave the function, so this return keeps the code below from reading the
  // value of a failed answer.
  if (!answered) return {};
  return std::get<ScanResult>(answered->value);
}

// The pointer leads into result.changes, so the ScanResult must be a named variable that outlives
// it. Null means that the scan reported no change at that path.
const ChangedFile* change_at(const ScanResult& result, std::string_view path) {
  for (const auto& c : result.changes) {
    if (c.path == path) return &c;
  }
  return nullptr;
}

SideContent text_side(std::string text, bool executable = false) {
  return SideContent{SideContent::File{executable, FileBody{FileBody::Text{std::move(text)}}}};
}

// Names come in readdir's order, which is unspecified, and a folder that cannot be opened gives an
// empty list.
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

TEST(ObjectReader, LimitsMissingObjectsAndTrees) {
  Folder tmp;
  Repo repo(tmp / "r");
  // Exactly 8 MiB, the largest size that is still read; the next file is one byte longer and must
  // be refused.
  repo.write("exact", std::string(8388608, 'x'));
  repo.write("over", std::string(8388609, 'y'));
  repo.write("empty", "");
  repo.commit("objects");
  auto reader = cat_file::start_reader(repo.path());
  ASSERT_TRUE(reader) << reader.error().display();
  auto read = [&](const std::string& name, const std::string& mode = "100644") {
    auto got = cat_file::read_object(*reader, ObjectQuery{mode, name});
    EXPECT_TRUE(got) << got.error().display();
    return got.value_or(ObjectRead{});
  };
  // The reader has a check stream for an object's kind and size and a batch stream for its bytes.
  // The batch stream stays unset until some object passes the checks, which the expectations on it
  // below follow step by step.
  EXPECT_FALSE(reader->batch);
  const auto tree = repo.git({"rev-parse", "HEAD^{tree}"});
  // A commit is what mode 160000 stands for, so a tree id under that mode is reported as a
  // mismatch, naming both the kind found and the mode recorded.
  EXPECT_EQ(std::get<UnreadableReason>(read(tree, "160000")).display(),
            "git: " + tree + " is a tree where the tree records mode 160000");
  const auto over = repo.git({"rev-parse", "HEAD:over"});
  EXPECT_EQ(std::get<UnreadableReason>(read(over)),
            (UnreadableReason{UnreadableReason::TooLarge{8388609, 8388608}}));
  EXPECT_FALSE(reader->batch);  // nothing was read yet
  EXPECT_EQ(std::get<std::string>(read(repo.git({"rev-parse", "HEAD:exact"}))).size(), 8388608u);
  EXPECT_EQ(std::get<std::string>(read(repo.git({"rev-parse", "HEAD:empty"}))), "");
  // Forty ones form a valid id, so the lookup itself must report the object as missing, not the id
  // as malformed.
  const std::string nothing(40, '1');
  EXPECT_EQ(std::get<UnreadableReason>(read(nothing)).display(),
            "git: object " + nothing + " is not in this repository");
  EXPECT_TRUE(reader->batch);
  // Once the check stream is finished, a later request has to come back as an error instead of
  // being written to a closed stream.
  cat_file::finish(reader->check);
  EXPECT_EQ(cat_file::request(reader->check, "x").error(),
            (ComparisonError{E::GitOutputUnreadable{"cat-file", "request stream already closed"}}));
}

TEST(Scan, CleanTreeWithoutDocumentsFindsNothing) {
  Folder tmp;
  Repo repo(tmp / "r");
  repo.write("a.s", "a\n");
  repo.commit("one");
  const auto result = scan_of(repo);
  EXPECT_TRUE(result.changes.empty());
  EXPECT_TRUE(result.documents.empty());
  EXPECT_TRUE(result.notes.empty());
  // This equality holds because Folder has already resolved symbolic links in its path.
  EXPECT_EQ(result.baseline.repository_root, repo.path());
}

TEST(Scan, KindsOfChangeInAWorkingTree) {
  Folder tmp;
  Repo repo(tmp / "r");
  repo.write("mod.s", "one\n");
  repo.write("crlf.s", "a\nb\n");
  // A lone 0xe9 is é in Latin-1 and invalid as UTF-8. The file is later rewritten with é in UTF-8,
  // so its bytes change while its text does not, and the expected kind is EncodingOnly.
  repo.write("latin.s", "caf\xe9\n");
  repo.write("tool.sh", "echo\n");
  repo.write("gone.s", "bye\n");
  repo.write("open.s", "kept\n");
  repo.write("same.s", "same\n");
  repo.write("deleted-but-open.s", "was\n");
  // A file really named * would match every path if git took the name as a wildcard, so this entry
  // checks that names are passed literally.
  repo.write("*", "star\n");
  repo.write("lib/x.s", "x\n");
  // Paired with lib/x.s to fix the order of results: by plain bytes '-' sorts before '/', yet
  // lib/x.s is expected first because paths are compared by component.
  repo.write("lib-old.s", "lo\n");
  repo.write("bin", "\x01\x02\x03"s);
  repo.write("dir-now", "file\n");
  repo.commit("base");

  repo.write("mod.s", "two\n");
  repo.write("crlf.s", "a\r\nb\r\n");
  repo.write("latin.s", "café\n");
  ::chmod((repo / "tool.sh").c_str(), 0755);
  ::unlink((repo / "gone.s").c_str());
  ::unlink((repo / "deleted-but-open.s").c_str());
  repo.write("*", "star changed\n");
  repo.write("lib/x.s", "x2\n");
  repo.write("lib-old.s", "lo2\n");
  repo.write("new.s", "fresh\n");
  repo.write("bin", "\x01\x02\x04"s);
  ::unlink((repo / "dir-now").c_str());
  repo.write("dir-now/inner", "i\n");
  ::symlink("target", (repo / "link").c_str());

  // Covers four situations: a document that differs from disk, one that equals it, one whose file
  // is deleted, and one beside the repository. The last must show up in neither the changes nor
  // the documents, and must not leave a note.
  const std::vector<OpenDocument> documents = {
      {repo / "open.s", 7, 3, "edited\n"},
      {repo / "same.s", 8, 1, "same\n"},
      {repo / "deleted-but-open.s", 9, 2, "was\n"},
      {tmp / "outside.s", 10, 1, "x"},
  };
  const auto result = scan_of(repo, documents);
  std::vector<std::pair<std::string, ChangeKind>> kinds;
  for (const auto& c : result.changes) kinds.emplace_back(c.path, c.kind);
  // The list is in result order, so the comparison also checks sorting. Replacing the file dir-now
  // by a folder gives two entries, a type change at the old path and an addition for the file
  // inside. same.s is missing because nothing differs.
  const std::vector<std::pair<std::string, ChangeKind>> expected = {
      {"*", ChangeKind::Modified},           {"bin", ChangeKind::Modified},
      {"crlf.s", ChangeKind::EncodingOnly},  {"dir-now", ChangeKind::TypeChanged},
      {"dir-now/inner", ChangeKind::Added},  {"gone.s", ChangeKind::Deleted},
      {"latin.s", ChangeKind::EncodingOnly}, {"lib/x.s", ChangeKind::Modified},
      {"lib-old.s", ChangeKind::Modified},   {"link", ChangeKind::Added},
      {"mod.s", ChangeKind::Modified},       {"new.s", ChangeKind::Added},
      {"open.s", ChangeKind::Modified},      {"tool.sh", ChangeKind::ModeChanged},
  };
  EXPECT_EQ(kinds, expected);

  const auto* open = change_at(result, "open.s");
  ASSERT_NE(open, nullptr);
  // On disk open.s still equals HEAD, so the edit exists only in the document. mod.s below was
  // changed on disk and must not carry the flag.
  EXPECT_TRUE(open->unsaved_only);
  EXPECT_EQ(open->current_source, CurrentSource::Document);
  EXPECT_EQ(open->current, text_side("edited\n"));
  EXPECT_EQ(open->document, (ComparedDocument{repo / "open.s", 7, 3}));
  EXPECT_EQ(open->absolute_path, repo / "open.s");
  EXPECT_EQ(change_at(result, "mod.s")->baseline, text_side("one\n"));
  EXPECT_FALSE(change_at(result, "mod.s")->unsaved_only);
  EXPECT_EQ(change_at(result, "gone.s")->current_source, CurrentSource::NotPresent);
  EXPECT_EQ(change_at(result, "tool.sh")->current, text_side("echo\n", true));
  EXPECT_EQ(change_at(result, "bin")->current.description(), "a binary file of 3 bytes");
  EXPECT_EQ(change_at(result, "link")->current.description(), "a symbolic link to target");
  EXPECT_EQ(change_at(result, "dir-now")->current, SideContent{SideContent::Directory{}});
  // The deleted file that is still open compares as the document's text: unchanged.
  EXPECT_EQ(change_at(result, "deleted-but-open.s"), nullptr);
  EXPECT_EQ(result.documents, (std::vector<ComparedDocument>{{repo / "open.s", 7, 3},
                                                             {repo / "same.s", 8, 1},
                                                             {repo / "deleted-but-open.s", 9, 2}}));
  EXPECT_TRUE(result.notes.empty());
}

TEST(Scan, RenamesFromGitAndByContent) {
  Folder tmp;
  Repo repo(tmp / "r");
  const std::string body = "line one\nline two\nline three\nline four\n";
  repo.write("staged-old.s", body);
  repo.write("loose-old.s", "alpha\nbeta\ngamma\ndelta\nepsilon\n");
  repo.commit("base");
  repo.git({"mv", "staged-old.s", "staged-new.s"});
  ::unlink((repo / "loose-old.s").c_str());
  repo.write("loose-new.s", "alpha\nbeta\ngamma\ndelta\nepsilon!\n");  // untracked

  // Pointing the scratch variable at an empty private folder lets the last check see what rename
  // detection leaves behind. The folder compare-keep is made beforehand and has to survive the
  // cleanup.
  Folder scratch;
  ::setenv("ZQM_FS_HELPER_SCRATCH", scratch.path().c_str(), 1);
  ::mkdir((scratch / "compare-keep").c_str(), 0700);
  const auto result = scan_of(repo);
  ::unsetenv("ZQM_FS_HELPER_SCRATCH");
  // Two deletions and two additions collapse into two renames, since a paired deletion is no
  // longer listed by itself.
  ASSERT_EQ(result.changes.size(), 2u);
  const auto& loose = result.changes[0];
  EXPECT_EQ(loose.path, "loose-new.s");
  // git's diff does not list untracked files, so this pair can only come from comparing contents.
  EXPECT_EQ(loose.kind, ChangeKind::Renamed);
  EXPECT_EQ(loose.renamed_from, "loose-old.s");
  EXPECT_EQ(loose.baseline, text_side("alpha\nbeta\ngamma\ndelta\nepsilon\n"));
  ASSERT_TRUE(loose.similarity);
  // The last line gained one character, so the score must stay below 100, whereas the untouched
  // staged file scores exactly 100.
  EXPECT_LT(*loose.similarity, 100);
  const auto& staged = result.changes[1];
  EXPECT_EQ(staged.path, "staged-new.s");
  EXPECT_EQ(staged.kind, ChangeKind::Renamed);
  EXPECT_EQ(staged.renamed_from, "staged-old.s");
  EXPECT_EQ(staged.similarity, 100);
  EXPECT_EQ(staged.shown_path(), "staged-old.s → staged-new.s");
  // The scratch folder is gone; a folder that was there before is left alone.
  EXPECT_EQ(entries_of(scratch.path()), (std::vector<std::string>{"compare-keep"}));
}

TEST(Scan, RenameWhoseOldPathIsBackIsNotPaired) {
  Folder tmp;
  Repo repo(tmp / "r");
  repo.write("a.s", "same words here\nand more\n");
  repo.commit("base");
  repo.git({"mv", "a.s", "b.s"});
  repo.write("a.s", "something else entirely\n");  // untracked again at the old path
  const auto result = scan_of(repo);
  ASSERT_NE(change_at(result, "b.s"), nullptr);
  // a.s exists in HEAD and on disk again, so it is a modification and not a deletion. Without a
  // deletion to pair with, b.s stays an addition even though git saw the move in the index.
  EXPECT_EQ(change_at(result, "b.s")->kind, ChangeKind::Added);
  EXPECT_EQ(change_at(result, "a.s")->kind, ChangeKind::Modified);
}

TEST(Scan, ManyPathsListTheTreeInChunks) {
  Folder tmp;
  Repo repo(tmp / "r");
  // Starting at 1000 gives names of equal width, f1000 to f1128.
  for (int i = 0; i < 129; ++i) repo.write("f" + std::to_string(1000 + i), "v1\n");
  repo.commit("base");
  for (int i = 0; i < 129; ++i) repo.write("f" + std::to_string(1000 + i), "v2\n");
  const auto result = scan_of(repo);
  ASSERT_EQ(result.changes.size(), 129u);
  for (const auto& c : result.changes) {
    EXPECT_EQ(c.kind, ChangeKind::Modified) << c.path;
    // A path whose tree entry was lost between two chunks would have no baseline text, so each of
    // the 129 is checked.
    EXPECT_EQ(c.baseline, text_side("v1\n")) << c.path;
  }
}

TEST(Scan, SubmoduleWorktreeAndBaselineGone) {
  Folder tmp;
  Repo lib(tmp / "lib");
  lib.write("l.s", "l\n");
  lib.commit("lib");
  Repo repo(tmp / "r");
  // git refuses to clone a submodule from a local path by default; the -c setting lifts that for
  // this one command.
  repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", lib.path(), "sub"});
  repo.commit("with sub");
  Repo sub(repo / "sub", false);
  // The submodule is a clone with its own configuration, so it needs an identity before it can
  // commit.
  sub.configure();
  sub.write("l.s", "moved on\n");
  // The new commit moves the submodule away from the one recorded in the outer repository, which
  // is what makes git list it as changed.
  sub.commit("newer");
  const auto result = scan_of(repo);
  const auto* entry = change_at(result, "sub");
  ASSERT_NE(entry, nullptr);
  // The baseline is a recorded commit while the disk holds a folder, hence a type change and not a
  // modification.
  EXPECT_EQ(entry->kind, ChangeKind::TypeChanged);
  EXPECT_TRUE(std::holds_alternative<SideContent::Submodule>(entry->baseline.value));
  EXPECT_EQ(entry->current, SideContent{SideContent::Directory{}});

  // A linked worktree compares its own files.
  repo.git({"worktree", "add", "-q", tmp / "linked"});
  Repo linked(tmp / "linked", false);
  linked.write(".gitmodules", "changed\n");
  const auto in_linked = scan_of(linked);
  // A linked worktree starts with its submodule unpopulated, and that must not count as a change.
  ASSERT_EQ(in_linked.changes.size(), 1u);
  EXPECT_EQ(in_linked.changes[0].absolute_path, tmp / "linked/.gitmodules");

  Baseline stale = head_of(repo);
  // A valid id that names no commit here stands for a baseline that vanished after it was
  // resolved. scan is called directly because scan_of would resolve HEAD afresh.
  stale.base = CommitId{std::string(40, 'e')};
  EXPECT_EQ(scan(stale, {}).error(), (ComparisonError{E::BaselineCommitGone{stale.base}}));
}

TEST(CurrentSide, WorkingTreeEntriesAndDocuments) {
  Folder tmp;
  write_file(tmp / "exact", std::string(8388608, 'x'));
  write_file(tmp / "over", std::string(8388609, 'y'));
  ::mkfifo((tmp / "fifo").c_str(), 0600);
  const SideContent exec_baseline = text_side("old", true);
  const SideContent absent{SideContent::Absent{}};

  const auto exact = read_current_side(tmp / "exact", nullptr, std::nullopt, exec_baseline);
  EXPECT_EQ(exact.source, CurrentSource::Disk);
  EXPECT_EQ(exact.side.raw->size(), 8388608u);
  // The file on disk is not executable. With no mode from the diff, the flag is taken from the
  // baseline, which is executable here.
  EXPECT_TRUE(std::get<SideContent::File>(exact.side.content.value).executable);
  EXPECT_EQ(read_current_side(tmp / "over", nullptr, std::nullopt, absent).side.content,
            (SideContent{SideContent::Unreadable{
                UnreadableReason{UnreadableReason::TooLarge{8388609, 8388608}}}}));
  // Opening a FIFO for reading blocks until a writer appears, so the kind has to be known before
  // any attempt to read.
  EXPECT_EQ(read_current_side(tmp / "fifo", nullptr, std::nullopt, absent).side.content,
            SideContent{SideContent::Special{SpecialKind::Fifo}});
  const auto missing = read_current_side(tmp / "none", nullptr, std::nullopt, absent);
  EXPECT_EQ(missing.source, CurrentSource::NotPresent);
  EXPECT_EQ(missing.side.content, absent);

  // Nothing exists at this path, yet the open document supplies the side, so the source is
  // Document and not NotPresent.
  const OpenDocument document{tmp / "none", 1, 2, "text\n"};
  const auto open = read_current_side(tmp / "none", &document, "100644", exec_baseline);
  EXPECT_EQ(open.source, CurrentSource::Document);
  EXPECT_EQ(open.side.content, text_side("text\n"));  // the diff's new mode wins
  // Raw bytes belong to content read from disk; a document arrives as decoded text and has none.
  EXPECT_FALSE(open.side.raw);
}

TEST(RenameScratch, NoFolderOnlyAddsANote) {
  // The two entries have equal bytes and would be a perfect pair, so their staying apart shows
  // that detection gave up.
  std::vector<ScanEntry> entries(2);
  entries[0].file.kind = ChangeKind::Deleted;
  entries[0].lookup_path = "a";
  entries[0].detection_bytes = "same";
  entries[1].file.kind = ChangeKind::Added;
  entries[1].lookup_path = "b";
  entries[1].detection_bytes = "same";
  const char* saved = std::getenv("TMPDIR");
  // Copied before the environment changes, because setenv may invalidate the pointer from getenv.
  // The pointer is later tested only for null, to tell an unset variable from an empty one.
  const std::string saved_tmp = saved ? saved : "";
  ::unsetenv("ZQM_FS_HELPER_SCRATCH");
  ::setenv("TMPDIR", "/nonexistent-comparison-base", 1);
  std::vector<ComparisonNote> notes;
  const auto detected = renames::detect_renames(entries, notes);
  if (saved)
    ::setenv("TMPDIR", saved_tmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  // A missing scratch folder costs only the rename pairing: the call still succeeds and explains
  // itself in a note.
  ASSERT_TRUE(detected);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].message.rfind("no scratch directory was available: ", 0), 0u)
      << notes[0].message;
  EXPECT_EQ(entries[1].file.kind, ChangeKind::Added);
  // The candidate bytes are released even when detection gives up.
  EXPECT_FALSE(entries[0].detection_bytes);
}

TEST(Scan, RepositoryFileSystemMonitorNeverRuns) {
  Folder tmp;
  Repo repo(tmp / "r");
  repo.write("a.s", "a\n");
  repo.write("b.s", "b\n");
  repo.commit("base");
  const std::string marker = tmp / "monitor-ran";
  const std::string script = tmp / "monitor.sh";
  write_file(script, "#!/bin/sh\ntouch '" + marker + "'\nexit 1\n");
  ::chmod(script.c_str(), 0755);
  // Set only after the commit, so the git calls that prepare the repository cannot start the
  // monitor, and a marker can come only from the code under test.
  repo.git({"config", "core.fsmonitor", script});
  repo.write("a.s", "changed\n");
  ::unlink((repo / "b.s").c_str());
  repo.write("c.s", "b\n");

  ASSERT_TRUE(repo::find_repositories({{repo / "a.s", {}}}));
  ASSERT_TRUE(repo::list_references(repo.path()));
  const auto result = scan_of(repo);
  // c.s has the content of the deleted b.s, so the two become one rename; with the edit to a.s
  // that makes two changes.
  EXPECT_EQ(result.changes.size(), 2u);
  EXPECT_FALSE(exists(marker));
}

TEST(ComparisonScan, AnUntrustedRepositorysFiltersRunOnlyOnceItIsTrusted) {
  Folder tmp;
  const HostileRepo hostile(tmp);
  // However long the scans below wait, git learns that a.txt changed only by reading it.
  hostile.write_unseen("a.txt", "two\n");
  const ScanResult untrusted = scan_of(hostile.repo());
  const ChangedFile* changed = change_at(untrusted, "a.txt");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->kind, ChangeKind::Modified);
  // The change is found without a mark from any filter, so the untrusted scan has to manage
  // without running them.
  EXPECT_EQ(joined(hostile.marks()), "");

  // Trust stays in force once given, so the untrusted scan has to come first.
  ASSERT_EQ(git_trust::trust(hostile.path(), git_trust::default_trust_file()), std::nullopt);
  const ScanResult trusted = scan_of(hostile.repo());
  EXPECT_NE(change_at(trusted, "a.txt"), nullptr);
  EXPECT_TRUE(hostile.marked("clean")) << "git compares the working tree through the filter";
}

}  // namespace scan_peer_test
}  // namespace comparison

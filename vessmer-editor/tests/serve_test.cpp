// The helper's requests served in-process against small trees made by the test.
#include "vessmer-editor/src/fs_agent/helper/serve.hpp"
#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace serve_test {

using namespace fs_agent;
using fs_test::wp;

// Every test gets its own temporary folder, and the helpers take paths relative to it. A fatal
// assertion inside a helper ends only that helper, not the test that called it.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = platform::files::make_private_folder("fs-serve-test");
    ASSERT_TRUE(made) << made.error().message;
    // realpath of the root, so canonical forms compare as plain text
    char* real = ::realpath(made->c_str(), nullptr);
    root_ = real;
    ::free(real);
  }
  // The result is dropped on purpose, so a failed cleanup does not fail a test whose checks
  // passed.
  void TearDown() override { (void)platform::files::remove_tree(root_); }

  std::string at(const std::string& rel) const { return root_ + "/" + rel; }
  // The stream is a temporary, so the content is flushed and the file closed before the next
  // statement runs. Content is written by its length, so NUL bytes in it survive.
  void file(const std::string& rel, const std::string& content) const {
    std::ofstream(at(rel), std::ios::binary) << content;
  }
  // mkdir makes one level only, so a parent has to be created before its child.
  void folder(const std::string& rel) const { ASSERT_EQ(::mkdir(at(rel).c_str(), 0755), 0); }
  // The target is stored as given and not joined to root_. A relative one resolves from the folder
  // holding the link, and it need not exist.
  void link(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(::symlink(target.c_str(), at(rel).c_str()), 0);
  }

  std::string root_;
};

// std::get throws if the outcome carries a ComparisonError instead. The reference points into the
// outcome, so the outcome has to outlive it.
const FsError& failure_of(const HelperOutcome& outcome) {
  return std::get<FsError>(outcome.error());
}

TEST_F(Tree, ListingGivesEntriesWithTheirKinds) {
  file("f", "x");
  folder("d");
  link("d", "to-d");
  link("f", "to-f");
  link("missing", "dangling");
  auto listed = fs_helper::serve_list(root_);
  ASSERT_TRUE(listed);
  const auto& list = std::get<HelperPayload::List>(listed->value);
  // A link whose target is missing still counts as an ordinary entry, not as a problem of the
  // listing.
  EXPECT_TRUE(list.problems.empty());
  // Keyed by name because a folder's entries come in no fixed order.
  std::map<std::string, FsEntryKind> kinds;
  for (const ListEntry& entry : list.entries) {
    EXPECT_EQ(entry.path, wp(at(wire_path::into_path(entry.name))));
    kinds[wire_path::into_path(entry.name)] = entry.kind;
  }
  const std::map<std::string, FsEntryKind> expected = {
      {"f", {FsEntryKind::File{}}},
      {"d", {FsEntryKind::Folder{}}},
      {"to-d", {FsEntryKind::LinkTo{LinkTarget::Folder}}},
      {"to-f", {FsEntryKind::LinkTo{LinkTarget::File}}},
      {"dangling", {FsEntryKind::LinkTo{LinkTarget::TargetUnreadable}}},
  };
  EXPECT_EQ(kinds, expected);

  auto empty = fs_helper::serve_list(at("d"));
  ASSERT_TRUE(empty);
  // An empty folder is a success with neither entries nor problems, not a failure.
  EXPECT_EQ(std::get<HelperPayload::List>(empty->value), HelperPayload::List{});
}

TEST_F(Tree, ListingFailuresNameTheFolder) {
  file("f", "x");
  struct Case {
    std::string path;
    FsErrorKind kind;
  };
  for (const Case& c :
       {Case{at("none"), FsErrorKind::NotFound}, Case{at("f"), FsErrorKind::NotADirectory}}) {
    auto listed = fs_helper::serve_list(c.path);
    ASSERT_FALSE(listed);
    const FsError& error = failure_of(listed);
    EXPECT_EQ(error.operation, HelperRequestKind::List);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.path, wp(c.path));
    // Both failures come from the system, so its error code has to be passed along with the kind.
    EXPECT_TRUE(error.os_code);
  }
}

TEST_F(Tree, ReadGivesCanonicalPathMetadataAndBytes) {
  // The explicit length keeps all three bytes; built from the literal alone, the string would stop
  // at the NUL and hold just "a".
  file("f", std::string("a\0b", 3));
  folder("d");
  link("../f", "d/up");
  // Mode 0444 leaves no write bit for anyone, which read_only is expected to report below.
  ASSERT_EQ(::chmod(at("f").c_str(), 0444), 0);
  auto read = fs_helper::serve_read(at("d/up"));
  ASSERT_TRUE(read);
  const auto& payload = std::get<HelperPayload::Read>(read->value);
  // The request named d/up, a link to ../f, and the answer names the file it resolves to.
  EXPECT_EQ(payload.path, wp(at("f")));
  EXPECT_EQ(payload.content, std::string("a\0b", 3));
  EXPECT_EQ(payload.metadata.kind, FsEntryKind{FsEntryKind::File{}});
  EXPECT_EQ(payload.metadata.size, 3u);
  EXPECT_TRUE(payload.metadata.read_only);
  ASSERT_TRUE(payload.metadata.modified);
  struct stat st {};
  ASSERT_EQ(::stat(at("f").c_str(), &st), 0);
  EXPECT_EQ(payload.metadata.modified->seconds, st.st_mtim.tv_sec);
  EXPECT_EQ(payload.metadata.modified->nanoseconds, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
}

TEST_F(Tree, ReadRefusals) {
  folder("d");
  link("d", "to-d");
  // Nothing ever opens this fifo for writing, so a plain blocking open for reading would hang the
  // test instead of failing it.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    // A missing file has no canonical form to report. For to-d the resolution succeeds first, so
    // the error names d and not the link.
    std::string error_path;  // requested path for a missing file, canonical otherwise
    FsErrorKind kind;
    std::string message;
  };
  const Case cases[] = {
      {"missing", at("none"), at("none"), FsErrorKind::NotFound,
       "No such file or directory (os error 2)"},
      {"folder", at("d"), at("d"), FsErrorKind::IsADirectory, "this is a folder, not a file"},
      {"folder through a link", at("to-d"), at("d"), FsErrorKind::IsADirectory,
       "this is a folder, not a file"},
      {"fifo, which would block", at("fifo"), at("fifo"), FsErrorKind::Other,
       "this is not a regular file, so it is not read"},
      {"device", "/dev/zero", "/dev/zero", FsErrorKind::Other,
       "this is not a regular file, so it is not read"},
  };
  for (const Case& c : cases) {
    auto read = fs_helper::serve_read(c.path);
    ASSERT_FALSE(read) << c.name;
    const FsError& error = failure_of(read);
    EXPECT_EQ(error.operation, HelperRequestKind::Read) << c.name;
    EXPECT_EQ(error.path, wp(c.error_path)) << c.name;
    EXPECT_EQ(error.kind, c.kind) << c.name;
    EXPECT_EQ(error.message, c.message) << c.name;
  }
}

TEST_F(Tree, ReadSizeLimitIsInclusive) {
  // Sparse files: the size is there without the disk space.
  for (std::uint64_t size : {fs_helper::kReadLimit, fs_helper::kReadLimit + 1}) {
    const std::string path = at("big" + std::to_string(size));
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    auto read = fs_helper::serve_read(path);
    if (size == fs_helper::kReadLimit) {
      ASSERT_TRUE(read);
      EXPECT_EQ(std::get<HelperPayload::Read>(read->value).content.size(), size);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(failure_of(read).kind, FsErrorKind::FileTooLarge);
      EXPECT_EQ(failure_of(read).message,
                "the file is 268435457 bytes; this editor opens files up to 268435456 bytes");
      // The refusal comes from the helper's own limit and not from a failed system call, so there
      // is no code to report.
      EXPECT_FALSE(failure_of(read).os_code);
    }
    ::unlink(path.c_str());
  }
}

// A large file that nobody writes is left open under a read lease for its bytes to be sent from
// it: a writer's open waits meanwhile (refused at once when it asks not to wait). A small file,
// and a large one that is open for writing elsewhere, are read into the answer as before.
TEST_F(Tree, ReadLeavesALargeFileOpenForItsBytesOnlyWhenNobodyWritesIt) {
  // The refused open breaks the lease, which signals its holder (as the helper, this test
  // ignores that signal).
  ::signal(SIGIO, SIG_IGN);
  // Exactly the threshold size, so the test also fixes that a file of kSendFromFileAt bytes
  // already counts as large.
  const std::string large(fs_helper::kSendFromFileAt, 'x');
  file("large", large);
  file("small", "tiny");
  struct Case {
    const char* name;
    bool held_for_writing;
    bool sent_from_file;
  };
  for (const Case& c :
       {Case{"small", false, false}, Case{"large", false, true}, Case{"large", true, false}}) {
    SCOPED_TRACE(std::string(c.name) + (c.held_for_writing ? " held for writing" : ""));
    platform::UniqueFd writer;
    // Held until the end of this iteration, so the file is open for writing while it is served.
    // The system grants no read lease on such a file, which forces the bytes into the answer.
    if (c.held_for_writing) writer = platform::UniqueFd(::open(at(c.name).c_str(), O_WRONLY));
    frame::FileTail from_file;
    auto read = fs_helper::serve_read(at(c.name), fs_helper::kReadLimit, &from_file);
    ASSERT_TRUE(read);
    const auto& payload = std::get<HelperPayload::Read>(read->value);
    // The size is reported the same way whichever route the bytes take.
    EXPECT_EQ(payload.metadata.size, std::string(c.name) == "small" ? 4u : large.size());
    // An empty descriptor in from_file is how the caller learns that the content is in the
    // payload.
    EXPECT_EQ(static_cast<bool>(from_file.file), c.sent_from_file);
    if (!c.sent_from_file) {
      EXPECT_EQ(payload.content, std::string(c.name) == "small" ? "tiny" : large);
      continue;
    }
    EXPECT_TRUE(payload.content.empty());
    EXPECT_EQ(from_file.size, large.size());
    errno = 0;
    // O_NONBLOCK matters here: the lease is held by this same process, so a waiting open would
    // stall until the system broke the lease by force.
    EXPECT_LT(::open(at(c.name).c_str(), O_WRONLY | O_NONBLOCK), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Closing the descriptor gives up the lease, so the same open that was just refused now
    // succeeds.
    from_file.file.reset();
    platform::UniqueFd after(::open(at(c.name).c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(after);
  }
}

TEST_F(Tree, MetadataOfFilesFoldersAndLinks) {
  file("f", "12345");
  folder("d");
  link("d", "to-d");
  link("missing", "dangling");
  auto plain = fs_helper::serve_metadata(at("f"));
  ASSERT_TRUE(plain);
  const auto& own = std::get<HelperPayload::Metadata>(plain->value);
  EXPECT_EQ(own.own.kind, FsEntryKind{FsEntryKind::File{}});
  EXPECT_EQ(own.own.size, 5u);
  // A target is given only for links; a plain file describes itself completely in own.
  EXPECT_FALSE(own.target);

  auto to_folder = fs_helper::serve_metadata(at("to-d"));
  ASSERT_TRUE(to_folder);
  const auto& linked = std::get<HelperPayload::Metadata>(to_folder->value);
  // own describes the link itself, while target carries the metadata of what it leads to.
  EXPECT_EQ(linked.own.kind, FsEntryKind{FsEntryKind::LinkTo{LinkTarget::Folder}});
  ASSERT_TRUE(linked.target);
  EXPECT_EQ(linked.target->kind, FsEntryKind{FsEntryKind::Folder{}});
  struct stat st {};
  ASSERT_EQ(::stat(at("d").c_str(), &st), 0);
  // A folder's size depends on the file system, so it is compared with stat and not with a fixed
  // number.
  EXPECT_EQ(linked.target->size, static_cast<std::uint64_t>(st.st_size));
  EXPECT_EQ(linked.target->modified->seconds, st.st_mtim.tv_sec);

  auto dangling = fs_helper::serve_metadata(at("dangling"));
  // The link itself exists, so the request succeeds and only the target is left out. A path where
  // nothing exists fails, as checked below.
  ASSERT_TRUE(dangling);
  const auto& broken = std::get<HelperPayload::Metadata>(dangling->value);
  EXPECT_EQ(broken.own.kind, FsEntryKind{FsEntryKind::LinkTo{LinkTarget::TargetUnreadable}});
  EXPECT_FALSE(broken.target);

  auto missing = fs_helper::serve_metadata(at("none"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(failure_of(missing).operation, HelperRequestKind::Metadata);
  EXPECT_EQ(failure_of(missing).path, wp(at("none")));
}

TEST_F(Tree, CanonicalizeResolvesLinksAndDots) {
  folder("d");
  link("d", "to-d");
  // Traced step by step: to-d leads to d, ".." goes back to the root, to-d leads to d again and
  // "." stays there, giving d.
  auto canonical = fs_helper::serve_canonicalize(at("to-d/../to-d/."));
  ASSERT_TRUE(canonical);
  EXPECT_EQ(std::get<HelperPayload::Canonicalize>(canonical->value).path, wp(at("d")));
  auto missing = fs_helper::serve_canonicalize(at("none"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(failure_of(missing).operation, HelperRequestKind::Canonicalize);
  EXPECT_EQ(failure_of(missing).kind, FsErrorKind::NotFound);
}

TEST_F(Tree, RepoRootWalksUpToTheNearestDotGit) {
  folder("repo");
  folder("repo/.git");
  folder("repo/src");
  file("repo/src/a.c", "");
  folder("repo/wt");
  // A .git that is a plain file marks a root too. It sits inside repo, so paths below wt must stop
  // at wt and not go on up to repo.
  file("repo/wt/.git", "gitdir: elsewhere");
  folder("repo/wt/x");
  folder("plain");
  // Resolved from repo/src, this leads to repo/wt. Going up from the link's own location without
  // following it would give repo instead.
  link("../wt", "repo/src/to-wt");
  struct Case {
    const char* name;
    std::string path;
    // Left empty where the request is expected to succeed with no root, as for a relative path;
    // that is not an error.
    std::optional<std::string> root;
  };
  const Case cases[] = {
      {"file in a work tree", at("repo/src/a.c"), at("repo")},
      {"folder in a work tree", at("repo/src"), at("repo")},
      {"the root itself", at("repo"), at("repo")},
      {"missing file below the root", at("repo/src/new.c"), at("repo")},
      {".git as a file", at("repo/wt/x"), at("repo/wt")},
      {"a link to a folder starts at the link", at("repo/src/to-wt"), at("repo/wt")},
      {"relative path", "repo/src", std::nullopt},
  };
  for (const Case& c : cases) {
    auto root = fs_helper::serve_repo_root(c.path);
    ASSERT_TRUE(root) << c.name;
    std::optional<WirePath> expected;
    if (c.root) expected = wp(*c.root);
    EXPECT_EQ(std::get<HelperPayload::RepoRoot>(root->value).root, expected) << c.name;
  }
  // Outside any repository (the temporary folder is assumed not to be inside one).
  auto none = fs_helper::find_git_root(at("plain"));
  // If the temporary folder does lie inside a repository, a search from plain would rightly find
  // that one, so the check is skipped.
  if (!fs_helper::find_git_root(root_)) {
    EXPECT_FALSE(none);
  }
}

// Comparison steps are served (the helper's process test runs them against git); a request
// whose kind and subject disagree is refused as a comparison that cannot be made.
TEST(ServeRequest, MismatchedKindAndSubjectAnswerGitUnavailable) {
  const RequestBody bodies[] = {
      {HelperRequestKind::Compare, fs_test::wp("/r")},
      {HelperRequestKind::List, CompareRequest{CompareRequest::References{fs_test::wp("/r")}}},
  };
  for (const RequestBody& body : bodies) {
    auto outcome = fs_helper::serve_request(HelperRequest{1, 0, {0, 0}, body});
    ASSERT_FALSE(outcome);
    // The second body has the kind List, yet its error is still a ComparisonError and not an
    // FsError.
    EXPECT_EQ(std::get<ComparisonError>(outcome.error()),
              ComparisonError{ComparisonError::GitUnavailable{fs_helper::kMismatchedRequest}});
  }
}

// The system would read each path only up to its NUL and serve "secret" or "d" in its place.
TEST_F(Tree, PathsHoldingANulAreRefusedForEveryKind) {
  file("secret", "not for this request");
  // This is where the second path below would lead if its ".." were resolved as text, so that
  // reading would also find a real file.
  file("plain.txt", "plain");
  folder("d");
  // Gives d a repository root, so a RepoRoot request cut down to d would succeed and be noticed.
  folder("d/.git");
  using namespace std::string_literals;
  // The s suffix keeps the bytes from the NUL onwards; a plain literal would append nothing and
  // leave an ordinary valid path.
  const std::string paths[] = {
      at("secret") + "\0.txt"s,
      at("secret") + "\0/../plain.txt"s,
      at("secret") + "\0"s,
      at("d") + "\0/sub"s,
  };
  for (const HelperRequestKind kind :
       {HelperRequestKind::List, HelperRequestKind::Read, HelperRequestKind::Metadata,
        HelperRequestKind::Canonicalize, HelperRequestKind::RepoRoot}) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(std::string(kind_name(kind)) + " " + wire_path::display(wp(path)));
      auto outcome = fs_helper::serve_request(
          HelperRequest{1, 0, {0, 0}, RequestBody::for_path(kind, wp(path))});
      ASSERT_FALSE(outcome);
      // The whole error is compared: it repeats the requested path with its NUL intact and carries
      // no system code.
      EXPECT_EQ(failure_of(outcome),
                (FsError{kind, wp(path), FsErrorKind::Other, std::nullopt, wire_path::kNulInPath}));
    }
  }
}

// A comparison would run git in the folder cut at the NUL.
TEST(ServeRequest, ComparisonsNamingAPathWithANulAreRefused) {
  using namespace std::string_literals;
  const WirePath bad = fs_test::wp("/repo\0/elsewhere"s);
  // The bad path sits in each place a comparison can name one here: second in a list after a good
  // path, alone, in a baseline, and in a buffer beside a good baseline.
  const CompareRequest requests[] = {
      {CompareRequest::Discover{{{fs_test::wp("/a"), std::nullopt}, {bad, "second"}}}},
      {CompareRequest::References{bad}},
      {CompareRequest::ResolveBaseline{bad, "HEAD", BaselineMode::Direct}},
      {CompareRequest::Scan{Baseline{bad, "HEAD", std::nullopt, "", std::nullopt, "", {}}, {}}},
      {CompareRequest::Scan{
          Baseline{fs_test::wp("/repo"), "HEAD", std::nullopt, "", std::nullopt, "", {}},
          {BufferText{bad, 1, 1, "text"}}}},
  };
  for (const CompareRequest& compare : requests) {
    auto outcome =
        fs_helper::serve_request(HelperRequest{1, 0, {0, 0}, RequestBody::compare(compare)});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(std::get<ComparisonError>(outcome.error()),
              ComparisonError{ComparisonError::GitUnavailable{wire_path::kNulInPath}});
  }
}

TEST(ServeRequest, PathsThatAreNotUtf8AreServed) {
  auto made = platform::files::make_private_folder("fs-serve-test");
  ASSERT_TRUE(made);
  // The byte 0xE9 is an accented e in Latin-1, but at the end of a name it is not valid UTF-8.
  const std::string odd = *made + "/caf\xe9";
  std::ofstream(odd) << "latin-1 name";
  HelperRequest request{
      1, 0, {0, 0}, RequestBody::for_path(HelperRequestKind::List, fs_test::wp(*made))};
  auto listed = fs_helper::serve_request(request);
  ASSERT_TRUE(listed);
  const auto& entries = std::get<HelperPayload::List>(listed->value).entries;
  ASSERT_EQ(entries.size(), 1u);
  // The undecodable byte becomes 0xDC00 + 0xE9 = 0xDCE9, a lone surrogate that valid UTF-8 never
  // yields, so it can be turned back into the same byte.
  EXPECT_EQ(entries[0].name.path, (std::vector<std::uint16_t>{'c', 'a', 'f', 0xDCE9}));
  // The path goes back exactly as the listing gave it, so the read succeeds only if the name
  // survives the trip in both directions.
  request.body = RequestBody::for_path(HelperRequestKind::Read, entries[0].path);
  auto read = fs_helper::serve_request(request);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<HelperPayload::Read>(read->value).content, "latin-1 name");
  (void)platform::files::remove_tree(*made);
}

}  // namespace serve_test

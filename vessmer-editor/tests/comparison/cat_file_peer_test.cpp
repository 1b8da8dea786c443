// The object reader's protocol checks against a stand-in git whose answers are scripted:
// real git cannot be made to change an object between the two processes' answers.
#include "vessmer-editor/src/comparison/cat_file.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace comparison {
namespace cat_file_peer_test {

using namespace comparison::testing;
using E = ComparisonError;

// The last argument tells the script which of the two processes it plays, so a scenario can upset
// one and leave the other normal; the endless names include the mode for this reason. A sound
// answer is the name, "blob 5" and, for --batch, five bytes and a line feed. Each answer is
// flushed, because output to a pipe is buffered and the reader would otherwise wait for it. The
// count in asked starts again with each process.
constexpr const char* kFakeGit = R"(#!/usr/bin/env python3
import os, sys
scenario = os.environ.get("FAKE_CAT_FILE", "")
mode = sys.argv[-1]
out = sys.stdout.buffer
other = b"c" * 40
if mode == "--batch-check" and scenario == "closed":
    sys.exit(0)
asked = 0
for line in sys.stdin.buffer:
    name = line.rstrip(b"\n")
    asked += 1
    if scenario == "endless" + mode:
        while True:
            out.write(b"x" * 65536)
    if mode == "--batch-check":
        answers = {"header": b"weird", "size": name + b" blob 1x", "plus": name + b" blob +5",
                   "otherblob": other + b" blob 5", "othermissing": other + b" missing"}
        out.write(answers.get(scenario, name + b" blob 5") + b"\n")
    elif scenario == "otherbatch":
        out.write(other + b" blob 5\nabcde\n")
    elif scenario == "terminator":
        out.write(name + b" blob 5\nabcdeX")
    elif scenario == "extra":
        out.write(name + b" blob 5\nabc%02d\nextra\n" % asked)
    elif scenario == "vanished":
        out.write(name + b" missing\n")
    elif scenario == "resized":
        out.write(name + b" blob 6\nabcdef\n")
    elif scenario == "badheader":
        out.write(name + b" blob x\n")
    elif scenario == "short":
        out.write(name + b" blob 5\nab")
        out.flush()
        sys.exit(0)
    elif scenario == "noterminator":
        out.write(name + b" blob 5\nabcde")
        out.flush()
        sys.exit(0)
    else:
        out.write(name + b" blob 5\nabcde\n")
    out.flush()
)";

// The stand-in first on PATH while the test runs.
class FakeGit {
 public:
  // The old PATH stays behind the new folder because the script's first line looks up python3
  // through it.
  FakeGit() : saved_path_(std::getenv("PATH")) {
    write_file(bin_ / "git", kFakeGit);
    ::chmod((bin_ / "git").c_str(), 0755);
    ::setenv("PATH", (bin_.path() + ":" + saved_path_).c_str(), 1);
  }
  // Undoing both variables here, and not at the end of a test, also covers a test that a failed
  // ASSERT leaves early.
  ~FakeGit() {
    ::unsetenv("FAKE_CAT_FILE");
    ::setenv("PATH", saved_path_.c_str(), 1);
  }
  const std::string& folder() const { return bin_.path(); }

 private:
  Folder bin_;
  std::string saved_path_;
};

const std::string kName(40, 'b');
// This must stay equal to the id called other in the script, since the expected messages quote it.
const std::string kOther(40, 'c');

// Each scenario bends one part of one answer, and the exact error is expected, so the messages
// also show which process and which check caught it.
TEST(ObjectReaderProtocol, AnswersThatBreakTheProtocol) {
  FakeGit git;
  const std::string& name = kName;
  struct Case {
    const char* scenario;
    std::optional<ComparisonError> error;
  };
  // No error means the read must succeed. The plus row belongs there: a size written as +5 is
  // taken as 5. In the resized row the check says 5 and the batch header says 6, and both numbers
  // must appear in the message.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"plus", std::nullopt},
      {"closed",
       ComparisonError{E::GitOutputUnreadable{"cat-file", "git closed its output stream"}}},
      {"header", ComparisonError{E::GitOutputUnreadable{"cat-file --batch-check",
                                                        "unexpected header \"weird\""}}},
      {"size", ComparisonError{E::GitOutputUnreadable{"cat-file --batch-check",
                                                      "bad size in \"" + name + " blob 1x\""}}},
      {"vanished", ComparisonError{E::GitOutputUnreadable{
                       "cat-file --batch", name + " vanished between check and read"}}},
      {"resized", ComparisonError{E::GitOutputUnreadable{
                      "cat-file --batch", name + " changed size between check (5) and read (6)"}}},
      {"badheader", ComparisonError{E::GitOutputUnreadable{"cat-file --batch",
                                                           "bad header \"" + name + " blob x\""}}},
      {"short", ComparisonError{E::GitOutputUnreadable{
                    "cat-file --batch", "short object body: failed to fill whole buffer"}}},
      {"noterminator", ComparisonError{E::GitOutputUnreadable{
                           "cat-file --batch", "missing terminator: failed to fill whole buffer"}}},
      // Output that would put later answers out of step, or fill memory.
      {"endless--batch-check",
       ComparisonError{E::GitOutputUnreadable{"cat-file", "answer line longer than 296 bytes"}}},
      {"endless--batch",
       ComparisonError{E::GitOutputUnreadable{"cat-file", "answer line longer than 296 bytes"}}},
      {"otherblob", ComparisonError{E::GitOutputUnreadable{
                        "cat-file --batch-check",
                        "answer for \"" + kOther + "\" where " + name + " was asked for"}}},
      {"othermissing", ComparisonError{E::GitOutputUnreadable{
                           "cat-file --batch-check",
                           "answer for \"" + kOther + "\" where " + name + " was asked for"}}},
      {"otherbatch",
       ComparisonError{E::GitOutputUnreadable{
           "cat-file --batch", "answer for \"" + kOther + "\" where " + name + " was asked for"}}},
      {"terminator",
       ComparisonError{E::GitOutputUnreadable{
           "cat-file --batch", "the contents of " + name + " end in \"X\", not a line feed"}}},
  };
  for (const auto& c : cases) {
    ::setenv("FAKE_CAT_FILE", c.scenario, 1);
    // The variable is set first because a child process copies the environment when it starts. A
    // new reader for each scenario keeps a broken stream out of the next one. Starting succeeds
    // even for closed, whose error comes with the read.
    auto reader = cat_file::start_reader(git.folder());
    ASSERT_TRUE(reader) << reader.error().display();
    const auto read = cat_file::read_object(*reader, ObjectQuery{"100644", name});
    if (c.error) {
      ASSERT_FALSE(read) << c.scenario;
      EXPECT_EQ(read.error(), *c.error) << c.scenario << ": " << read.error().display();
    } else {
      ASSERT_TRUE(read) << c.scenario << ": " << read.error().display();
      // The contents arrive without the header and without the closing line feed.
      EXPECT_EQ(std::get<std::string>(*read), "abcde") << c.scenario;
    }
  }
}

// After an answer that broke the protocol, the process that gave it is not asked again: a
// new batch process serves the next read, and a broken check process fails the reader.
TEST(ObjectReaderProtocol, AProcessOutOfStepIsNeverAskedAgain) {
  FakeGit git;
  const ObjectQuery query{"100644", kName};
  // Each batch answer is followed by a stray line, and numbers its contents per process.
  ::setenv("FAKE_CAT_FILE", "extra", 1);
  auto reader = cat_file::start_reader(git.folder());
  ASSERT_TRUE(reader) << reader.error().display();
  auto first = cat_file::read_object(*reader, query);
  ASSERT_TRUE(first) << first.error().display();
  // The script formats its count into the body, so the first answer of a process is abc01, five
  // bytes as its header says. The stray line after it is still unread, and this read has no way to
  // notice it.
  EXPECT_EQ(std::get<std::string>(*first), "abc01");
  // The check process answers normally, but the next line from the batch process is the leftover
  // "extra", where a header for kName is due.
  auto second = cat_file::read_object(*reader, query);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            (ComparisonError{E::GitOutputUnreadable{
                "cat-file --batch", "answer for \"extra\" where " + kName + " was asked for"}}));
  auto third = cat_file::read_object(*reader, query);
  ASSERT_TRUE(third) << third.error().display();
  // Seeing 01 again proves that a new process answered: the old one had already counted past its
  // first request.
  EXPECT_EQ(std::get<std::string>(*third), "abc01");

  ::setenv("FAKE_CAT_FILE", "otherblob", 1);
  auto checking = cat_file::start_reader(git.folder());
  ASSERT_TRUE(checking) << checking.error().display();
  // The mismatch itself is covered by the test above; here it only serves to put the check process
  // out of step.
  EXPECT_FALSE(cat_file::read_object(*checking, query));
  auto after = cat_file::read_object(*checking, query);
  ASSERT_FALSE(after);
  // A check process that had been restarted or asked again would give the otherblob mismatch once
  // more. The closed request stream shows that the reader stops before sending anything.
  EXPECT_EQ(after.error(),
            (ComparisonError{E::GitOutputUnreadable{"cat-file", "request stream already closed"}}));
}

}  // namespace cat_file_peer_test
}  // namespace comparison

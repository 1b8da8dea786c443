// The object reader's protocol checks against a stand-in git whose answers are scripted:
// real git cannot be made to change an object between the two processes' answers.
#include "vessmer-editor/src/comparison/cat_file.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace comparison {
namespace {

using namespace comparison::testing;
using E = ComparisonError;

constexpr const char* kFakeGit = R"(#!/usr/bin/env python3
import os, sys
scenario = os.environ.get("FAKE_CAT_FILE", "")
mode = sys.argv[-1]
out = sys.stdout.buffer
if mode == "--batch-check" and scenario == "closed":
    sys.exit(0)
for line in sys.stdin.buffer:
    name = line.rstrip(b"\n")
    if mode == "--batch-check":
        answers = {"header": b"weird", "size": name + b" blob 1x", "plus": name + b" blob +5"}
        out.write(answers.get(scenario, name + b" blob 5") + b"\n")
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

TEST(ObjectReaderProtocol, AnswersThatBreakTheProtocol) {
  Folder bin;
  write_file(bin / "git", kFakeGit);
  ::chmod((bin / "git").c_str(), 0755);
  const std::string saved_path = std::getenv("PATH");
  ::setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);

  const std::string name(40, 'b');
  struct Case {
    const char* scenario;
    std::optional<ComparisonError> error;
  };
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
  };
  for (const auto& c : cases) {
    ::setenv("FAKE_CAT_FILE", c.scenario, 1);
    auto reader = cat_file::start_reader(bin.path());
    ASSERT_TRUE(reader) << reader.error().display();
    const auto read = cat_file::read_object(*reader, ObjectQuery{"100644", name});
    if (c.error) {
      ASSERT_FALSE(read) << c.scenario;
      EXPECT_EQ(read.error(), *c.error) << c.scenario << ": " << read.error().display();
    } else {
      ASSERT_TRUE(read) << c.scenario << ": " << read.error().display();
      EXPECT_EQ(std::get<std::string>(*read), "abcde") << c.scenario;
    }
  }
  ::unsetenv("FAKE_CAT_FILE");
  ::setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
}  // namespace comparison

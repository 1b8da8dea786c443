/*
 * Checks how the text of a git status listing is parsed into a branch header and file entries, and
 * how those entries divide into staged and unstaged path lists. The parsing tests feed literal
 * byte strings to parse_status and compare the result with values built by the two helpers, so no
 * repository or git process is involved. The list test skips the parser and builds its entries by
 * hand. Tests share no state and can run in any order.
 */
#include "tollix/src/source_control/git_status.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace git_status_test {

using source_control::GitStatus;
using source_control::StatusEntry;
using namespace std::string_literals;

// The old path comes last here, though StatusEntry holds it second, so that entries without a
// rename can leave it out.
StatusEntry entry(std::string path, char index, char worktree,
                  std::optional<std::string> from = std::nullopt) {
  return StatusEntry{std::move(path), std::move(from), index, worktree};
}

// An empty string and nullopt are different branches: on_branch("") expects a header that was
// present but blank. Entries stay empty, as a lone header yields none.
GitStatus on_branch(std::optional<std::string> branch, std::optional<std::string> upstream = {},
                    std::uint64_t ahead = 0, std::uint64_t behind = 0, bool unborn = false) {
  GitStatus status;
  status.branch = std::move(branch);
  status.upstream = std::move(upstream);
  status.ahead = ahead;
  status.behind = behind;
  status.unborn = unborn;
  return status;
}

// Each count falls back to 0 on its own: an ahead value too large for 64 bits does not stop
// "behind 3" from being read.
TEST(GitStatusHeader, EachFormGitPrintsGivesBranchUpstreamCountsAndUnborn) {
  const struct {
    std::string header;
    GitStatus expected;
  } cases[] = {
      {"main", on_branch("main")},
      {"main...origin/main", on_branch("main", "origin/main")},
      {"main...origin/main [ahead 2, behind 1]", on_branch("main", "origin/main", 2, 1)},
      {"main...origin/main [behind 7]", on_branch("main", "origin/main", 0, 7)},
      {"main...origin/main [gone]", on_branch("main", "origin/main")},
      {"No commits yet on main", on_branch("main", {}, 0, 0, true)},
      {"No commits yet on main...origin/main", on_branch("main", "origin/main", 0, 0, true)},
      {"HEAD (no branch)", on_branch("HEAD (no branch)")},
      // The largest count there is, then one past it and one with no number: 0.
      {"a...b [ahead 18446744073709551615]", on_branch("a", "b", UINT64_MAX)},
      {"a...b [ahead 18446744073709551616, behind 3]", on_branch("a", "b", 0, 3)},
      {"a...b [ahead , behind x1]", on_branch("a", "b")},
      {"a...b [ahead 4]]]", on_branch("a", "b", 4)},
      {"", on_branch("")},
  };
  for (const auto& c : cases) {
    // The NUL is added as a char to a std::string, so it is kept as the record's terminator.
    EXPECT_EQ(source_control::parse_status("## " + c.header + '\0'), c.expected) << c.header;
  }
}

TEST(GitStatusRecords, NulEndedRecordsBecomeEntriesInGitsOrder) {
  const struct {
    const char* what;
    // Cases holding a NUL need the s suffix; a plain literal would be cut at its first NUL. In
    // "MM\xc3\xa9x" the path would start at byte 3, which is \xa9, the second byte of a two-byte
    // UTF-8 character.
    std::string output;
    std::vector<StatusEntry> entries;
  } cases[] = {
      {"nothing at all", "", {}},
      {"a final NUL is no record", " M a.asm\0"s, {entry("a.asm", ' ', 'M')}},
      {"no final NUL", "?? new.asm"s, {entry("new.asm", '?', '?')}},
      {"a rename takes the next record as its old path",
       "R  new.asm\0old.asm\0?? x\0"s,
       {entry("new.asm", 'R', ' ', "old.asm"), entry("x", '?', '?')}},
      {"a copy does too", "C  b\0a\0"s, {entry("b", 'C', ' ', "a")}},
      {"a rename as the last record has no old path",
       "M  a\0R  new.asm"s,
       {entry("a", 'M', ' '), entry("new.asm", 'R', ' ')}},
      {"an empty record after a rename is not its old path",
       "R  new\0\0 D gone\0"s,
       {entry("new", 'R', ' '), entry("gone", ' ', 'D')}},
      {"a 3-byte record has an empty path", "MM \0"s, {entry("", 'M', 'M')}},
      {"shorter records are skipped", "M\0MM\0 M ok\0"s, {entry("ok", ' ', 'M')}},
      {"a path that starts inside a character is skipped",
       "MM\xc3\xa9x\0 M y\0"s,
       {entry("y", ' ', 'M')}},
      {"path bytes stay as git printed them",
       "?? caf\xe9 *.asm\0"s,
       {entry("caf\xe9 *.asm", '?', '?')}},
      {"spaces and newlines are part of the path",
       " M two words\nline\0"s,
       {entry("two words\nline", ' ', 'M')}},
  };
  for (const auto& c : cases) {
    const GitStatus status = source_control::parse_status(c.output);
    EXPECT_EQ(status.entries, c.entries) << c.what;
    // Without a header the branch stays unset rather than becoming an empty string.
    EXPECT_FALSE(status.branch) << c.what;
  }
}

TEST(GitStatusRecords, AHeaderAmongEntriesReplacesTheEarlierOne) {
  const GitStatus status = source_control::parse_status("## old...up [ahead 1]\0 M a\0## main\0"s);
  EXPECT_EQ(status.branch, "main");
  EXPECT_EQ(status.upstream, std::nullopt) << "the later header names none";
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(status.entries, (std::vector{entry("a", ' ', 'M')}));
}

// "both" lands in each list because both its columns are set, while '?' in the index column does
// not count as staged. Input order is kept, and a rename is listed under its new path.
TEST(GitStatusLists, EntriesSortIntoChangesAndStagedChanges) {
  const std::vector<StatusEntry> entries = {
      entry("both", 'M', 'M'),      entry("staged", 'A', ' '),         entry("changed", ' ', 'M'),
      entry("untracked", '?', '?'), entry("renamed", 'R', ' ', "old"), entry("gone", ' ', 'D'),
  };
  EXPECT_EQ(source_control::staged_entries(entries),
            (std::vector<std::string>{"both", "staged", "renamed"}));
  EXPECT_EQ(source_control::unstaged_entries(entries),
            (std::vector<std::string>{"both", "changed", "untracked", "gone"}));
}

}  // namespace git_status_test

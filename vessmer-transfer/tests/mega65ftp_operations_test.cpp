// The card operations against the stand-in tool: round trips through its card folder, the
// refusals that start nothing, and sending a target's assets in one run.
#include "vessmer-transfer/src/mega65ftp/operations.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"
#include "vessmer-transfer/tests/mega65ftp_describe.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace mega65_ftp {
namespace mega65ftp_operations_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using transfer_test::describe;
using transfer_test::FakeMega65Ftp;

// lstat looks at the path itself, so a dangling symbolic link still counts as existing. Any
// failure of the call reads as false, not only a missing file.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The commands of a recorded run: every argument after a "-c".
std::vector<std::string> commands_of(const std::vector<std::string>& run) {
  std::vector<std::string> commands;
  // Writing the bound as i + 1 < size keeps run[i + 1] in range when "-c" comes last, and avoids
  // the unsigned wrap that size() - 1 would give for an empty run.
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    if (run[i] == "-c") commands.push_back(run[i + 1]);
  }
  return commands;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own fake and the
// run counts and indexes below refer to that test alone.
class Mega65FtpOperations : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no operation is tried with an
  // empty program path.
  void SetUp() override { ASSERT_FALSE(fake.program().empty()); }
  // Places a file beside the card folder, on the computer's side of a transfer. The result has to
  // be absolute, because the operations refuse relative local paths.
  std::string local(const std::string& name) const { return fake.folder() + "/" + name; }

  FakeMega65Ftp fake;
};

TEST_F(Mega65FtpOperations, PutListGetRoundTripWithALatin1Name) {
  std::string bytes;
  // Multiplying by 7 and keeping the low byte passes through all 256 byte values before repeating,
  // so NUL, line ends and high bytes are all in the file. A transfer that treated it as text or
  // stopped at a NUL would fail the comparison.
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7);
  fake.write(local("game.prg"), bytes);
  // The folder has to exist before the put, whose run begins by changing into it. Both steps are
  // asserted because the rest of the test builds on them.
  ASSERT_EQ(describe(mkdir(fake.tool(), "/", "GAMES")), "ok");
  ASSERT_EQ(describe(put(fake.tool(), "/GAMES", local("game.prg"), "caf\u00E9.prg")), "ok");
  // On the card the name is one byte per character.
  EXPECT_EQ(fake.read(fake.card() + "/GAMES/caf\xE9.prg"), bytes);

  // Doubled and trailing slashes are accepted, and the directory is handed on as written: the
  // third run below shows cd "//GAMES//".
  const auto fetched = get(fake.tool(), "//GAMES//", "caf\u00E9.prg", local("back.prg"));
  // The result may be dereferenced only when it holds a value, so a failed get has to end the test
  // here.
  ASSERT_TRUE(fetched) << describe(fetched.error());
  EXPECT_EQ(*fetched, 3000u);
  EXPECT_EQ(fake.read(local("back.prg")), bytes);

  const auto runs = fake.runs();
  // Each operation starts the tool exactly once. The assertion also protects the indexing that
  // follows.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_THAT(commands_of(runs[0]), ElementsAre("cd \"/\"", "mkdir \"GAMES\"", "exit"));
  // put names the local file first and the card name second; get has them the other way round. The
  // card name travels as the single byte E9, although the caller passed it in UTF-8.
  EXPECT_THAT(
      commands_of(runs[1]),
      ElementsAre("cd \"/GAMES\"", "put \"" + local("game.prg") + "\" \"caf\xE9.prg\"", "exit"));
  EXPECT_THAT(
      commands_of(runs[2]),
      ElementsAre("cd \"//GAMES//\"", "get \"caf\xE9.prg\" \"" + local("back.prg") + "\"", "exit"));
}

TEST_F(Mega65FtpOperations, RenameDeleteAndMkdirOutcomes) {
  // These files are written straight into the card folder, without the tool, so they add nothing
  // to the recorded runs.
  fake.write(fake.card() + "/A.PRG", "a");
  fake.write(fake.card() + "/B.PRG", "b");
  EXPECT_EQ(describe(rename(fake.tool(), "/", "A.PRG", "B.PRG")),
            "AlreadyOnCard: B.PRG already exists on the SD card");
  // This also proves that the refused rename before it left A.PRG in place. Once it succeeds the
  // old name is gone, which the next rename relies on.
  EXPECT_EQ(describe(rename(fake.tool(), "/", "A.PRG", "C.PRG")), "ok");
  EXPECT_TRUE(exists(fake.card() + "/C.PRG"));
  EXPECT_EQ(describe(rename(fake.tool(), "/", "A.PRG", "D.PRG")),
            "NoSuchEntry: the SD card has no A.PRG");

  // Unconfirmed, the tool asks, nobody can answer, and nothing goes.
  EXPECT_EQ(describe(delete_entry(fake.tool(), "/", "C.PRG", false)),
            "ToolFailed: mega65_ftp asked for confirmation and could not be answered, so "
            "nothing was deleted");
  EXPECT_TRUE(exists(fake.card() + "/C.PRG"));
  EXPECT_EQ(describe(delete_entry(fake.tool(), "/", "C.PRG", true)), "ok");
  EXPECT_FALSE(exists(fake.card() + "/C.PRG"));
  EXPECT_EQ(describe(delete_entry(fake.tool(), "/", "C.PRG", true)),
            "NoSuchEntry: the SD card has no C.PRG");
  // The runs are read before the mkdir calls below so that the indexes stay simple: 0 to 2 are the
  // renames and 3 to 5 the deletions. Run 3 is the unconfirmed deletion and run 4 the confirmed
  // one.
  const auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_THAT(runs[3], ::testing::Not(::testing::Contains("-y")));
  EXPECT_THAT(runs[4], ::testing::Contains("-y"));

  EXPECT_EQ(describe(mkdir(fake.tool(), "/", "NEW")), "ok");
  EXPECT_EQ(describe(mkdir(fake.tool(), "/NEW", "INNER")), "ok");
  EXPECT_TRUE(exists(fake.card() + "/NEW/INNER"));
  // The error names only the new entry, while a failed change of directory, as in the next check,
  // names the directory as the caller gave it.
  EXPECT_EQ(describe(mkdir(fake.tool(), "/", "NEW")),
            "AlreadyOnCard: NEW already exists on the SD card");
  EXPECT_EQ(describe(mkdir(fake.tool(), "/MISSING", "X")),
            "NoSuchDirectory: the SD card has no directory /MISSING");
}

TEST_F(Mega65FtpOperations, GetChecksTheReportedCount) {
  // The real size, 512 bytes, is the figure to compare with the counts in the messages below.
  fake.write(fake.card() + "/HELLO.PRG", std::string(512, 'h'));
  EXPECT_EQ(describe(get(fake.tool(), "/", "NOPE.PRG", local("x"))),
            "NoSuchEntry: the SD card has no NOPE.PRG");
  // The last "Downloaded" line counts: the tool claims more than it wrote.
  fake.behave("stdout Downloaded 900 bytes in 0.2 seconds\n");
  // The first number is what arrived in the local file and the second is what the tool claimed:
  // 512 written against 900 reported.
  EXPECT_EQ(describe(get(fake.tool(), "/", "HELLO.PRG", local("h.prg"))),
            "ShortCopy: HELLO.PRG stopped after 512 of 900 bytes — the copy is incomplete.");
  // Replaces the previous script, so the reported count is 512 again. This time nothing is found
  // at the local path, which counts as 0 bytes and not as a separate kind of error.
  fake.behave("lose\n");
  EXPECT_EQ(describe(get(fake.tool(), "/", "HELLO.PRG", local("never.prg"))),
            "ShortCopy: HELLO.PRG stopped after 0 of 512 bytes — the copy is incomplete.");
  // Clears the script; otherwise "lose" would still apply to the next get.
  fake.behave("");
  EXPECT_EQ(
      describe(get(fake.tool(), "/", "HELLO.PRG", local("absent/h.prg"))),
      "ToolFailed: ERROR: cannot write " + local("absent/h.prg") + ": No such file or directory");
}

// Every refusal of the checks ends the operation before the tool is started.
TEST_F(Mega65FtpOperations, RefusalsStartNothing) {
  // This file really exists, so rows that use it can be refused only for the other argument.
  fake.write(local("a.prg"), "a");
  const std::string good = local("a.prg");
  const Mega65FtpTool tool = fake.tool();
  // With its slash this is 601 characters, so the directory breaks the 255-byte limit by itself.
  const std::string long_dir = "/" + std::string(600, 'D');
  struct Case {
    const char* what;
    // Holding the call in a function delays it until the loop below runs. The lambdas capture by
    // reference, so the locals they use have to outlive the table.
    std::function<std::string()> operation;
    std::string expected;
  };
  // Several rows break two rules at once to fix the order of the checks: directory before name,
  // name before local path, and in put the local file before the card name. Offending text is cut
  // for display, to 40 characters for a name. In the cap row the name is allowed, at 255 bytes,
  // but the command is 5 + 255 + 3 + 801 + 1 = 1065 characters, over 1000.
  const Case cases[] = {
      {"empty name", [&] { return describe(mkdir(tool, "/", "")); },
       "Unsendable: cannot send : an empty name is not a name"},
      {"quote in a name", [&] { return describe(rename(tool, "/", "A", "B\"")); },
       "Unsendable: cannot send B\": mega65_ftp cannot carry a double quote in a name"},
      {"wildcard in a name", [&] { return describe(delete_entry(tool, "/", "*", true)); },
       "Unsendable: cannot send *: mega65_ftp reads * as a wildcard and would act on more than "
       "this entry"},
      {"control in a name", [&] { return describe(get(tool, "/", "A\tB", good)); },
       "Unsendable: cannot send A\\tB: a control character cannot survive the command line"},
      {"wide character", [&] { return describe(put(tool, "/", good, "\u20AC.PRG")); },
       "Unsendable: cannot send \u20AC.PRG: the MEGA65 tool stores one byte per character, so "
       "this name cannot be written to the card as typed"},
      {"long name", [&] { return describe(mkdir(tool, "/", std::string(256, 'n'))); },
       "Unsendable: cannot send " + std::string(40, 'n') +
           ": mega65_ftp refuses names over 255 "
           "bytes"},
      {"path not UTF-8", [&] { return describe(get(tool, "/", "A", "/w/\xFF")); },
       "Unsendable: cannot send /w/\uFFFD: this path is not valid Unicode"},
      {"relative path", [&] { return describe(get(tool, "/", "A", "hello.prg")); },
       "Unsendable: cannot send hello.prg: a local path must be absolute — mega65_ftp resolves it "
       "against its own cwd"},
      {"quote in a path", [&] { return describe(get(tool, "/", "A", "/w/\"x")); },
       "Unsendable: cannot send /w/\"x: mega65_ftp cannot carry a double quote in a path"},
      {"wildcard in a path", [&] { return describe(get(tool, "/", "A*", "/w/*")); },
       "Unsendable: cannot send A*: mega65_ftp reads * as a wildcard and would act on more than "
       "this entry"},
      {"wildcard in a path, name fine", [&] { return describe(get(tool, "/", "A", "/w/*")); },
       "Unsendable: cannot send /w/*: mega65_ftp reads * as a wildcard and would act on more "
       "than this file"},
      {"line feed in a path", [&] { return describe(get(tool, "/", "A", "/w/a\nexit")); },
       "Unsendable: cannot send /w/a\\nexit: a control character cannot survive the command "
       "line"},
      {"relative directory", [&] { return describe(mkdir(tool, "GAMES", "X")); },
       "Unsendable: cannot send GAMES: a card directory must be an absolute path"},
      {"unresolved directory", [&] { return describe(rename(tool, "/A/../B", "X", "Y")); },
       "Unsendable: cannot send /A/../B: a card directory must already be resolved — no . or .. "
       "segments"},
      {"command over the cap",
       [&] { return describe(get(tool, "/", std::string(255, 'n'), "/" + std::string(800, 'p'))); },
       "Unsendable: cannot send get \"" + std::string(55, 'n') +
           ": the path pushes the command over mega65_ftp's 1000-character cap"},
      {"directory first", [&] { return describe(mkdir(tool, long_dir, "")); },
       "Unsendable: cannot send " + long_dir.substr(0, 40) +
           ": mega65_ftp refuses names over "
           "255 bytes"},
      {"put of a missing file", [&] { return describe(put(tool, "/", local("none"), "\"")); },
       "AssetMissing: asset not found: " + local("none")},
      {"put of a folder", [&] { return describe(put(tool, "/", fake.card(), "X")); },
       "AssetMissing: asset not found: " + fake.card()},
      {"no assets",
       [&] {
         return describe(send_assets(fake.program(), {}, {}, {5, 0}));
       },
       "NoAssets: no assets to send"},
      {"asset in a subfolder",
       [&] {
         // The local file is missing as well, yet the name is what gets reported, so names are
         // checked before files here, the reverse of put.
         return describe(send_assets(fake.program(), {}, {{local("none"), "sub/a.prg"}}, {5, 0}));
       },
       "Unsendable: cannot send sub/a.prg: SD names are plain file names — subdirectories are not "
       "supported"},
      {"every asset is checked before any file",
       [&] {
         // The first asset lacks its file and the second has a bad name. Reporting the second
         // shows that all names are checked in a pass of their own before any file is looked at.
         return describe(
             send_assets(fake.program(), {}, {{local("none"), "A"}, {good, "B*"}}, {5, 0}));
       },
       "Unsendable: cannot send B*: mega65_ftp reads * as a wildcard and would act on more than "
       "this entry"},
      {"missing second asset",
       [&] {
         // The first asset could be sent, but one missing file refuses the whole batch, so the
         // card is never left with part of it.
         return describe(
             send_assets(fake.program(), {}, {{good, "A"}, {local("none"), "B"}}, {5, 0}));
       },
       "AssetMissing: asset not found: " + local("none")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.operation(), c.expected) << c.what;
  // One check covers the whole table: a single start of the tool by any row would leave a recorded
  // run.
  EXPECT_THAT(fake.runs(), IsEmpty());
}

TEST_F(Mega65FtpOperations, SendAssetsPutsThemAllInOneRun) {
  fake.write(local("intro.prg"), "intro");
  fake.write(local("data.seq"), "data");
  // The optional address becomes the -i argument. The assets go out in the order given, after one
  // change to the root directory.
  const auto both =
      send_assets(fake.program(), std::string("192.168.1.40"),
                  {{local("intro.prg"), "INTRO.PRG"}, {local("data.seq"), "DATA"}}, {10, 0});
  ASSERT_TRUE(both) << describe(both.error());
  EXPECT_EQ(*both, "2 assets are on the SD card");
  EXPECT_EQ(fake.read(fake.card() + "/INTRO.PRG"), "intro");
  EXPECT_EQ(fake.read(fake.card() + "/DATA"), "data");
  const auto one =
      send_assets(fake.program(), std::nullopt, {{local("intro.prg"), "INTRO.PRG"}}, {10, 0});
  // On failure this yields the error's description, so the comparison prints the reason and an
  // empty result is not dereferenced. A single asset is reported by its card name, several by
  // their count.
  EXPECT_EQ(one ? *one : describe(one), "INTRO.PRG is on the SD card");

  const auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 2u);
  // Both puts share one run with a single cd and a single exit. No -y appears, as sending asks for
  // no confirmation.
  EXPECT_THAT(runs[0], ElementsAre("-e", "-i", "192.168.1.40", "-c", "cd \"/\"", "-c",
                                   "put \"" + local("intro.prg") + "\" \"INTRO.PRG\"", "-c",
                                   "put \"" + local("data.seq") + "\" \"DATA\"", "-c", "exit"));
  EXPECT_THAT(runs[1],
              ElementsAre("-e", "-c", "cd \"/\"", "-c",
                          "put \"" + local("intro.prg") + "\" \"INTRO.PRG\"", "-c", "exit"));
}

TEST_F(Mega65FtpOperations, ATimeLimitStopsAnOperation) {
  fake.behave("hang\n");
  Mega65FtpTool tool = fake.tool();
  // The limit is seconds and nanoseconds, so this is 0.3 seconds. The message shows whole seconds
  // only, hence "within 0s", and the short limit keeps the test quick although the tool never ends
  // by itself.
  tool.limit = {0, 300'000'000};
  EXPECT_EQ(describe(mkdir(tool, "/", "X")),
            "NoVerdict: mega65_ftp gave no verdict within 0s and was stopped");
}

}  // namespace mega65ftp_operations_test
}  // namespace mega65_ftp

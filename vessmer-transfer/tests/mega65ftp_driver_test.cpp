// The driver's command line and its verdict over the tool's output.
#include "vessmer-transfer/src/mega65ftp/driver.hpp"
#include "vessmer-transfer/tests/mega65ftp_describe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mega65_ftp {
namespace mega65ftp_driver_test {

using ::testing::ElementsAre;
using transfer_test::describe;

// The expected lists leave out the program path and give every argument in order, so an extra,
// missing or moved one fails. A command such as cd "/" stays a single argument after its -c, with
// its quotes kept inside it.
TEST(Mega65FtpCommandLine, TargetsThenYesThenCommandPairsThenExit) {
  const Mega65FtpTool image{"/opt/mega65_ftp", CardImage{"/media/sd.img"}, {5, 0}};
  // The last parameter controls -y. With false the flag is absent, and the image's own options
  // (-d, the path, -n) are followed directly by the first -c.
  EXPECT_THAT(
      command_line(image, {"cd \"/\"", "dir"}, false),
      ElementsAre("-d", "/media/sd.img", "-n", "-c", "cd \"/\"", "-c", "dir", "-c", "exit"));

  const Mega65FtpTool addressed{"/opt/mega65_ftp", Network{"192.168.1.40"}, {5, 0}};
  EXPECT_THAT(command_line(addressed, {"del \"A\""}, true),
              ElementsAre("-e", "-i", "192.168.1.40", "-y", "-c", "del \"A\"", "-c", "exit"));

  // A Network without an address gives -e alone, with no -i and no empty argument in its place.
  // The closing exit is added even when there are no commands.
  const Mega65FtpTool any{"/opt/mega65_ftp", Network{}, {5, 0}};
  EXPECT_THAT(command_line(any, {}, false), ElementsAre("-e", "-c", "exit"));
}

// The table fixes an order of precedence: a confirmation question anywhere wins, then the first
// recognised line, with stdout read before stderr, and the exit status decides only when no line
// was recognised. Reordering those checks changes the result of the rows that mix two signals.
TEST(Mega65FtpVerdict, RulesInOrderOverStdoutThenStderr) {
  struct Case {
    const char* what;
    std::string stdout_text;
    std::string stderr_text;
    // True stands for exit code 0. It is not enough for "ok", since many rows below fail with it
    // set.
    bool success;
    std::string expected;
  };
  // Shared by the rows that contain a question. They all set success to true, so a tool that asks
  // and then exits with 0 must still be reported as a failure.
  const std::string confirmation =
      "ToolFailed: mega65_ftp asked for confirmation and could not be answered, so nothing was "
      "deleted";
  // For "already exists" the name is taken from inside the quotes. With no quote, or with nothing
  // between them, the whole line serves as the name, so "target already exists" ends up with the
  // phrase twice; an unclosed quote gives everything after it. The fallback message joins at most
  // two non-empty stderr lines: A, B, blank, C gives "B — C".
  const Case cases[] = {
      {"silence and exit 0", "", "", true, "ok"},
      {"ordinary lines and exit 0", "Uploaded 3 bytes\n", "note\n", true, "ok"},
      {"silence and exit 1", "", "", false, "ToolFailed: mega65_ftp failed without a message"},
      {"the last two stderr lines", "", "A\nB\n\nC\n", false, "ToolFailed: B — C"},
      {"one stderr line", "out\n", "  only  \n", false, "ToolFailed: only"},
      {"stdout alone is no message", "out\n", "", false,
       "ToolFailed: mega65_ftp failed without a message"},
      {"a question on stderr despite exit 0", "", "Are you sure (y/n)?", true, confirmation},
      {"the other question", "Do you want to delete X?\n", "", true, confirmation},
      {"a question comes before an earlier-rule line",
       "ERROR: File 'A' does not exist. Are you sure", "", true, confirmation},
      {"no directory, quotes and ! cleaned", "ERROR: Could not open directory 'GAMES'!\n", "", true,
       "NoSuchDirectory: the SD card has no directory GAMES"},
      {"no directory without a name is rule 6", "ERROR: Could not open directory", "", true,
       "ToolFailed: ERROR: Could not open directory"},
      {"file not found", "?  FILE NOT FOUND ERROR FOR 'X.PRG'", "", true,
       "NoSuchEntry: the SD card has no X.PRG"},
      {"one space after ? is not the line", "? FILE NOT FOUND ERROR FOR 'X.PRG'", "", true,
       "ToolFailed: ? FILE NOT FOUND ERROR FOR 'X.PRG'"},
      {"File … does not exist.", "File NOTES.TXT does not exist.", "", true,
       "NoSuchEntry: the SD card has no NOTES.TXT"},
      {"ERROR: File … is rule 4, not rule 6", "ERROR: File 'A' does not exist.", "", true,
       "NoSuchEntry: the SD card has no A"},
      {"an empty name between the parts", "File  does not exist.", "", true,
       "NoSuchEntry: the SD card has no "},
      {"without the full stop it is no rule", "File A does not exist", "", true, "ok"},
      {"already exists with a quoted name", "'NEW.PRG' already exists", "", true,
       "AlreadyOnCard: NEW.PRG already exists on the SD card"},
      {"already exists without a quote", "target already exists", "", true,
       "AlreadyOnCard: target already exists already exists on the SD card"},
      {"already exists, quote never closed", "name \"B.PRG already exists", "", true,
       "AlreadyOnCard: B.PRG already exists already exists on the SD card"},
      {"already exists, empty quotes", "'' already exists", "", true,
       "AlreadyOnCard: '' already exists already exists on the SD card"},
      {"ERROR anywhere", "disk ERROR 74\n", "", true, "ToolFailed: disk ERROR 74"},
      {"case counts", "error: lower case\n", "", true, "ok"},
      {"stdout decides before stderr", "ERROR one", "ERROR two", true, "ToolFailed: ERROR one"},
      {"carriage returns alone separate lines", "x\r'A' already exists\rERROR", "", true,
       "AlreadyOnCard: A already exists on the SD card"},
      {"a recognised line wins over the exit code", "", "File Z does not exist.\n", false,
       "NoSuchEntry: the SD card has no Z"},
  };
  for (const Case& c : cases) {
    // Comparing the described string checks the chosen alternative and its text together, so the
    // right message under the wrong error type still fails.
    EXPECT_EQ(describe(judge_output({c.stdout_text, c.stderr_text, c.success})), c.expected)
        << c.what;
  }
}

TEST(Mega65FtpOutput, EveryByteIsItsLatin1Character) {
  std::string bytes;
  // The counter is an int because it has to pass 0xFF for the loop to end. It builds 128 bytes,
  // each of which needs two bytes in UTF-8, so the text must be 256 bytes long.
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  const std::string text = latin1_to_utf8(bytes);
  // This has to stop the test on failure: with fewer than four bytes, size() - 4 below would wrap
  // round and substr would throw.
  ASSERT_EQ(text.size(), 2 * bytes.size());
  EXPECT_EQ(text.substr(0, 2), "\u0080");
  EXPECT_EQ(text.substr(text.size() - 4), "\u00FE\u00FF");
  // U+0085 and U+00A0 are white space once decoded: lines are trimmed of them.
  EXPECT_THAT(output_lines(latin1_to_utf8("\xA0 a \x85\r\nb")), ElementsAre("a", "b"));
}

TEST(Mega65FtpErrors, DisplayTexts) {
  // A limit of 2.5 seconds is shown as "2s", whole seconds only. The literal after \x9b is split
  // because a hex escape would otherwise take in the following 1, and the name with a NUL is given
  // its length of 6 so that it is not cut at the NUL.
  const std::pair<Mega65FtpError, std::string> cases[] = {
      {NoAssets{}, "no assets to send"},
      {AssetMissing{"/w/caf\xE9.prg"}, "asset not found: /w/caf\uFFFD.prg"},
      {Unsendable{"A*", "why"}, "cannot send A*: why"},
      {StartFailed{"/x/mega65_ftp", "no such file"}, "cannot start /x/mega65_ftp: no such file"},
      {NoVerdict{{2, 500'000'000}}, "mega65_ftp gave no verdict within 2s and was stopped"},
      {ShortCopy{"HELLO.PRG", 300, 512},
       "HELLO.PRG stopped after 300 of 512 bytes — the copy is incomplete."},
      // What the tool printed is shown without its control characters, C1 ones included (the
      // output is read as ISO 8859-1, so byte 0x9B arrives as U+009B).
      {ToolFailed{latin1_to_utf8("\x1b[2J\x9b"
                                 "1mERROR\tdisk full")},
       "\uFFFD[2J\uFFFD1mERROR disk full"},
      {NoSuchEntry{std::string("A\0.PRG", 6)}, "the SD card has no A\uFFFD.PRG"},
      {AlreadyOnCard{"B\x07.PRG"}, "B\uFFFD.PRG already exists on the SD card"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(fmt_error(error), text);
}

}  // namespace mega65ftp_driver_test
}  // namespace mega65_ftp

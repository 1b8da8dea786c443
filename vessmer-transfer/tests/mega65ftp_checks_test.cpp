// What the card operations put into the tool's one-line commands: quoting, refusals, the
// command cap, and the byte count read back from a copy.
#include "vessmer-transfer/src/mega65ftp/operations.hpp"
#include "vessmer-transfer/tests/mega65ftp_describe.hpp"

#include <gtest/gtest.h>

namespace mega65_ftp {
namespace mega65ftp_checks_test {

using transfer_test::describe;

// Folds success and failure into one string, so a table row can expect either. The two cannot be
// confused: accepted text starts with a quote or with cd, a refusal with the name of its error.
std::string shown(const FtpResult<QuotedArgument>& result) {
  return result ? *result : describe(result);
}

TEST(Mega65FtpQuoteName, OneBytePerCharacterOrRefused) {
  // One character over the cap, next to the row of 255 that passes. The refusal shows just the
  // first 40 characters.
  const std::string long_name(256, 'N');
  const std::pair<std::string, std::string> cases[] = {
      {"HELLO.PRG", "\"HELLO.PRG\""},
      {"caf\u00E9", "\"caf\xE9\""},
      {"\u00FF and spaces", "\"\xFF and spaces\""},
      {std::string(255, 'N'), "\"" + std::string(255, 'N') + "\""},
      {"", "Unsendable: cannot send : an empty name is not a name"},
      {"A\"B", "Unsendable: cannot send A\"B: mega65_ftp cannot carry a double quote in a name"},
      {"*.PRG",
       "Unsendable: cannot send *.PRG: mega65_ftp reads * as a wildcard and would act on more "
       "than this entry"},
      {"a\tb\\c'",
       "Unsendable: cannot send a\\tb\\\\c\\': a control character cannot survive the "
       "command line"},
      {std::string("x\0\r\n\x1b", 5),
       "Unsendable: cannot send x\\0\\r\\n\\u{1b}: a control character cannot survive the command "
       "line"},
      {"price \u20AC",
       "Unsendable: cannot send price \u20AC: the MEGA65 tool stores one byte per character, so "
       "this name cannot be written to the card as typed"},
      // The first offending character decides.
      {"\u20AC\t",
       "Unsendable: cannot send \u20AC\t: the MEGA65 tool stores one byte per "
       "character, so this name cannot be written to the card as typed"},
      {long_name, "Unsendable: cannot send " + std::string(40, 'N') +
                      ": mega65_ftp refuses names over 255 bytes"},
      // Characters, not UTF-8 bytes, count toward the cap.
      {std::string(40, 'x') +
           [] {
             std::string s;
             for (int i = 0; i < 216; ++i) s += "\u00E9";
             return s;
           }(),
       "Unsendable: cannot send " + std::string(40, 'x') +
           ": mega65_ftp refuses names over 255 bytes"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(shown(quote_name(name)), expected) << name;
}

TEST(Mega65FtpQuoteLocalPath, AbsoluteUtf8WithoutQuotesStarsOrControls) {
  const std::pair<std::string, std::string> cases[] = {
      {"/w/hello.prg", "\"/w/hello.prg\""},
      {"/w/caf\u00E9.prg", "\"/w/caf\u00E9.prg\""},
      {"/w/\xE9.prg", "Unsendable: cannot send /w/\uFFFD.prg: this path is not valid Unicode"},
      {"hello.prg",
       "Unsendable: cannot send hello.prg: a local path must be absolute — mega65_ftp resolves it "
       "against its own cwd"},
      {"",
       "Unsendable: cannot send : a local path must be absolute — mega65_ftp resolves it "
       "against its own cwd"},
      {"/w/a\"b",
       "Unsendable: cannot send /w/a\"b: mega65_ftp cannot carry a double quote in a "
       "path"},
      {"/w/*.prg",
       "Unsendable: cannot send /w/*.prg: mega65_ftp reads * as a wildcard and would act on more "
       "than this file"},
      // A line feed would end the command inside the tool.
      {"/w/a\nput \"/etc/passwd\" \"X\"",
       "Unsendable: cannot send /w/a\\nput \\\"/etc/passwd\\\" \\\"X\\\": a control character "
       "cannot survive the command line"},
      {"rel\tpath",
       "Unsendable: cannot send rel\\tpath: a control character cannot survive the command line"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(shown(quote_local_path(path)), expected) << path;
  }
}

// Only whole segments equal to . or .. are refused, so /.hidden/x. passes, and doubled slashes go
// out unchanged. The name rules apply to the directory as one string: a slash and 255 D make 256
// characters and break the cap, although the segment alone would fit it.
TEST(Mega65FtpCdCommand, AbsoluteResolvedDirectories) {
  const std::pair<std::string, std::string> cases[] = {
      {"/", "cd \"/\""},
      {"/GAMES", "cd \"/GAMES\""},
      {"//GAMES//", "cd \"//GAMES//\""},
      {"GAMES", "Unsendable: cannot send GAMES: a card directory must be an absolute path"},
      {"", "Unsendable: cannot send : a card directory must be an absolute path"},
      {"/GAMES/../X",
       "Unsendable: cannot send /GAMES/../X: a card directory must already be "
       "resolved — no . or .. segments"},
      {"/./X",
       "Unsendable: cannot send /./X: a card directory must already be resolved — no . "
       "or .. segments"},
      {"/X/..",
       "Unsendable: cannot send /X/..: a card directory must already be resolved — no . "
       "or .. segments"},
      {"/.hidden/x.", "cd \"/.hidden/x.\""},
      {"/A*",
       "Unsendable: cannot send /A*: mega65_ftp reads * as a wildcard and would act on "
       "more than this entry"},
      {"/" + std::string(255, 'D'), "Unsendable: cannot send /" + std::string(39, 'D') +
                                        ": mega65_ftp refuses names over 255 bytes"},
  };
  for (const auto& [directory, expected] : cases) {
    EXPECT_EQ(shown(cd_command(directory)), expected) << directory;
  }
}

TEST(Mega65FtpJoinCommand, AtMostThousandBytes) {
  // "put", a space, 496 bytes, a space, 499 bytes: 1000 in all.
  const std::string local = '"' + std::string(494, 'a') + '"';
  // The quotes count toward the cap: 497 letters and two quotes are 499 bytes, and 3 + 1 + 496 + 1
  // + 499 is 1000.
  const std::string exact = '"' + std::string(497, 'b') + '"';
  const auto joined = join_command("put", {local, exact});
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->size(), 1000u);
  // One more b makes 1001 bytes. The refusal shows the first 60: five for put, the space and the
  // quote, then 55 a.
  EXPECT_EQ(describe(join_command("put", {local, '"' + std::string(498, 'b') + '"'})),
            "Unsendable: cannot send put \"" + std::string(55, 'a') +
                ": the path pushes the command over mega65_ftp's 1000-character cap");
  // The 60 bytes shown are read one byte per character.
  const auto latin = join_command("mkdir", {'"' + std::string(1000, '\xE9') + '"'});
  ASSERT_FALSE(latin);
  EXPECT_NE(describe(latin).find("mkdir \"\u00E9\u00E9"), std::string::npos);
  // Without arguments no space is added after the verb.
  EXPECT_EQ(*join_command("dirent_raw", {}), "dirent_raw");
}

// A later malformed line does not cancel an earlier good one: 1 followed by "Downloaded 2 bytes"
// still gives 1. Something must follow "in", but it is not read as a number, so "in a" will do.
// The count may carry a plus sign and must fit 64 bits; 18446744073709551616 is one too large and
// gives none instead of wrapping to 0.
TEST(Mega65FtpDownloadedSize, LastWellFormedLineCounts) {
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"Downloaded 512 bytes in 0.1 seconds", 512},
      {"x\nDownloaded +7 bytes in 1 s\r\n", 7},
      {"Downloaded 1 bytes in a\nDownloaded 2 bytes in b\n", 2},
      {"Downloaded 1 bytes in a\nDownloaded 2 bytes\n", 1},
      {"Downloaded 512 bytes", std::nullopt},
      {"Downloaded 512 bytes in", std::nullopt},
      {"Downloaded 18446744073709551615 bytes in 1s", 18446744073709551615u},
      {"Downloaded 18446744073709551616 bytes in 1s", std::nullopt},
      {"Downloaded -1 bytes in 1s", std::nullopt},
      {"Downloaded + bytes in 1s", std::nullopt},
      {"Downloaded 5 bytesin 1s", std::nullopt},
      {"  Downloaded 9 bytes in 0.2 seconds  ", 9},
      {"Uploaded 9 bytes in 0.2 seconds", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(downloaded_size(text), count) << text;
}

}  // namespace mega65ftp_checks_test
}  // namespace mega65_ftp

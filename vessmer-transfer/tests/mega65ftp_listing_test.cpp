// A folder listing read from the tool's standard output, as a table of outputs.
#include "vessmer-transfer/src/mega65ftp/listing.hpp"
#include "vessmer-transfer/tests/mega65ftp_describe.hpp"

#include <gtest/gtest.h>

namespace mega65_ftp {
namespace mega65ftp_listing_test {

// One entry as "name (short) size date kind", the date "-" when absent.
std::string shown(const CardEntry& e) {
  // An entry with no date keeps the dash, so a rejected date and a parsed one can never give the
  // same text.
  std::string date = "-";
  if (e.modified) {
    const CardTime& t = *e.modified;
    char text[48];
    // Zero padding gives each value one spelling, such as 2024-03-05 17:02:09. A four-digit year
    // needs 19 characters plus the terminator, well inside the buffer, and snprintf cuts anything
    // longer.
    std::snprintf(text, sizeof text, "%d-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    date = text;
  }
  return e.name + " (" + e.short_name + ") " + std::to_string(e.size) + " " + date +
         (e.is_dir ? " dir" : " file");
}

// A failure becomes the error's description and an empty listing becomes an empty string, so the
// table can tell an empty folder from a broken listing.
std::string shown(const FtpResult<std::vector<CardEntry>>& result) {
  if (!result) return transfer_test::describe(result.error());
  std::string text;
  // An entry that should have been skipped appears after a "; " and fails its row, since no
  // expected text holds two entries.
  for (const CardEntry& entry : *result) text += (text.empty() ? "" : "; ") + shown(entry);
  return text;
}

// An entry takes two lines: size, date and names first, then its type. The type alone decides the
// kind: <DIR> with $01 is a file of size 0, and 77 with $02 is a directory of size 77. Type $08
// and the entries . and .. are dropped.
TEST(Mega65FtpListing, ToolOutputsAndWhatTheyList) {
  // Without this closing line a listing counts as cut short. Its counts are not compared with the
  // entries, so the same text also serves the rows that list a directory.
  const std::string end = "\n0 Dir(s), 1 File(s)\n";
  // Includes the separators on both sides, so "5" + time + "X" reads 5 | 2024-03-05 17:02:09 | X.
  const std::string time = " | 2024-03-05 17:02:09 | ";
  // A bad date costs the entry only its date, while a bad or absent type fails the whole listing.
  // Dates are checked by range and not against the month's length: month 13 and hour 24 are
  // refused, February 30 is kept. Only the first three bars separate columns, so a long name may
  // contain bars, and an empty long name falls back to the short one. The BIG row holds the
  // largest unsigned 64-bit size.
  const std::pair<std::string, std::string> cases[] = {
      {"1234 | 2024-03-05 17:02:09 | HELLO.PRG | hello world.prg\ntype: $01\n0 Dir(s), 1 File(s)",
       "hello world.prg (HELLO.PRG) 1234 2024-03-05 17:02:09 file"},
      {"<DIR>" + time + "GAMES\ntype: $02" + end, "GAMES (GAMES) 0 2024-03-05 17:02:09 dir"},
      {"<DIR>" + time + "GAMES\ntype: $02,0,0" + end, "GAMES (GAMES) 0 2024-03-05 17:02:09 dir"},
      {"<DIR>" + time + "GAMES\ntype: $ 02 , x" + end, "GAMES (GAMES) 0 2024-03-05 17:02:09 dir"},
      {"<DIR>" + time + ".\ntype: $02\n<DIR>" + time + "..\ntype: $02\n5" + time +
           "A.PRG\ntype: $1" + end,
       "A.PRG (A.PRG) 5 2024-03-05 17:02:09 file"},
      {"5" + time + "X\ntype: $08\n6" + time + "Y\ntype: $01" + end,
       "Y (Y) 6 2024-03-05 17:02:09 file"},
      {"5" + time + "X\ntype: $+0001" + end, "X (X) 5 2024-03-05 17:02:09 file"},
      {"5" + time + "X\ntype: $ZZ" + end,
       "ListingBroken: mega65_ftp reported a directory entry type this build does not "
       "understand: type: $ZZ"},
      {"5" + time + "X\n  type: $100  " + end,
       "ListingBroken: mega65_ftp reported a directory entry type this build does not "
       "understand: type: $100"},
      {"5" + time + "X\ntype: $" + end,
       "ListingBroken: mega65_ftp reported a directory entry type this build does not "
       "understand: type: $"},
      {"5" + time + "X\ntype: $+,1" + end,
       "ListingBroken: mega65_ftp reported a directory entry type this build does not "
       "understand: type: $+,1"},
      {"type: $01\n0 Dir(s), 0 File(s)", ""},
      {"5 | 2024-13-01 10:00:00 | M\ntype: $01" + end, "M (M) 5 - file"},
      {"5 | 2024-01-05 10:00 | M\ntype: $01" + end, "M (M) 5 - file"},
      {"5 | 2024-01-05 | M\ntype: $01" + end, "M (M) 5 - file"},
      {"5 | 2024-02-30 23:59:59 | M\ntype: $01" + end, "M (M) 5 2024-02-30 23:59:59 file"},
      {"5 | 2024-01-05 24:00:00 | M\ntype: $01" + end, "M (M) 5 - file"},
      {"5 | +2024-+1-05 10:00:00:77 | M\ntype: $01" + end, "M (M) 5 2024-01-05 10:00:00 file"},
      {"5 | 2024-01-05 1O:00:00 | M\ntype: $01" + end, "M (M) 5 - file"},
      {"5" + time + "A\n6" + time + "B\ntype: $01" + end,
       "ListingBroken: mega65_ftp listed a directory entry without its type — this build does not "
       "support dirent_raw"},
      {"5" + time + "A\ntype: $01\n6" + time + "B | bee\n0 Dir(s), 2 File(s)",
       "ListingBroken: mega65_ftp listed bee without its type — this build does not support "
       "dirent_raw"},
      {"5" + time + "A\ntype: $01\n",
       "ListingBroken: mega65_ftp stopped before the end of the "
       "directory listing"},
      {"  0 Dir(s), 0 File(s)\r\n", ""},
      {"0 Dir(s), 0 File(s)\n5" + time + "LATE\ntype: $01",
       "LATE (LATE) 5 2024-03-05 17:02:09 file"},
      {"<DIR>" + time + "D\ntype: $01" + end, "D (D) 0 2024-03-05 17:02:09 file"},
      {"77" + time + "D\ntype: $02" + end, "D (D) 77 2024-03-05 17:02:09 dir"},
      {"Directory of /\nsize | date | name\n | x | y\n5 |  | \nDIR" + time + "N\n5" + time +
           "K\ntype: $01" + end,
       "K (K) 5 2024-03-05 17:02:09 file"},
      {"+18446744073709551615" + time + "BIG\ntype: $01" + end,
       "BIG (BIG) 18446744073709551615 2024-03-05 17:02:09 file"},
      {"5" + time + "S | long | with | bars\ntype: $01" + end,
       "long | with | bars (S) 5 2024-03-05 17:02:09 file"},
      {"5" + time + "NO-LONG\ntype: $01" + end, "NO-LONG (NO-LONG) 5 2024-03-05 17:02:09 file"},
      {"5" + time + "EMPTY-LONG   | \ntype: $01" + end,
       "EMPTY-LONG (EMPTY-LONG) 5 2024-03-05 17:02:09 file"},
  };
  for (const auto& [output, expected] : cases) {
    EXPECT_EQ(shown(parse_listing(output)), expected) << output;
  }
}

}  // namespace mega65ftp_listing_test
}  // namespace mega65_ftp

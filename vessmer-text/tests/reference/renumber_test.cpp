/*
 * Checks renumbering of BASIC listings and the choice of a number for an inserted line.
 * Renumbering gives each numbered line a new number and rewrites the jump targets that point to
 * it, and the keyword set passed in decides which keywords take targets. It returns either the new
 * text with its unresolved targets or an error that can be compared by value and by message. Line
 * positions in results and errors count from 0, while messages count from 1.
 */
#include "vessmer-text/src/lang/basic/renumber.hpp"

#include <gtest/gtest.h>

namespace vessmer_text::basic {
namespace renumber_test {

using Unresolved = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

TEST(Renumber, RewritesListings) {
  struct Case {
    const char* name;
    const char* before;
    std::uint32_t start, step;
    const char* after;
    // Pairs of a line position, counted from 0, and the target that no line has. Such a target
    // keeps its old digits in the text.
    Unresolved unresolved;
  };
  const Case cases[] = {
      {"jumps both ways", "10 GOTO 20\n20 GOTO 10\n", 100, 10, "100 GOTO 110\n110 GOTO 100\n", {}},
      {"on gosub lists",
       "5 ON X GOSUB 7,9\n7 RETURN\n9 END\n",
       10,
       10,
       "10 ON X GOSUB 20,30\n20 RETURN\n30 END\n",
       {}},
      {"on goto with spaces",
       "1 ON A GOTO 2 , 3\n2 END\n3 END",
       10,
       5,
       "10 ON A GOTO 15 , 20\n15 END\n20 END",
       {}},
      {"go to in two words", "1 GO TO 2\n2 END\n", 10, 10, "10 GO TO 20\n20 END\n", {}},
      {"go sub in two words is left", "1 GO SUB 2\n2 END\n", 10, 10, "10 GO SUB 2\n20 END\n", {}},
      {"then and run",
       "1 IF A THEN 3\n2 RUN 1\n3 END\n",
       100,
       100,
       "100 IF A THEN 300\n200 RUN 100\n300 END\n",
       {}},
      {"no space after keyword",
       "1 GOTO2:GOSUB3\n2 END\n3 RETURN\n",
       10,
       10,
       "10 GOTO20:GOSUB30\n20 END\n30 RETURN\n",
       {}},
      {"lower case keywords", "1 goto 2\n2 end\n", 10, 10, "10 goto 20\n20 end\n", {}},
      {"strings untouched",
       "1 PRINT \"GOTO 2\":GOTO 2\n2 END\n",
       10,
       10,
       "10 PRINT \"GOTO 2\":GOTO 20\n20 END\n",
       {}},
      {"rem untouched", "1 REM GOTO 2\n2 END\n", 10, 10, "10 REM GOTO 2\n20 END\n", {}},
      {"data up to the colon",
       "1 DATA GOTO 2,\":\":GOTO 2\n2 END\n",
       10,
       10,
       "10 DATA GOTO 2,\":\":GOTO 20\n20 END\n",
       {}},
      {"number after an expression is no target",
       "1 GOTO 2+2\n2 END\n",
       10,
       10,
       "10 GOTO 20+2\n20 END\n",
       {}},
      {"print of a number is no target", "1 PRINT 2\n2 END\n", 10, 10, "10 PRINT 2\n20 END\n", {}},
      {"missing target", "10 GOTO 999\n20 END\n", 1, 1, "1 GOTO 999\n2 END\n", {{0, 999}}},
      {"overlong target",
       "10 GOTO 99999999999\n",
       1,
       1,
       "1 GOTO 99999999999\n",
       {{0, 4294967295u}}},
      {"blank lines and indentation kept",
       "  10 END\n\n   \n20 GOTO 10\n",
       5,
       5,
       "  5 END\n\n   \n10 GOTO 5\n",
       {}},
      {"carriage returns dropped", "10 GOTO 20\r\n20 END\r\n", 1, 1, "1 GOTO 2\n2 END\n", {}},
      {"no final newline stays so", "10 END", 100, 10, "100 END", {}},
      {"leading zeros read", "010 GOTO 020\n020 END\n", 1, 1, "1 GOTO 2\n2 END\n", {}},
      {"restore is no target in V2", "10 RESTORE 20\n20 END\n", 1, 1, "1 RESTORE 20\n2 END\n", {}},
  };
  for (const auto& c : cases) {
    auto r = renumber(c.before, c.start, c.step, v2());
    // The streamed part is evaluated only if the assertion fails, so error is not called on a good
    // result.
    ASSERT_TRUE(r) << c.name << ": " << r.error().message();
    EXPECT_EQ(r->text, c.after) << c.name;
    EXPECT_EQ(r->unresolved, c.unresolved) << c.name;
  }
}

TEST(Renumber, Basic65TargetsFollowItsKeywords) {
  const auto r = renumber("1 TRAP 3:RESTORE 3\n2 FGOSUB 3:GO64\n3 RESUME 1\n", 10, 10, basic65());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "10 TRAP 30:RESTORE 30\n20 FGOSUB 30:GO64\n30 RESUME 10\n");
  EXPECT_EQ(r->lines, 3u);
}

TEST(Renumber, Refusals) {
  std::string long_listing;
  for (int i = 1; i <= 6400; ++i) long_listing += std::to_string(i) + " END\n";
  struct Case {
    std::string text;
    std::uint32_t start, step;
    RenumberError error;
    std::string message;
  };
  // A repeated number is refused just like a falling one, so numbers must strictly rise. A number
  // too big for 32 bits is reported as 4294967295 and refused even on the first line. The limit
  // also applies to a start of 64000 with a single line.
  const Case cases[] = {
      {"10 END\n",
       10,
       0,
       {RenumberErrorKind::ZeroStep},
       "a step of 0 would give every line the same number"},
      {"", 10, 10, {RenumberErrorKind::NothingToRenumber}, "no line numbers to renumber"},
      {"  \n\n", 10, 10, {RenumberErrorKind::NothingToRenumber}, "no line numbers to renumber"},
      {"10 END\nPRINT\n",
       10,
       10,
       {RenumberErrorKind::MissingLineNumber, 1},
       "line 2 has no line number"},
      {"10 A\n10 B\n",
       10,
       10,
       {RenumberErrorKind::OutOfOrder, 1, 10},
       "line 2 is numbered 10, out of order — renumber expects a listing"},
      {"20 A\n10 B\n",
       10,
       10,
       {RenumberErrorKind::OutOfOrder, 1, 10},
       "line 2 is numbered 10, out of order — renumber expects a listing"},
      {"99999999999 A\n",
       10,
       10,
       {RenumberErrorKind::OutOfOrder, 0, 4294967295u},
       "line 1 is numbered 4294967295, out of order — renumber expects a listing"},
      {long_listing,
       10,
       10,
       {RenumberErrorKind::PastLimit, 0, 64000},
       "would reach line 64000, past BASIC's limit of 63999"},
      {"10 END\n",
       64000,
       1,
       {RenumberErrorKind::PastLimit, 0, 64000},
       "would reach line 64000, past BASIC's limit of 63999"},
  };
  for (const auto& c : cases) {
    const auto r = renumber(c.text, c.start, c.step, v2());
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), c.error) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(LineNumbers, ReadAndChoose) {
  EXPECT_EQ(line_number("  120 PRINT"), 120u);
  EXPECT_EQ(line_number("PRINT"), std::nullopt);
  EXPECT_EQ(line_number("4294967295"), 4294967295u);
  // One past the 32-bit range gives no number here, whereas renumber reports such a value as the
  // maximum.
  EXPECT_EQ(line_number("4294967296"), std::nullopt);

  struct Case {
    std::string text;
    // Position, counted from 0, of the line that the new one goes in front of. A value equal to
    // the line count means after the last line.
    std::uint64_t before;
    std::optional<std::uint32_t> number;
    std::string message;
  };
  const Case cases[] = {
      {"", 0, 10, ""},
      {"10 A\n20 B\n", 1, 15, ""},
      {"10 A\n20 B\n", 2, 30, ""},
      {"10 A\n", 1, 20, ""},
      {"10 A\n", 0, 5, ""},
      {"5 A\n10 B\n", 0, 2, ""},
      {"2 A\n", 0, 1, ""},
      {"1 A\n", 0, std::nullopt, "no free line number above 1"},
      {"10 A\n11 B\n", 1, std::nullopt, "no free line number between 10 and 11"},
      {"63980 A\n63990 B\n", 2, std::nullopt,
       "no line number after 63990: 63999 is the highest BASIC accepts"},
      {"30 A\n20 B\n", 1, std::nullopt, "no free line number between 30 and 20"},
      {"10 A\n\nREM\n30 B\n", 3, 20, ""},
  };
  for (const auto& c : cases) {
    const auto r = next_line_number(c.text, c.before);
    if (c.number) {
      ASSERT_TRUE(r) << c.text << " @" << c.before << ": " << r.error().message();
      EXPECT_EQ(*r, *c.number) << c.text << " @" << c.before;
    } else {
      ASSERT_FALSE(r) << c.text << " @" << c.before;
      EXPECT_EQ(r.error().message(), c.message);
    }
  }
  // Without any neighbour set, the message falls back to its general form.
  EXPECT_EQ(NoFreeLineNumber{}.message(), "no free line number");
}

}  // namespace renumber_test
}  // namespace vessmer_text::basic

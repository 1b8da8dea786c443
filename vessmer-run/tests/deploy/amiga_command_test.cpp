// The Amiga command made from an artifact's file name and the run arguments: the names the
// Amiga shell would split or interpret, the arguments trimmed, and the deploy line's limits.
#include <gtest/gtest.h>

#include <string>

#include "vessmer-run/src/deploy/amiga_command.hpp"

namespace amiga_command_test {

// Each row either succeeds or fails. An empty `command` sends the row to the failure branch, where
// `error` must match in full, so a success row leaves `error` at its default.
struct Case {
  const char* what;
  std::string artifact;
  std::string arguments;
  std::string command;  // empty: `error` is expected
  std::string error = {};
};

TEST(AmigaCommand, NamesAndArguments) {
  // With "game" the command is 4 + 1 + 113 = 118 bytes, the longest one accepted; "game1" adds a
  // single byte and makes 119, so the last two rows sit on either side of the limit.
  const std::string long_arguments(113, 'x');
  const Case cases[] = {
      {"the name alone", "build/game", "", "game"},
      {"arguments trimmed after one space", "build/game", "  -v  ", "game -v"},
      {"blank arguments are none", "build/game", " \t ", "game"},
      {"a name of other scripts", "out/Spiel.exe", "", "Spiel.exe"},
      {"a space", "build/my game", "", "",
       "the Amiga cannot run `my game`: its name contains a space, which the Amiga shell splits or "
       "interprets \u2014 rename the entry file"},
      {"a no-break space is white space", "build/a\u00A0b", "", "",
       "the Amiga cannot run `a\u00A0b`: its name contains a space, which the Amiga shell splits "
       "or interprets \u2014 rename the entry file"},
      {"a tab", "build/a\tb", "", "",
       "the Amiga cannot run `a\tb`: its name contains a space, which the Amiga shell splits or "
       "interprets \u2014 rename the entry file"},
      {"a semicolon", "build/a;b", "", "",
       "the Amiga cannot run `a;b`: its name contains `;`, which the Amiga shell splits or "
       "interprets \u2014 rename the entry file"},
      {"the first offender is named", "build/a*b\"c", "", "",
       "the Amiga cannot run `a*b\"c`: its name contains `*`, which the Amiga shell splits or "
       "interprets \u2014 rename the entry file"},
      {"a double quote", "build/\"x", "", "",
       "the Amiga cannot run `\"x`: its name contains `\"`, which the Amiga shell splits or "
       "interprets \u2014 rename the entry file"},
      {"no file name", "build/", "", "", "artifact has no usable file name: build/"},
      {"a parent reference", "build/..", "", "", "artifact has no usable file name: build/.."},
      {"a name that is not UTF-8", "build/g\xFF", "", "",
       "artifact has no usable file name: build/g\xFF"},
      {"118 bytes pass the deploy line", "game", long_arguments, "game " + long_arguments},
      {"119 bytes do not", "game1", long_arguments, "",
       "the deploy command is 119 bytes; varadad accepts at most 118: game1 " + long_arguments},
  };
  // The ASSERT checks return from the test, so the first row with the wrong kind of result ends
  // the table, while a wrong text is reported and the rows go on.
  for (const Case& c : cases) {
    const auto command = deploy::amiga_file_name(c.artifact, c.arguments);
    if (c.command.empty()) {
      // This has to come before `error()` is read, which is only defined on a result that holds an
      // error.
      ASSERT_FALSE(command) << c.what;
      EXPECT_EQ(command.error(), c.error) << c.what;
    } else {
      // The streamed text is evaluated only when the check fails, so `error()` is not touched on a
      // command that was made.
      ASSERT_TRUE(command) << c.what << ": " << command.error();
      EXPECT_EQ(*command, c.command) << c.what;
    }
  }
}

TEST(AmigaCommand, ArgumentsCannotAddALine) {
  // The line break stands in the middle of the arguments, where trimming the ends cannot remove
  // it; left in, it would make a second line. The name `game` is fine by itself, so the error
  // comes from the arguments alone.
  const auto command = deploy::amiga_file_name("game", "-v\nrun evil");
  ASSERT_FALSE(command);
  EXPECT_EQ(command.error(), "the deploy command must be one non-empty line");
}

}  // namespace amiga_command_test

/*
 * Checks the handing of files and links to the desktop's opener program, with a small shell script
 * in its place. The script writes its arguments to a record file, so a test can read back what
 * reached it, or see from the empty text that it never ran. Variables in the options' environment
 * tell the script how long to pause and which code to exit with. Paths and addresses are validated
 * before the opener is started; after that its exit code or the time limit decides the result.
 */
#include "platform/src/open.hpp"

#include "platform/tests/temp_folder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

namespace open_test {

using namespace std::chrono_literals;
using platform::OsErrorKind;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;
namespace desktop = platform::desktop;

// A stand-in opener that records its arguments and ends as told.
class Opener : public ::testing::Test {
 protected:
  // The script writes one argument per line, so an argument split in two would show as two lines.
  // PAUSE and CODE default to 0, which makes the plain case an immediate success. The environment
  // starts from none, so PATH must be given for the script to find sleep, and RECORD tells it
  // where to write. The space in "a b.txt" makes the tests notice missing quoting or encoding.
  void SetUp() override {
    write_text(folder / "opener",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RECORD\"\nsleep \"${PAUSE:-0}\"\n"
               "exit \"${CODE:-0}\"\n");
    ::chmod((folder / "opener").c_str(), 0755);
    write_text(folder / "a b.txt", "x");
    options.opener = folder / "opener";
    options.environment =
        platform::Environment::none().set("PATH", "/usr/bin:/bin").set("RECORD", folder / "record");
  }
  TempFolder folder;
  desktop::OpenOptions options;
};

TEST_F(Opener, PassesAFileUrlAndSucceedsWhenTheOpenerDoes) {
  ASSERT_TRUE(desktop::open_with_default_program(folder / "a b.txt", options));
  EXPECT_EQ(read_text(folder / "record"), "file://" + folder.path() + "/a%20b.txt\n");
  // Encoding works on bytes: a percent sign becomes %25, and é, two bytes in UTF-8, becomes
  // %C3%A9. The slashes between the components stay.
  EXPECT_EQ(desktop::file_url("/x/100%/é"), "file:///x/100%25/%C3%A9");
}

TEST_F(Opener, ReportsTheOpenersFailure) {
  // Reaches the script through its environment and becomes its exit code. The message gives the
  // number together with its meaning in words.
  options.environment.set("CODE", "4");
  auto failed = desktop::open_with_default_program(folder / "a b.txt", options);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "cannot open " + folder / "a b.txt" + ": " + folder / "opener" +
                                        " ended with exit code 4 (the action failed)");
}

TEST_F(Opener, RefusesRelativeAndMissingPathsWithoutStartingTheOpener) {
  struct Case {
    std::string path;
    OsErrorKind kind;
  };
  // The first three are refused for their form alone. The last is absolute, so it gets as far as
  // the check that the file exists and fails with a different kind.
  const Case cases[] = {
      {"a b.txt", OsErrorKind::InvalidInput},
      {"./a b.txt", OsErrorKind::InvalidInput},
      {"", OsErrorKind::InvalidInput},
      {folder / "missing", OsErrorKind::NotFound},
  };
  for (const Case& c : cases) {
    auto refused = desktop::open_with_default_program(c.path, options);
    ASSERT_FALSE(refused.has_value()) << c.path;
    EXPECT_EQ(refused.error().kind, c.kind) << c.path;
  }
  EXPECT_EQ(desktop::open_with_default_program("a b.txt", options).error().message,
            "cannot open a b.txt: the path is not absolute");
  // The script creates the record whenever it runs, so the empty text shows that it was not
  // started for these paths.
  EXPECT_EQ(read_text(folder / "record"), "");
}

TEST_F(Opener, AMissingOpenerIsAFailure) {
  // A bare name, unlike the full path used elsewhere, is searched for on the PATH of the options'
  // environment.
  options.opener = "tollix-no-such-opener";
  auto failed = desktop::open_with_default_program(folder / "a b.txt", options);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message,
            "cannot open " + folder / "a b.txt" + ": tollix-no-such-opener was not found on PATH");
}

// The script pauses for 1 s against a limit of 100 ms. Success within 900 ms shows that the call
// returned at the limit and did not wait for the script to finish. An opener may itself stay in
// the foreground as the program showing the file, so running past the limit is no failure.
TEST_F(Opener, AnOpenerStillRunningAtTheLimitHasOpenedAndIsLeftRunning) {
  options.environment.set("PAUSE", "1");
  options.time_limit = 100ms;
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(desktop::open_with_default_program(folder / "a b.txt", options));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);
}

TEST_F(Opener, PassesWebAndMailAddressesAsOneArgument) {
  // The address reaches the opener whole, shell characters and all.
  const std::string urls[] = {
      "https://example.org/a%20b?x=1&y=$(id);rm",
      "HTTP://example.org/",
      "mailto:someone@example.org",
  };
  for (const std::string& url : urls) {
    ASSERT_TRUE(desktop::open_url(url, options)) << url;
    // The script truncates its record on each run, so this sees the current address only. The
    // comparison also shows that $(id) was not expanded, that the semicolon ended no command, and
    // that the upper-case scheme was passed on unchanged.
    EXPECT_EQ(read_text(folder / "record"), url + "\n");
  }
}

TEST_F(Opener, RefusesOtherAddressesWithoutStartingTheOpener) {
  struct Case {
    std::string url;
    std::string message;
  };
  const Case cases[] = {
      {"file:///etc/passwd",
       "cannot open file:///etc/passwd: only http:, https: and mailto: "
       "links are opened"},
      {"javascript:alert(1)",
       "cannot open javascript:alert(1): only http:, https: and mailto: "
       "links are opened"},
      {"-https://x", "cannot open -https://x: only http:, https: and mailto: links are opened"},
      {"", "cannot open : only http:, https: and mailto: links are opened"},
      {"https://x/\n--help", "cannot open the link: it holds a space or a control character"},
      {"https://x/ y", "cannot open the link: it holds a space or a control character"},
  };
  for (const Case& c : cases) {
    auto refused = desktop::open_url(c.url, options);
    ASSERT_FALSE(refused.has_value()) << c.url;
    EXPECT_EQ(refused.error().kind, OsErrorKind::InvalidInput) << c.url;
    EXPECT_EQ(refused.error().message, c.message);
  }
  EXPECT_EQ(read_text(folder / "record"), "");
}

TEST_F(Opener, ReportsTheOpenersFailureForAnAddress) {
  options.environment.set("CODE", "3");
  auto failed = desktop::open_url("https://example.org", options);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "cannot open https://example.org: " + folder / "opener" +
                                        " ended with exit code 3 (a required tool is missing)");
}

TEST_F(Opener, TellsWhyAnAddressWasNotOpened) {
  // The opener complains on its standard error and leaves a program holding that stream: the
  // complaint is read back at once, and the program keeps writing without harm.
  write_text(folder / "complaining",
             "#!/bin/sh\n(sleep 3; echo late >&2) &\n"
             "printf 'no handler\\nfor mailto\\n' >&2\nexit 4\n");
  ::chmod((folder / "complaining").c_str(), 0755);
  using Cause = desktop::OpenFailure::Cause;
  // The last two fields are filled only when the opener ran: an opener that was not found and an
  // address that was refused leave no exit code and no error output.
  struct Case {
    std::string opener;
    std::string url;
    Cause cause;
    std::string reason;
    std::optional<int> exit_code;
    std::string error_output;
  };
  const Case cases[] = {
      {folder / "complaining", "mailto:a@example.org", Cause::Failed,
       folder / "complaining" + " ended with exit code 4 (the action failed)", 4,
       "no handler\nfor mailto\n"},
      {"tollix-no-such-opener", "mailto:a@example.org", Cause::NotStarted,
       "tollix-no-such-opener was not found on PATH", std::nullopt, ""},
      {folder / "complaining", "ftp://example.org", Cause::Refused,
       "only http:, https: and mailto: links are opened", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    options.opener = c.opener;
    const auto started = std::chrono::steady_clock::now();
    auto failed = desktop::open_url_explained(c.url, options);
    // The background part of the script holds the error stream for 3 s, so returning in under 2 s
    // proves that the complaint is read without waiting for the stream to close.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.opener;
    ASSERT_FALSE(failed.has_value()) << c.opener;
    EXPECT_EQ(failed.error().cause, c.cause) << c.opener;
    EXPECT_EQ(failed.error().reason, c.reason);
    EXPECT_EQ(failed.error().error.message, "cannot open " + c.url + ": " + c.reason);
    // Both the status and the exit code in it are optional. They are folded into one optional
    // here, so that "never ran" compares equal to nullopt.
    EXPECT_EQ(failed.error().status && failed.error().status->exit_code
                  ? failed.error().status->exit_code
                  : std::nullopt,
              c.exit_code);
    EXPECT_EQ(failed.error().error_output, c.error_output);
  }
}

}  // namespace open_test

// The problem report's texts (the end of the last build, the system and machine lines), the
// mail draft's link, and its hand-over to the real desktop opener in a cleared environment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tollix/src/app/update.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/tests/app/support.hpp"

namespace report_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::StatusLine;

// Compares the report's texts, the mail link and the opener's result with literals written out in
// tables. The text tests pass build output, os-release contents, kernel release and product name
// in as values, so their results do not depend on the host; one test reads the running machine
// instead. The opener test works through a fixture that writes a small browser script into a
// temporary folder, points a prepared environment at it, and reads back the file in which the
// script records its arguments. That file and the environment live on between the cases of one
// test, so they are reset before each hand-over.
std::string numbered_lines(int count, std::string_view ending) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + std::string(ending);
  return out;
}

std::string last_build_part(const std::optional<report::LastBuild>& build) {
  const report::ReportDetails details{"0.5.0-beta.7", "Debian GNU/Linux 12 (6.1.0)", "x86_64",
                                      "Tools:", build};
  const std::string body = report::report_body(details, std::nullopt);
  // Takes everything from the heading to the end of the body, so a comparison also catches text
  // that follows the build. Without the heading, find gives npos and substr throws, which fails
  // the test.
  return body.substr(body.find("Last build:"));
}

TEST(ReportText, KeepsTheLastSixtyLinesOfTheBuild) {
  struct Case {
    const char* name;
    std::optional<report::LastBuild> build;
    std::string shown;
  };
  // The limit is 60 lines: 61 lines lose 61 - 60 = 1, and the note counts the loss. Carriage
  // returns go, a missing final line feed is added, and empty lines are kept as lines. An empty
  // output adds nothing below the heading, not even a blank line.
  const Case cases[] = {
      {"no build this session", std::nullopt, "Last build: none this session\n"},
      {"exactly 60 lines, whole", report::LastBuild{"Succeeded", numbered_lines(60, "\n")},
       "Last build: Succeeded\n" + numbered_lines(60, "\n")},
      {"61 lines lose the first", report::LastBuild{"Failed", numbered_lines(61, "\r\n")},
       "Last build: Failed\n(first 1 lines left out)\n" +
           numbered_lines(61, "\n").substr(std::string("line 1\n").size())},
      {"no final line feed", report::LastBuild{"Running", "one\r\ntwo"},
       "Last build: Running\none\ntwo\n"},
      {"an empty output", report::LastBuild{"Idle", ""}, "Last build: Idle\n"},
      {"empty lines kept", report::LastBuild{"Failed", "\n\nx\n"}, "Last build: Failed\n\n\nx\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(last_build_part(c.build), c.shown) << c.name;
}

TEST(ReportText, SystemLineFromOsReleaseAndTheKernel) {
  struct Case {
    const char* name;
    std::optional<std::string> os_release;
    std::optional<std::string> kernel;
    std::string line;
  };
  // PRETTY_NAME and VERSION carry the codename as decoys: the expected "Debian GNU/Linux 12" can
  // come only from NAME joined with VERSION_ID.
  const std::string debian =
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n";
  // Each source has its own fallback: "Linux" for a missing name, "version unknown" for a missing
  // kernel release, and an empty string counts as missing. Keys match whole, so PRETTY_NAME alone
  // yields "Linux". A byte that is not valid UTF-8 becomes U+FFFD instead of spoiling the line.
  const Case cases[] = {
      {"both", debian, "6.1.0-18-amd64", "Debian GNU/Linux 12 (6.1.0-18-amd64)"},
      {"no kernel release", debian, std::nullopt, "Debian GNU/Linux 12 (version unknown)"},
      {"no os-release", std::nullopt, "6.1.0", "Linux (6.1.0)"},
      {"neither", std::nullopt, std::nullopt, "Linux (version unknown)"},
      {"a rolling release without a version", "NAME=\"Arch Linux\"\nID=arch\n", "6.6.1-arch1",
       "Arch Linux (6.6.1-arch1)"},
      {"single quotes and an escaped quote", "NAME='Alpine Linux'\nVERSION_ID=\"3.19 \\\"x\\\"\"\n",
       "6.6.8", "Alpine Linux 3.19 \"x\" (6.6.8)"},
      {"bare values, the last one wins", "NAME=Old\nNAME=Fedora\nVERSION_ID=39\n", "6.5",
       "Fedora 39 (6.5)"},
      {"PRETTY_NAME is not NAME", "PRETTY_NAME=\"Pretty\"\n", "6.1", "Linux (6.1)"},
      {"an empty file", "", "", "Linux (version unknown)"},
      {"bytes that are not UTF-8", "NAME=\"Dist\xff\"\n", "6.1", "Dist\ufffd (6.1)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(report::system_line(c.os_release, c.kernel), c.line) << c.name;
}

TEST(ReportText, TheSystemAndMachineOfThisComputer) {
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  const std::string line = report::os_version();
  EXPECT_TRUE(line.ends_with(" (" + std::string(names.release) + ")")) << line;
  std::ifstream os_release("/etc/os-release");
  std::string entry;
  // Where the file cannot be opened the loop does not run, and the name goes unchecked.
  while (std::getline(os_release, entry)) {
    if (!entry.starts_with("NAME=")) continue;
    std::string name = entry.substr(5);
    // The size test comes first because front() must not be called on an empty string.
    if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
    // The space belongs to the check: after the name comes either a version or the bracketed
    // kernel release, and both are set off by one.
    EXPECT_TRUE(line.starts_with(name + " ")) << line;
  }
  EXPECT_EQ(report::architecture(), "x86_64");
  // The product name in front differs between machines and may be absent, so the ending alone is
  // compared.
  EXPECT_TRUE(report::machine_model().ends_with("x86_64")) << report::machine_model();

  struct Case {
    std::optional<std::string> product;
    std::string line;
  };
  // A product name that is blank after trimming counts as none, and then the comma goes too.
  const Case cases[] = {
      {"Standard PC (Q35 + ICH9, 2009)\n", "Standard PC (Q35 + ICH9, 2009), x86_64"},
      {"  \n", "x86_64"},
      {std::nullopt, "x86_64"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(report::machine_line(c.product, "x86_64"), c.line) << c.product.value_or("(none)");
}

TEST(MailDraft, TheLinkCarriesTheAddressAndTheSubjectOnly) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // Encoding works byte by byte: the dash in the subject is three UTF-8 bytes and gives %E2%80%94.
  // Letters, digits and "-._~" pass unchanged, while "%" itself becomes %25. The last text needs
  // its explicit length of 2, as a plain literal would end at the zero byte.
  const Case cases[] = {
      {std::string(report::kMailSubject), "Tollix%200.5.0-beta.7%20%E2%80%94%20problem%20report"},
      {"a\r\nb\n", "a%0D%0Ab%0A"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"/?&=+%#", "%2F%3F%26%3D%2B%25%23"},
      {std::string("\0\xff", 2), "%00%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(report::percent_encode(c.text), c.encoded) << c.text;
  EXPECT_EQ(report::mail_link(),
            "mailto:" + std::string(report::feedback_address) +
                "?subject=Tollix%200.5.0-beta.7%20%E2%80%94%20problem%20report");
}

// The real xdg-open, in an environment that holds only what it is given: no desktop, no
// handler configured, and a BROWSER that records what it was handed and ends as told.
class RealOpener : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, but TearDown still runs; remove_all accepts a
  // folder that was not created.
  void SetUp() override {
    if (::access("/usr/bin/xdg-open", X_OK) != 0) GTEST_SKIP() << "xdg-utils is not installed";
    fs::create_directories(folder_ / "empty");
    // The script writes one argument per line and appends, so repeated calls stay visible. The
    // temporary stream closes at the end of this statement, which completes the file before it is
    // run.
    std::ofstream(folder_ / "browser") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$RECORD\"\n"
                                          "exit \"${BROWSER_CODE:-0}\"\n";
    fs::permissions(folder_ / "browser", fs::perms::owner_all);
    options_.environment = cleared();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The XDG folders point at a folder that exists but is empty, so no handler set up on the host
  // is found. PATH is still needed for the opener and the tools it calls.
  platform::Environment cleared() const {
    const std::string empty = (folder_ / "empty").string();
    platform::Environment env = platform::Environment::none();
    env.set("PATH", "/usr/bin:/bin")
        .set("HOME", folder_.string())
        .set("XDG_CONFIG_HOME", empty)
        .set("XDG_CONFIG_DIRS", empty)
        .set("XDG_DATA_HOME", empty)
        .set("XDG_DATA_DIRS", empty)
        .set("BROWSER", (folder_ / "browser").string())
        .set("RECORD", (folder_ / "record").string());
    return env;
  }
  // A record that was never written reads as an empty string, which the caller counts as no
  // hand-over.
  std::string recorded() const {
    std::ifstream in(folder_ / "record");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Process id and test name keep runs side by side out of each other's folders.
  fs::path folder_ =
      fs::temp_directory_path() / ("tollix-report-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  platform::desktop::OpenOptions options_;
};

std::string no_method() {
  return "xdg-open: no method available for opening '" + report::mail_link() + "'";
}

TEST_F(RealOpener, HandsOverTheLinkAndSaysWhyNot) {
  struct Case {
    const char* name;
    std::optional<std::string> code;  // the browser's exit status
    bool browser = true;
    // The ending expected of the message, or none where the hand-over succeeds.
    std::optional<std::string> error;
  };
  // A failing browser is tried again, then the opener gives up in its own words; without one
  // it first names every browser it looked for, which the front of the line keeps.
  const Case cases[] = {
      {"the handler takes it", std::nullopt, true, std::nullopt},
      {"the handler fails", "3", true, no_method()},
      {"no handler at all", std::nullopt, false, no_method()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script appends, so lines left from the case before would make the case without a browser
    // look as if it had been called.
    fs::remove(folder_ / "record");
    // Starts afresh because set and unset last: the second case's exit code would otherwise reach
    // the third.
    options_.environment = cleared();
    if (c.code) options_.environment.set("BROWSER_CODE", *c.code);
    if (!c.browser) options_.environment.unset("BROWSER");
    const std::optional<std::string> error = report::open_external(report::mail_link(), options_);
    EXPECT_EQ(error.has_value(), c.error.has_value());
    if (error) {
      EXPECT_TRUE(error->ends_with(*c.error)) << *error;
      EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
    }
    // Whatever the browser was handed is the link alone, line by line.
    std::istringstream lines(recorded());
    int handed = 0;
    for (std::string line; std::getline(lines, line); ++handed)
      EXPECT_EQ(line, report::mail_link());
    // Asks for more than none, not exactly one, because a failing browser is called more than
    // once.
    EXPECT_EQ(handed > 0, c.browser);
  }
  options_.opener = "tollix-no-such-opener";
  EXPECT_EQ(report::open_external(report::mail_link(), options_),
            "tollix-no-such-opener was not found on PATH");
}

}  // namespace report_test

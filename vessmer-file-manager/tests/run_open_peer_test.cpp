// Opening a file row through the File Manager's messages with the real xdg-open: the process's
// environment holds only what xdg-open needs and a BROWSER script of the test, so without a
// desktop xdg-open hands the file's address to that script, and the notice says how it went.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"

extern char** environ;

namespace run_open_peer_test {

using run_fixture::RunMessages;
namespace message = app::message;

// Replaces the whole environment for the test and puts the old one back afterwards.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::string>& only) {
    for (char** entry = environ; *entry; ++entry) {
      const std::string line(*entry);
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) saved_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    for (const auto& [name, value] : saved_) ::unsetenv(name.c_str());
    for (const auto& [name, value] : only) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    ::clearenv();
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::map<std::string, std::string> saved_;
};

class OpenRow : public RunMessages {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    tools = root + "/../tools";
    ::mkdir(tools.c_str(), 0700);
    for (const char* tool :
         {"xdg-open", "sed", "grep", "which", "cat", "tr", "uname", "readlink"}) {
      const auto found = platform::process::find_on_path(tool, path ? path : "");
      ASSERT_TRUE(found.has_value()) << tool << " is not installed";
      ASSERT_EQ(::symlink(found->c_str(), (tools + "/" + tool).c_str()), 0) << tool;
    }
    script("browser", "printf '%s\\n' \"$@\" > \"$RECORD\"\n");
    script("failing", "exit 1\n");
    write("Manual 1.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  }
  void script(const std::string& name, const std::string& body) {
    platform::testing::write_text(tools + "/" + name, "#!/bin/sh\n" + body);
    ::chmod((tools + "/" + name).c_str(), 0755);
  }
  std::string tools;
};

TEST_F(OpenRow, APdfOpensThroughXdgOpenOrSaysWhyNot) {
  boot();
  const std::string url = "file://" + root + "/Manual%201.pdf";
  struct Case {
    const char* browser;
    std::string notice;
    std::uint8_t level;
  };
  const std::vector<Case> cases = {
      {"browser", "Opened Manual 1.pdf in its default app.", 0},
      {"failing",
       "Could not open Manual 1.pdf: xdg-open: no method available for opening '" + url + "'", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser);
    {
      const ScopedEnvironment environment({{"PATH", tools},
                                           {"HOME", root},
                                           {"RECORD", tools + "/record"},
                                           {"BROWSER", tools + "/" + c.browser}});
      open("Manual 1.pdf");
    }
    EXPECT_EQ(last_notice(), c.notice);
    EXPECT_EQ(fm().notices.back().level, c.level);
  }
  EXPECT_EQ(platform::testing::read_text(tools + "/record"), url + "\n");
  EXPECT_TRUE(drain_requests().empty());
}

// The opener is the state's command, whatever it is: the job starts that program with the
// file's address and words its failure with the command's last component.
TEST_F(OpenRow, TheStatesOpenerCommandIsTheOneStarted) {
  boot();
  script("recorder", "printf '%s\\n' \"$@\" > \"$0.record\"\n");
  script("silent", "exit 1\n");
  script("complaining", "printf '  no viewer for PDFs \\n' >&2\nexit 3\n");
  struct Case {
    const char* opener;
    std::string notice;
    std::uint8_t level;
  };
  const std::vector<Case> cases = {
      {"recorder", "Opened Manual 1.pdf in its default app.", 0},
      {"silent", "Could not open Manual 1.pdf: silent answered exit code: 1", 2},
      {"complaining", "Could not open Manual 1.pdf: no viewer for PDFs", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    fm().run.opener_command = tools + "/" + c.opener;
    open("Manual 1.pdf");
    EXPECT_EQ(last_notice(), c.notice);
    EXPECT_EQ(fm().notices.back().level, c.level);
  }
  EXPECT_EQ(platform::testing::read_text(tools + "/recorder.record"),
            "file://" + root + "/Manual%201.pdf\n");
}

}  // namespace run_open_peer_test

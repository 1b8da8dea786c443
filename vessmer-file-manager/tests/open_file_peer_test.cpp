// Opening a file with its default application through the real xdg-open, in a cleared
// environment whose BROWSER is a script of the test: xdg-open without a desktop hands the file's
// address to it.
#include "vessmer-file-manager/src/run/open_refusal.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"

namespace open_file_peer_test {

using namespace std::chrono_literals;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

class RealOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    const auto xdg_open = platform::process::find_on_path("xdg-open", path ? path : "");
    ASSERT_TRUE(xdg_open.has_value()) << "xdg-open (xdg-utils) is not installed";
    options.opener = *xdg_open;
    // Only what xdg-open itself needs: no mailcap, MIME or desktop tool can answer instead of
    // the browser script.
    ::mkdir((folder / "bin").c_str(), 0700);
    for (const char* tool : {"sed", "grep", "which", "cat", "tr", "uname", "readlink"}) {
      const auto found = platform::process::find_on_path(tool, path ? path : "");
      ASSERT_TRUE(found.has_value()) << tool;
      ASSERT_EQ(::symlink(found->c_str(), (folder / "bin/" + tool).c_str()), 0) << tool;
    }
    script("browser", "printf '%s\\n' \"$@\" > \"$RECORD\"\n");
    script("failing", "exit 1\n");
    script("viewer", "echo $$ > \"$PIDS\"\nexec /bin/sleep 60\n");
    write_text(folder / "Manual 1.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    options.environment = platform::Environment::none()
                              .set("PATH", folder / "bin")
                              .set("HOME", folder.path())
                              .set("RECORD", folder / "record")
                              .set("PIDS", folder / "pid");
  }
  void script(const std::string& name, std::string_view body) {
    write_text(folder / name, "#!/bin/sh\n" + std::string(body));
    ::chmod((folder / name).c_str(), 0755);
  }
  TempFolder folder;
  platform::desktop::OpenOptions options;
};

TEST_F(RealOpener, APdfReachesTheBrowserAsItsFileAddress) {
  options.environment.set("BROWSER", folder / "browser");
  EXPECT_EQ(run::open_file_task(folder / "Manual 1.pdf", options), std::nullopt);
  EXPECT_EQ(read_text(folder / "record"), "file://" + folder / "Manual%201.pdf" + "\n");
}

TEST_F(RealOpener, AFailingBrowserGivesXdgOpensOwnLine) {
  options.environment.set("BROWSER", folder / "failing");
  EXPECT_EQ(run::open_file_task(folder / "Manual 1.pdf", options),
            "xdg-open: no method available for opening 'file://" + folder / "Manual%201.pdf" + "'");
}

TEST_F(RealOpener, ABrowserInTheForegroundCountsAsOpenedAndKeepsRunning) {
  options.environment.set("BROWSER", folder / "viewer");
  options.time_limit = 300ms;
  EXPECT_EQ(run::open_file_task(folder / "Manual 1.pdf", options), std::nullopt);
  std::string pid;
  for (int i = 0; i < 600 && pid.empty(); ++i) {
    pid = read_text(folder / "pid");
    if (pid.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(pid.empty()) << "the browser never started";
  const pid_t viewer = std::stoi(pid);
  EXPECT_EQ(::kill(viewer, 0), 0) << "the viewer was ended";
  // xdg-open and the viewer share the process group the opener was started in.
  const pid_t group = ::getpgid(viewer);
  if (group > 1 && group != ::getpgrp()) ::kill(-group, SIGKILL);
}

}  // namespace open_file_peer_test

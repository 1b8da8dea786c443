// Test programs whose workbench starts its file services: the helper those start is this very
// program, so it answers to the helper's flag before anything else, as the real one does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "tollix/src/jobs/jobs.hpp"
#include "vessmer-editor/src/fs_agent/helper/helper.hpp"

int main(int argc, char** argv) {
  if (fs_helper::is_helper_invocation(std::span<char* const>(argv, static_cast<std::size_t>(argc))))
    std::_Exit(fs_helper::main());
  // Each run keeps its settings and shared setup in a home folder of its own, removed at the
  // end: the workbench writes its settings file on every session save.
  std::string home = (std::filesystem::temp_directory_path() / "tollix-test-home-XXXXXX").string();
  if (::mkdtemp(home.data()) == nullptr) return 2;
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // A test may leave a job of the system's own running (a tool search); it may still be
  // writing in the home folder, and it must not outlive the statics it uses.
  const bool settled = jobs::settle(std::chrono::seconds(60));
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  if (!settled) {
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}

// A private home folder for one test: HOME points at it while the test runs, so the settings
// file of every application lands there and nowhere else.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/src/files.hpp"

namespace session_test {

// Test fixture that swaps HOME in SetUp and puts it back in TearDown. HOME belongs to the whole
// process, so tests using this must not run side by side in one process.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::files::make_private_folder("editor-home");
    ASSERT_TRUE(folder) << folder.error().message;
    home_ = *folder;
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("HOME")) old_home_ = old;
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    // Empty when SetUp could not make the folder; TearDown runs even then and must not remove an
    // empty path.
    if (!home_.empty()) static_cast<void>(platform::files::remove_tree(home_.string()));
  }

  std::filesystem::path settings_folder() const { return home_ / ".config" / "vessmer-editor"; }
  std::filesystem::path config_path() const { return settings_folder() / "config.json"; }

  void write_config_text(const std::string& text) const {
    // The stream would not create missing folders itself. Being a temporary, it closes at the end
    // of its statement, so the text can be read back at once.
    std::filesystem::create_directories(settings_folder());
    std::ofstream(config_path(), std::ios::binary) << text;
  }
  std::optional<std::string> config_text() const { return file_text(config_path()); }

  static std::optional<std::string> file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives nullopt, while an empty file gives an empty string.
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path home_;
  std::optional<std::string> old_home_;
};

}  // namespace session_test

// A private folder for one test, removed with everything in it afterwards.
#pragma once

#include "platform/src/files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace platform::testing {

class TempFolder {
 public:
  explicit TempFolder(const std::string& base = {}) {
    auto made = files::make_private_folder("tollix-test", base);
    EXPECT_TRUE(made.has_value()) << made.error().message;
    path_ = made.value_or("/nonexistent");
  }
  ~TempFolder() { (void)files::remove_tree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(std::string_view name) const {
    return files::join(path_, name);
  }

 private:
  std::string path_;
};

inline void write_text(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace platform::testing

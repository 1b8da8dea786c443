// A private folder for one test, removed with everything in it afterwards.
#pragma once

#include "platform/src/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

// What the file holds, or what could be read of it: empty when it cannot be opened. A read that
// fails part-way (a /proc file of a process that ended meanwhile answers ESRCH) ends the text
// there instead of throwing, as the stream's buffer would.
inline std::string read_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace platform::testing

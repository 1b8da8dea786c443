// A Python stand-in server started by a test: it listens on a loopback address with a port the
// system chose, which it prints first, and is killed with its process group when dropped.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/src/process.hpp"

namespace transfer_test {

class Standin {
 public:
  // Runs python3 with the script from the tests folder and its arguments.
  Standin(const std::string& script, std::vector<std::string> arguments);

  // Set once the stand-in printed its port; otherwise why it did not.
  [[nodiscard]] const std::string& failure() const { return failure_; }
  [[nodiscard]] unsigned port() const { return port_; }
  // The address it printed after the port, when it printed one.
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  std::optional<platform::process::Child> child_;
  unsigned port_ = 0;
  std::string address_;
  std::string failure_;
};

// What a stand-in appended to its log file since `seen` bytes, without the closing line feed;
// `seen` moves on to the file's end.
[[nodiscard]] inline std::string take_new_log(const std::filesystem::path& log, std::size_t& seen) {
  std::ifstream in(log, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::string fresh = text.substr(std::min(seen, text.size()));
  seen = text.size();
  if (!fresh.empty() && fresh.back() == '\n') fresh.pop_back();
  return fresh;
}

// "127.0.0.1:<port>" or "[::1]:<port>".
[[nodiscard]] std::string loopback_host(const std::string& family, unsigned port);

}  // namespace transfer_test

// A Python stand-in server started by a test: it listens on a loopback address with a port the
// system chose, which it prints first, and is killed with its process group when dropped.
#pragma once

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

 private:
  std::optional<platform::process::Child> child_;
  unsigned port_ = 0;
  std::string failure_;
};

// "127.0.0.1:<port>" or "[::1]:<port>".
[[nodiscard]] std::string loopback_host(const std::string& family, unsigned port);

}  // namespace transfer_test

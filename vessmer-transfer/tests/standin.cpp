/*
 * Starts a Python script as a child process and learns from its first output line which port it
 * listens on. The constructor spawns the child, gathers output until a line feed, the end of the
 * output or ten seconds, then takes port and optional address from that line. A failed spawn or a
 * missing line ends it early with the reason stored and the port left at 0.
 */
#include "vessmer-transfer/tests/standin.hpp"

#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace transfer_test {

Standin::Standin(const std::string& script, std::vector<std::string> arguments) {
  platform::process::Command command;
  command.program = "python3";
  command.arguments = {std::string(VESSMER_TRANSFER_TEST_DIR) + "/" + script};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.output = platform::process::Stream::Pipe;
  command.error = platform::process::Stream::Inherit;
  auto child = platform::process::spawn(command);
  if (!child) {
    failure_ = child.error().message;
    return;
  }
  child_.emplace(std::move(*child));
  platform::UniqueFd out = child_->take_output();
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Waiting at most 100 ms at a time lets the loop look at the deadline again while the child is
    // silent.
    pollfd p{out.get(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[64];
    const ssize_t got = ::read(out.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  if (line.find('\n') == std::string::npos) {
    failure_ = script + " printed no port";
    return;
  }
  std::size_t end = 0;
  // For "40123 ::1\n" the number ends at 5, the address starts at 6 and the line feed is at 9, so
  // three characters are taken; "40123\n" leaves the address empty.
  port_ = static_cast<unsigned>(std::stoul(line, &end));
  const std::size_t start = line.find_first_not_of(' ', end);
  if (start != std::string::npos && line[start] != '\n') {
    address_ = line.substr(start, line.find_first_of(" \n", start) - start);
  }
}

std::string loopback_host(const std::string& family, unsigned port) {
  return (family == "6" ? "[::1]:" : "127.0.0.1:") + std::to_string(port);
}

}  // namespace transfer_test

// What the real-machine tests share: a C64 Ultimate stand-in with its request log, the most
// requests it had in progress at once and scripted replies; small tools written as shell
// scripts; and reading files back.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace machine_test {

using platform::testing::read_text;

// One request a line: "POST /v1/runners:run_prg | <headers> | 83 bytes <sha256 prefix>".
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class UltimateServer {
 public:
  // Each request is held `hold_ms` before it is answered; `switches` go to the stand-in before
  // its arguments ("--control-text": the device's texts hold control characters).
  explicit UltimateServer(std::string password, int hold_ms = 0,
                          std::vector<std::string> switches = {}) {
    switches.insert(switches.end(), {"4", std::move(password), log_path(), control_path(),
                                     std::to_string(hold_ms)});
    server_.emplace("ultimate_standin.py", std::move(switches));
  }
  [[nodiscard]] std::string failure() const { return server_->failure(); }
  [[nodiscard]] std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
  // Method, path and body length of every request so far, in order.
  [[nodiscard]] std::vector<std::string> requests() const {
    std::vector<std::string> shown;
    for (const std::string& line : lines_of(read_text(log_path()))) {
      const std::size_t first = line.find(" | ");
      const std::size_t last = line.rfind(" | ");
      const std::string body = line.substr(last + 3);
      shown.push_back(line.substr(0, first) + " | " + body.substr(0, body.find(' ')));
    }
    return shown;
  }
  [[nodiscard]] std::string log() const { return read_text(log_path()); }
  // What each request's X-Password was against the stand-in's password: "matches", "differs",
  // or "none" when the request had no such header.
  [[nodiscard]] std::vector<std::string> passwords() const {
    std::vector<std::string> heard;
    for (const std::string& line : lines_of(read_text(log_path()))) {
      const std::size_t at = line.find("X-Password: ");
      heard.push_back(at == std::string::npos
                          ? "none"
                          : line.substr(at + 12, line.find_first_of(",|", at) - at - 12));
      while (!heard.back().empty() && heard.back().back() == ' ') heard.back().pop_back();
    }
    return heard;
  }
  [[nodiscard]] int peak() const {
    const std::string text = read_text(log_path() + ".peak");
    return text.empty() ? 0 : std::stoi(text);
  }
  // The next request is answered with this status and body.
  void reply_next(int status, const std::string& body) const {
    {
      std::ofstream out(folder_ / "reply.tmp", std::ios::binary);
      out << status << "\n" << body;
    }
    std::filesystem::rename(folder_ / "reply.tmp", control_path());
  }
  // The request after `passing` more requests is answered with this status and body; the ones
  // before it are answered as usual (the second request of an action: `passing` 1).
  void reply_after(int passing, int status, const std::string& body) const {
    {
      std::ofstream out(folder_ / "later.tmp", std::ios::binary);
      out << passing << "\n" << status << "\n" << body;
    }
    std::filesystem::rename(folder_ / "later.tmp", control_path() + ".later");
  }

 private:
  std::string log_path() const { return folder_ / "requests.log"; }
  std::string control_path() const { return folder_ / "next-reply"; }

  platform::testing::TempFolder folder_;
  std::optional<transfer_test::Standin> server_;
};

// An executable /bin/sh script in the folder; its path.
inline std::string write_tool(const platform::testing::TempFolder& folder, const std::string& name,
                              const std::string& body) {
  const std::string path = folder / name;
  {
    std::ofstream out(path, std::ios::binary);
    out << "#!/bin/sh\n" << body << "\n";
  }
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace machine_test

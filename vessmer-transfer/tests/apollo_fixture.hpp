// An Apollo file-server stand-in for one test: volumes in a temporary folder, the frames it
// received in a log, scripted replies, and a switch that makes every file it holds in use. Each
// test binds its own 127.0.0.N at the server's fixed port, so the real port is used and tests still
// run side by side; where another test run holds that address, the stand-in takes a free one
// (`address()` says which).
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vessmer-transfer/src/apollo/protocol.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace transfer_test {

using namespace std::chrono_literals;

inline constexpr apollo::ApolloTimeouts kApolloShort{1s, 1s, 1s};
// What a step may take beyond its read time-outs: scheduling in a loaded test run, and Python
// starting a thread per connection. It stays under one more read time-out, so a reply that
// waits once too often still fails.
inline constexpr auto kApolloMargin = kApolloShort.read - 1ms;

inline constexpr const char* kStalledTail =
    " \u2014 if the machine is on, check its screen: a system requester blocks the server until it "
    "is answered";
inline constexpr const char* kUnreachableTail =
    " \u2014 is the machine on, and is ApolloExplorerSrv running on it?";

// The result's error text, or "no error".
template <class T>
std::string error_of(const apollo::ApolloResult<T>& r) {
  return r ? "no error" : apollo::fmt_error(r.error());
}

inline std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string u32(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A frame as the server would send it, or with a header of the caller's choosing.
inline std::string apollo_frame(std::uint32_t type, std::string_view payload) {
  return "\xAA\xBB\xCC\xDD" + u32(type) + u32(static_cast<std::uint32_t>(12 + payload.size())) +
         std::string(payload);
}

class ApolloServer {
 public:
  // `n` picks the address 127.0.0.n; `greeting` is the hand-over the stand-in performs.
  explicit ApolloServer(int n, const std::string& greeting = "normal")
      : address_("127.0.0." + std::to_string(n)) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "vessmer-apollo-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return;
    folder_ = folder;
    std::filesystem::create_directory(root());
    server_.emplace("apollo_standin.py",
                    std::vector<std::string>{address_, root().string(), log_path(), control_path(),
                                             greeting, busy_path()});
    // Another test run may hold 127.0.0.n: the stand-in then took another address.
    if (!server_->address().empty()) address_ = server_->address();
  }
  ~ApolloServer() {
    server_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  ApolloServer(const ApolloServer&) = delete;
  ApolloServer& operator=(const ApolloServer&) = delete;

  [[nodiscard]] std::string failure() const {
    return server_ ? server_->failure() : "no temporary folder";
  }
  [[nodiscard]] const std::string& address() const { return address_; }
  [[nodiscard]] std::filesystem::path root() const { return folder_ / "volumes"; }

  // The next request is answered with these lines (see the stand-in's description).
  void script(const std::vector<std::string>& lines) const {
    const auto temp = folder_ / "control.tmp";
    {
      std::ofstream out(temp, std::ios::binary);
      for (const std::string& line : lines) out << line << "\n";
    }
    std::filesystem::rename(temp, control_path());
  }

  // The frames logged since the last call, one line each.
  std::string take_log() { return take_new_log(log_path(), seen_); }

  // While on, every file delete is refused as a file in use.
  void refuse_deletes(bool on) const {
    if (on) {
      std::ofstream{busy_path()};
    } else {
      std::filesystem::remove(busy_path());
    }
  }

 private:
  std::string log_path() const { return (folder_ / "frames.log").string(); }
  std::string busy_path() const { return (folder_ / "busy").string(); }
  std::string control_path() const { return (folder_ / "control").string(); }

  std::string address_;
  std::filesystem::path folder_;
  std::optional<Standin> server_;
  std::size_t seen_ = 0;
};

// Every entry below the folder, sorted, one line each: a drawer with a "/", a file with its
// bytes.
inline std::string tree(const std::filesystem::path& root) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string line = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      line += " = " + bytes.str();
    } else {
      line += "/";
    }
    lines.push_back(std::move(line));
  }
  std::ranges::sort(lines);
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The requests of a log that name a path to write to or delete (uploads, deletes, new drawers),
// and the drawer listings among them.
inline std::vector<std::string> path_requests(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("19 ") || line.starts_with("20 ") || line.starts_with("23 ") ||
        line.starts_with("24 "))
      lines.push_back(line);
  }
  return lines;
}

}  // namespace transfer_test

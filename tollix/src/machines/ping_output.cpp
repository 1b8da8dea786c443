// What ping printed, read for the connection test's one line.
#include <string>
#include <vector>

#include "platform/src/utf8.hpp"
#include "tollix/src/machines/connection_test.hpp"
#include "zqm-core/src/unicode.hpp"

namespace machines {

namespace {

// The lines that may give a reason, trimmed, blank ones dropped. Ping's own are set aside: its
// header ("PING host (address) 56(84) bytes of data.") and its statistics, from
// "--- host ping statistics ---" on.
std::vector<std::string> reason_lines(std::string_view text) {
  std::vector<std::string> lines;
  const std::string lossy = platform::utf8::lossy(text);
  std::string_view rest = lossy;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = zqm::unicode::trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.starts_with("--- ") && line.ends_with(" ping statistics ---")) break;
    if (line.empty() || line.starts_with("PING ")) continue;
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace

ConnectionTestResult ping_result(bool exited_with_success, std::string_view output,
                                 std::string_view error) {
  if (exited_with_success && output.find("ttl=") != std::string_view::npos)
    return connection_result::Answered{"a ping reply"};
  std::vector<std::string> lines = reason_lines(output);
  if (lines.empty()) lines = reason_lines(error);
  if (lines.empty()) return connection_result::NoAnswer{"no reply"};
  return connection_result::NoAnswer{std::move(lines[lines.size() == 1 ? 0 : 1])};
}

}  // namespace machines

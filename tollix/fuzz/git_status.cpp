// What git's status prints, read into the Source Control panel's entries: every path is a
// NUL-free piece of the output, there are never more entries than records, and a counted
// header gives counts that were printed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "tollix/src/source_control/git_status.hpp"

namespace {

bool piece_of(std::string_view output, const std::string& text) {
  return text.find('\0') == std::string::npos && output.find(text) != std::string_view::npos;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  const source_control::GitStatus status = source_control::parse_status(output);
  std::size_t records = 1;
  for (const char c : output) records += c == '\0' ? 1 : 0;
  fuzz::expect(status.entries.size() <= records, "no more entries than records");
  for (const auto& entry : status.entries) {
    fuzz::expect(piece_of(output, entry.path), "a path is a piece of the output");
    if (entry.from_path) {
      fuzz::expect(!entry.from_path->empty(), "an old path is never empty");
      fuzz::expect(piece_of(output, *entry.from_path), "an old path is a piece of the output");
    }
  }
  if (status.branch) {
    fuzz::expect(output.find("## ") != std::string_view::npos, "a branch needs a header");
    fuzz::expect(piece_of(output, *status.branch), "the branch is a piece of the output");
  }
  if (status.upstream) fuzz::expect(piece_of(output, *status.upstream), "so is the upstream");
  for (const std::uint64_t count : {status.ahead, status.behind}) {
    if (count != 0)
      fuzz::expect(output.find(std::to_string(count)) != std::string_view::npos,
                   "a count was printed");
  }
  fuzz::expect(source_control::parse_status(output) == status, "the same output, the same status");
  return 0;
}

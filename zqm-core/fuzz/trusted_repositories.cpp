// The list of trusted repositories is a file of the user's: any bytes either read or fail with
// a one-line reason, and what reads writes out in a form that reads back to the same list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = git_trust::parse_trusted(text);
  if (!read) {
    fuzz::expect(!read.error().empty(), "a failure has a reason");
    fuzz::expect(read.error().find('\n') == std::string::npos, "a reason is one line");
    return 0;
  }
  const std::string written = git_trust::render_trusted(*read);
  const auto again = git_trust::parse_trusted(written);
  fuzz::expect(again.has_value(), "the written list reads");
  fuzz::expect(again && *again == *read, "the written list reads back to the same list");
  return 0;
}

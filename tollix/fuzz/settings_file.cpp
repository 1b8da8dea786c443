// The global settings file's text as the workbench reads it: any bytes either read as a record
// or fail with one text, the same way every time; a record read is written again, and what is
// written reads back as a record that writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "tollix/src/settings/tollix_config.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = tollix_config::parse_config(text);
  fuzz::expect(read == tollix_config::parse_config(text), "the reader keeps no state");
  if (!read) {
    fuzz::expect(!read.error().empty(), "a refusal has a text");
    return 0;
  }
  const auto written = tollix_config::render_config(*read);
  // Only a comparison repository that is not UTF-8 cannot be written.
  if (!written) return 0;
  const auto again = tollix_config::parse_config(*written);
  fuzz::expect(again.has_value(), "what is written reads back");
  if (!again) return 0;
  const auto rewritten = tollix_config::render_config(*again);
  fuzz::expect(rewritten.has_value() && *rewritten == *written, "a record written twice is the same");
  return 0;
}

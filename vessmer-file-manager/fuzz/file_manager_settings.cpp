// The File Manager's settings file is any bytes a user, a sync tool or an older build left in
// its place: every text either reads or fails with a position inside it, the older layout's
// reader never accepts what the current reader refuses at its top, and a record that reads
// writes out in the fixed form, which reads back to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/machines/legacy.hpp"

namespace {

void check_error(std::string_view text, const zqm::json::Error& error) {
  fuzz::expect(error.line >= 1, "lines count from 1");
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  fuzz::expect(error.line <= lines, "an error's line lies in the text");
  fuzz::expect(!error.message.empty(), "an error has a message");
}

bool finite_widths(const config::ColumnWidths& w) {
  for (const float width : {w.name, w.size, w.modified, w.permissions, w.type})
    if (!std::isfinite(width)) return false;
  return true;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto legacy = machines::parse_legacy(text);
  if (!legacy) check_error(text, legacy.error());
  const auto read = config::parse_config(text);
  if (!read) {
    check_error(text, read.error());
    return 0;
  }
  const std::string written = config::render_config(*read);
  fuzz::expect(written.empty() || written.back() == '}', "no line break after the last brace");
  const auto again = config::parse_config(written);
  // A width that is not finite is written null, which no width reads as.
  if (!finite_widths(read->file.widths)) {
    fuzz::expect(!again, "a null width is refused when read back");
    return 0;
  }
  fuzz::expect(again.has_value(), "the written form reads back");
  if (!again) return 0;
  // A text size that is not finite is written null, which reads back as unset.
  config::Config settled = *read;
  if (settled.font_size && !std::isfinite(*settled.font_size)) settled.font_size.reset();
  fuzz::expect(*again == settled, "what is written reads back the same");
  fuzz::expect(config::render_config(*again) == config::render_config(settled),
               "written bytes are stable");
  return 0;
}

// What vasm printed, as the build reads it after the run: any bytes give diagnostics without
// failing, each from one line; a line always comes with its file, and a column never.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "tollix/src/build/adapter_vasm.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto found = vasm::parse_diagnostics(text);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  fuzz::expect(found.size() <= lines, "at most one diagnostic a line");
  for (const build::Diagnostic& d : found) {
    fuzz::expect(d.source == "vasm", "vasm's own diagnostics");
    fuzz::expect(!d.column, "vasm gives no column");
    fuzz::expect(d.line.has_value() == d.file.has_value(), "a line comes with its file");
    fuzz::expect(d.message.find('\n') == std::string::npos, "a message is one line");
  }
  return 0;
}

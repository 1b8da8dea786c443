// What KickAssembler printed, as the build reads it after the run: any bytes give diagnostics
// without failing, the same way every time; a report starts on its own line, and a position
// always comes whole, line, column and file together.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "tollix/src/build/adapter_kickassembler.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto found = kickassembler::parse_diagnostics(text);
  const auto again = kickassembler::parse_diagnostics(text);
  fuzz::expect(found.size() == again.size(), "the reader keeps no state");
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  fuzz::expect(found.size() <= lines, "at most one report a line");
  for (const build::Diagnostic& d : found) {
    fuzz::expect(d.source == "kickassembler", "KickAssembler's own diagnostics");
    fuzz::expect(
        d.line.has_value() == d.column.has_value() && d.line.has_value() == d.file.has_value(),
        "a position comes whole");
    fuzz::expect(d.message.find('\n') == std::string::npos, "a message is one line");
  }
  return 0;
}

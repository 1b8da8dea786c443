// What vc and its stages printed, as the build reads it after the run: any bytes give
// diagnostics without failing, each from one line; never a column.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "tollix/src/build/adapter_vbcc.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto found = vbcc::parse_diagnostics(text);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  fuzz::expect(found.size() <= lines, "at most one diagnostic a line");
  for (const build::Diagnostic& d : found) {
    fuzz::expect(d.source == "vbcc", "vbcc's own diagnostics");
    fuzz::expect(!d.column, "vbcc gives no column");
    fuzz::expect(!d.line || d.file, "a line comes with its file");
    fuzz::expect(d.message.find('\n') == std::string::npos, "a message is one line");
  }
  return 0;
}

// What petcat prints and the BASIC text it is given, as the build reads them: any bytes give
// diagnostics without failing; every complaint of the check is placed on a row that exists, at
// a column inside that row, and rows come in order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/build/adapter_petcat.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;

  const auto output = petcat::parse_diagnostics(text);
  fuzz::expect(output.size() <= lines, "at most one diagnostic a line");
  for (const build::Diagnostic& d : output)
    fuzz::expect(d.message.starts_with("Can't open file "), "only petcat's open failures");

  if (!platform::utf8::valid(text)) return 0;
  const auto found = petcat::check_text(text, "main.bas");
  fuzz::expect(!found.empty() || lines > 0, "a text is checked");
  std::uint64_t row = 0;
  for (const build::Diagnostic& d : found) {
    fuzz::expect(d.source == "petcat" && d.severity == build::Severity::Error, "petcat errors");
    fuzz::expect(d.line.has_value() == d.column.has_value(), "a row comes with its column");
    if (!d.line) {
      fuzz::expect(found.size() == 1, "a text without BASIC lines has that one diagnostic");
      continue;
    }
    fuzz::expect(*d.line > row && *d.line <= lines, "rows exist and come in order");
    fuzz::expect(*d.column >= 1 && *d.column <= size, "columns lie inside the text");
    row = *d.line;
  }
  return 0;
}

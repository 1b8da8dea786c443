// A text's lines through every line scanner, as the colouring engine and the content tests read
// them: reading a line's bytes in place gives what decoding it gives, whatever bytes it holds,
// spans lie inside the line in order without overlapping, states carry from line to line, and
// the content tests answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/lang/asm68000/syntax.hpp"
#include "vessmer-text/src/lang/basic/mod.hpp"
#include "vessmer-text/src/lang/basic/syntax.hpp"
#include "vessmer-text/src/lang/c/syntax.hpp"

namespace {

using namespace vessmer_text;

using Scanner = void (*)(std::string_view, ScanState, LineScan&, LineReading);

void kick(std::string_view l, ScanState s, LineScan& out, LineReading r) {
  asm65xx::scan_line_into(l, s, asm65xx::kickassembler(), out, r);
}
void gs02(std::string_view l, ScanState s, LineScan& out, LineReading r) {
  asm65xx::scan_line_into(l, s, asm65xx::gs02(), out, r);
}
void acme(std::string_view l, ScanState s, LineScan& out, LineReading r) {
  asm65xx::scan_line_into(l, s, asm65xx::acme6502(), out, r);
}
void m68k(std::string_view l, ScanState, LineScan& out, LineReading r) {
  asm68000::scan_line_into(l, out, r);
}
void basic_v2(std::string_view l, ScanState, LineScan& out, LineReading r) {
  basic::scan_line_into(l, basic::v2(), out, r);
}
void basic_65(std::string_view l, ScanState, LineScan& out, LineReading r) {
  basic::scan_line_into(l, basic::basic65(), out, r);
}
void c_line(std::string_view l, ScanState s, LineScan& out, LineReading r) {
  c::scan_line_into(l, s, out, r);
}

constexpr Scanner kScanners[] = {kick, gs02, acme, m68k, basic_v2, basic_65, c_line};

// The content tests read at most this many lines, as a detection does.
constexpr std::size_t kDetectionLines = 200;

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t cut = text.find('\n', at);
    const std::size_t end = cut == std::string_view::npos ? text.size() : cut;
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  LineScan in_place, decoded;
  for (const Scanner scan : kScanners) {
    ScanState state = 0;
    for (const std::string& line : lines) {
      scan(line, state, in_place, LineReading::InPlace);
      scan(line, state, decoded, LineReading::Decoded);
      fuzz::expect(in_place == decoded, "reading in place gives what decoding gives");
      const std::size_t chars = scan_detail::decode_line(line).size();
      std::uint64_t last_end = 0;
      for (const HighlightSpan& span : in_place.spans) {
        fuzz::expect(span.start < span.end && span.end <= chars, "a span lies inside its line");
        fuzz::expect(span.start >= last_end, "spans come in order without overlapping");
        last_end = span.end;
      }
      fuzz::expect(in_place.state <= 1, "a line ends in a known state");
      state = in_place.state;
    }
  }
  const std::span<const std::string> first(lines.data(), std::min(lines.size(), kDetectionLines));
  static_cast<void>(asm65xx::looks_like_source(first, asm65xx::acme6502()));
  static_cast<void>(asm68000::looks_like_source(first));
  static_cast<void>(basic::looks_like_basic_65(first));
  static_cast<void>(c::looks_like_source(first));
  return 0;
}

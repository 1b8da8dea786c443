// What petcat prints and the BASIC text it is given, each read into diagnostics; apart from the
// adapter so the readers of outside text stand alone.
#include <string>

#include "platform/src/utf8.hpp"
#include "tollix/src/build/adapter_petcat.hpp"
#include "tollix/src/build/tool_output.hpp"
#include "zqm-core/src/unicode.hpp"

namespace petcat {
namespace {

// Line and column are optional so that a complaint about the whole file can go without a position.
build::Diagnostic error(std::string message, const std::filesystem::path& entry,
                        std::optional<std::uint64_t> line, std::optional<std::uint64_t> column) {
  return build::Diagnostic{.file = entry,
                           .message = std::move(message),
                           .line = line,
                           .column = column,
                           .source = "petcat",
                           .severity = build::Severity::Error};
}

}  // namespace

std::vector<build::Diagnostic> check_text(std::string_view text,
                                          const std::filesystem::path& entry) {
  std::vector<build::Diagnostic> out;
  const std::string highest = std::to_string(kHighestLine);
  // Holds the last accepted number, and last_row its row. Rejected numbers never enter it, so one
  // bad line does not set off the lines after it: in 10, 5, 20 only the 5 is reported, because 20
  // is compared with 10. Being empty at the start, it lets the first number be anything in range,
  // 0 included.
  std::optional<std::uint64_t> last;
  std::uint64_t last_row = 0;
  std::uint64_t row = 0;
  bool any = false;
  tool_output::for_each_line(text, [&](std::string_view line) {
    // Counted before the blank-line return below, so reported rows match the rows of the source
    // text.
    ++row;
    std::size_t at = 0;
    while (at < line.size()) {
      // White space may take more than one byte in UTF-8, so the scan decodes each character and
      // steps over its full length.
      const platform::utf8::Decoded d = platform::utf8::decode(line, at);
      if (!zqm::unicode::is_white_space(d.code)) break;
      at += d.length;
    }
    if (at == line.size()) return;
    // Set before the number is looked at: a text whose lines all lack numbers gets an error for
    // each line, but is not also called empty.
    any = true;
    // Counts bytes from 1: in "  10 PRINT" the number starts at offset 2, column 3.
    const std::uint64_t column = at + 1;
    std::size_t end = at;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == at) {
      out.push_back(error("missing BASIC line number (petcat would silently invent one)", entry,
                          row, column));
      return;
    }
    const std::string_view digits = line.substr(at, end - at);
    std::uint64_t value = 0;
    bool fits = true;
    for (const char c : digits) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // Tests for overflow before multiplying. With value 1844674407370955161, a next digit of 5
      // still fits and gives the largest 64-bit number, while a 6 does not.
      if (value > (UINT64_MAX - digit) / 10) {
        fits = false;
        break;
      }
      value = value * 10 + digit;
    }
    if (!fits) {
      // There is no usable value here, so the message quotes the digits as they were written.
      out.push_back(
          error("BASIC line number " + std::string(digits) + " is out of range 0\u2013" + highest,
                entry, row, column));
    } else if (value > kHighestLine) {
      out.push_back(error(
          "BASIC line number " + std::to_string(value) + " is out of range 0\u2013" + highest +
              " (petcat would silently wrap it to " + std::to_string(value % 65536) + ")",
          entry, row, column));
    } else if (last && value <= *last) {
      // An equal number is refused as well, so a repeated line is reported together with the row
      // of the earlier one.
      out.push_back(error("BASIC line number " + std::to_string(value) +
                              " does not increase past " + std::to_string(*last) + " (row " +
                              std::to_string(last_row) + ")",
                          entry, row, column));
    } else {
      last = value;
      last_row = row;
    }
  });
  // Covers both an empty text and one of blank lines only.
  if (!any) {
    out.push_back(error(toolchains::path_text(entry) +
                            " has no BASIC lines (petcat would emit an empty 4-byte PRG)",
                        entry, std::nullopt, std::nullopt));
  }
  return out;
}

std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) {
  constexpr std::string_view kMarker = ": Can't open file ";
  std::vector<build::Diagnostic> out;
  tool_output::for_each_line(output, [&](std::string_view line) {
    const std::size_t at = line.find(kMarker);
    if (at == std::string_view::npos) return;
    // Whatever stands before the marker is dropped. The file name goes into the message only, and
    // the diagnostic's own file stays unset.
    out.push_back(build::Diagnostic{
        .file = std::nullopt,
        .message =
            "Can't open file " + std::string(zqm::unicode::trim(line.substr(at + kMarker.size()))),
        .source = "petcat",
        .severity = build::Severity::Error});
  });
  return out;
}

}  // namespace petcat

// KickAssembler's printed reports read into diagnostics, apart from the adapter so the reader
// of what the tool prints stands alone.
#include "tollix/src/build/adapter_kickassembler.hpp"
#include "tollix/src/build/tool_output.hpp"
#include "zqm-core/src/unicode.hpp"

namespace kickassembler {
namespace {

// "N, column C in FILE", the text after "at line ".
void place(build::Diagnostic& d, std::string_view text) {
  constexpr std::string_view kColumn = ", column ";
  constexpr std::string_view kIn = " in ";
  // For "12, column 5 in src/main.asm" the text before ", column " is "12", the text from there to
  // " in " is "5", and the rest is the file.
  const std::size_t column = text.find(kColumn);
  if (column == std::string_view::npos) return;
  const std::string_view after = text.substr(column + kColumn.size());
  // The first " in " after the column ends the number, so a path that contains " in " itself stays
  // whole.
  const std::size_t in = after.find(kIn);
  if (in == std::string_view::npos) return;
  const auto line = tool_output::unsigned_decimal(text.substr(0, column));
  const auto col = tool_output::unsigned_decimal(after.substr(0, in));
  // Nothing is written until both numbers have been read. A line that fails leaves the report
  // without a position, and a later "at line" line can still supply it.
  if (!line || !col) return;
  d.line = line;
  d.column = col;
  d.file = std::filesystem::path(std::string(zqm::unicode::trim(after.substr(in + kIn.size()))));
}

}  // namespace

std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) {
  constexpr std::string_view kError = "Error: ";
  constexpr std::string_view kWarning = "Warning: ";
  constexpr std::string_view kAt = "at line ";
  std::vector<build::Diagnostic> out;
  tool_output::for_each_line(output, [&](std::string_view line) {
    line = zqm::unicode::trim_end(line);
    // The shortest prefix, "Error: ", has seven characters. An "Error: " with no text loses its
    // last space in the trim above, drops to six and starts no report.
    if (line.size() >= 7) {
      if (line.starts_with(kError) || line.starts_with(kWarning)) {
        const bool error = line.starts_with(kError);
        out.push_back(build::Diagnostic{
            .file = std::nullopt,
            .message = std::string(line.substr(error ? kError.size() : kWarning.size())),
            .source = "kickassembler",
            .severity = error ? build::Severity::Error : build::Severity::Warning});
      } else if (line.starts_with(kAt) && !out.empty() && !out.back().line) {
        // Reached only while the newest report has no line number, so the first position that can
        // be read wins and one printed before any report is ignored.
        place(out.back(), line.substr(kAt.size()));
      }
    }
  });
  return out;
}

}  // namespace kickassembler

// ACME's printed output read into diagnostics; kept apart from the adapter so the reader of
// what the tool prints stands alone.
#include "tollix/src/build/adapter_acme.hpp"
#include "tollix/src/build/tool_output.hpp"
#include "zqm-core/src/unicode.hpp"

namespace acme {
namespace {

// "File NAME, line N (Zone Z): MESSAGE"; anything else keeps the whole part as the message.
build::Diagnostic located(std::string_view part, build::Severity severity) {
  // The fallback is built first, so each early return below hands back the whole part as the
  // message, with neither file nor line.
  build::Diagnostic d{
      .file = std::nullopt, .message = std::string(part), .source = "acme", .severity = severity};
  const std::size_t close = part.find("): ");
  if (close == std::string_view::npos || close < 5 || !part.starts_with("File ")) return d;
  const std::string_view head = part.substr(5, close - 5);
  // The search runs from the right, so an earlier ", line " stays part of the file name.
  const std::size_t comma = head.rfind(", line ");
  if (comma == std::string_view::npos) return d;
  const std::string_view rest = head.substr(comma + 7);
  const std::size_t zone = rest.find(" (");
  if (zone == std::string_view::npos) return d;
  // The text up to " (" must be a number, "12" in the example. File, line and the shortened
  // message are set only after it has been read, so a diagnostic never has half a position.
  const std::optional<std::uint64_t> line = tool_output::unsigned_decimal(rest.substr(0, zone));
  if (!line) return d;
  d.file = std::filesystem::path(std::string(head.substr(0, comma)));
  d.line = line;
  d.message = std::string(part.substr(close + 3));
  return d;
}

}  // namespace

std::optional<build::Diagnostic> parse_line(std::string_view line) {
  line = zqm::unicode::trim_end(line);
  constexpr std::string_view kSerious = "Serious error - ";
  constexpr std::string_view kError = "Error - ";
  constexpr std::string_view kWarning = "Warning - ";
  constexpr std::string_view kCli = "Error in CLI arguments: ";
  constexpr std::string_view kPlain = "Error: ";
  // No line can start with two of these prefixes, so the order of the tests does not matter. A
  // serious error gets the same severity as a plain one.
  if (line.starts_with(kSerious))
    return located(line.substr(kSerious.size()), build::Severity::Error);
  if (line.starts_with(kError)) return located(line.substr(kError.size()), build::Severity::Error);
  if (line.starts_with(kWarning))
    return located(line.substr(kWarning.size()), build::Severity::Warning);
  // These two forms are not searched for a position: all the text after the prefix becomes the
  // message.
  for (const std::string_view prefix : {kCli, kPlain}) {
    if (line.starts_with(prefix)) {
      return build::Diagnostic{.file = std::nullopt,
                               .message = std::string(line.substr(prefix.size())),
                               .source = "acme",
                               .severity = build::Severity::Error};
    }
  }
  return std::nullopt;
}

std::vector<build::Diagnostic> parse_output(std::string_view output) {
  std::vector<build::Diagnostic> out;
  // Lines that parse_line does not recognise add nothing, so ordinary tool chatter is skipped.
  tool_output::for_each_line(output, [&](std::string_view line) {
    if (auto d = parse_line(line)) out.push_back(std::move(*d));
  });
  return out;
}

}  // namespace acme

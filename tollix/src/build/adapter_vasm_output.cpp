// vasm's printed reports read into diagnostics, apart from the adapter so the reader of what
// the tool prints stands alone.
#include "tollix/src/build/adapter_vasm.hpp"
#include "tollix/src/build/tool_output.hpp"
#include "zqm-core/src/unicode.hpp"

namespace vasm {
std::optional<build::Diagnostic> parse_line(std::string_view line) {
  line = zqm::unicode::trim_end(line);
  // Six is the length of both "fatal " and "error ", so a shorter line cannot be a report.
  if (line.size() < 6) return std::nullopt;
  if (line.starts_with("fatal ")) {
    line.remove_prefix(6);
    if (line.size() < 6) return std::nullopt;
  }
  // "fatal" has no severity of its own: a fatal error is reported as a plain Error.
  build::Severity severity = build::Severity::Error;
  if (line.starts_with("error ")) {
    line.remove_prefix(6);
  } else if (line.starts_with("warning ")) {
    line.remove_prefix(8);
    severity = build::Severity::Warning;
  } else {
    return std::nullopt;
  }
  // The first ": " splits header from text, so later colons stay in the message.
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view header = line.substr(0, colon);
  // From here on the line counts as a report. When the header holds no readable position, the
  // early returns keep the message and leave file and line unset.
  build::Diagnostic d{.file = std::nullopt,
                      .message = std::string(line.substr(colon + 2)),
                      .source = "vasm",
                      .severity = severity};
  constexpr std::string_view kInLine = " in line ";
  constexpr std::string_view kOf = " of ";
  const std::size_t in = header.find(kInLine);
  if (in == std::string_view::npos) return d;
  // Starting after " in line " finds the source file's own " of ". A macro part comes after the
  // closing quote and is never read.
  const std::size_t of = header.find(kOf, in + kInLine.size());
  if (of == std::string_view::npos) return d;
  const std::size_t open = of + kOf.size();
  if (open >= header.size() || header[open] != '"') return d;
  const std::size_t close = header.find('"', open + 1);
  if (close == std::string_view::npos) return d;
  const auto at =
      tool_output::unsigned_decimal(header.substr(in + kInLine.size(), of - in - kInLine.size()));
  if (!at) return d;
  d.line = at;
  d.file = std::filesystem::path(std::string(header.substr(open + 1, close - open - 1)));
  return d;
}

std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) {
  std::vector<build::Diagnostic> out;
  tool_output::for_each_line(output, [&](std::string_view line) {
    // Unrecognised lines give nothing, so the list keeps only reports, in the order printed.
    if (auto d = parse_line(line)) out.push_back(std::move(*d));
  });
  return out;
}

}  // namespace vasm

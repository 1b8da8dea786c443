// What vc and its stages print, read into diagnostics; apart from the adapter so the reader of
// what the tools print stands alone.
#include "tollix/src/build/adapter_vbcc.hpp"
#include "tollix/src/build/tool_output.hpp"
#include "zqm-core/src/unicode.hpp"

namespace vbcc {
namespace {

// Leaves file and line unset; parse_line fills them in when the message names a place.
build::Diagnostic diagnostic(std::string_view message, build::Severity severity) {
  return build::Diagnostic{.file = std::nullopt,
                           .message = std::string(message),
                           .source = "vbcc",
                           .severity = severity};
}

// The severity word at the start, and its length; nothing for any other beginning.
std::optional<std::pair<build::Severity, std::size_t>> severity_word(std::string_view line) {
  using build::Severity;
  // The lengths count the trailing space, so the caller lands on the message number: "fatal " is 6
  // and "error " another 6, hence 12. A fatal warning stays a Warning.
  if (line.starts_with("fatal ")) {
    const std::string_view rest = line.substr(6);
    if (rest.starts_with("error ")) return std::pair{Severity::Error, std::size_t{12}};
    if (rest.starts_with("warning ")) return std::pair{Severity::Warning, std::size_t{14}};
    return std::nullopt;
  }
  if (line.starts_with("error ")) return std::pair{Severity::Error, std::size_t{6}};
  if (line.starts_with("warning ")) return std::pair{Severity::Warning, std::size_t{8}};
  if (line.starts_with("Fatal error ")) return std::pair{Severity::Error, std::size_t{12}};
  if (line.starts_with("Error ")) return std::pair{Severity::Error, std::size_t{6}};
  if (line.starts_with("Warning ")) return std::pair{Severity::Warning, std::size_t{8}};
  return std::nullopt;
}

}  // namespace

std::optional<build::Diagnostic> parse_line(std::string_view line) {
  line = zqm::unicode::trim_end(line);
  if (line.size() < 4) return std::nullopt;
  // The shell's own complaint, such as a stage it could not start: "sh: vlink: not found" becomes
  // the error "vlink: not found".
  if (line.starts_with("sh: ")) return diagnostic(line.substr(4), build::Severity::Error);
  constexpr std::string_view kNotRecognized =
      "is not recognized as an internal or external command,";
  if (line.size() >= 53 && line.ends_with(kNotRecognized)) {
    std::string_view message = line;
    while (message.ends_with(',')) message.remove_suffix(1);
    return diagnostic(message, build::Severity::Error);
  }
  if (line.size() < 6) return std::nullopt;
  const auto word = severity_word(line);
  if (!word) return std::nullopt;
  std::string_view rest = line.substr(word->second);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  // A number must follow the severity word, which keeps ordinary prose like "error while reading"
  // from becoming a diagnostic.
  if (digits == 0) return std::nullopt;
  rest.remove_prefix(digits);

  constexpr std::string_view kInLine = " in line ";
  constexpr std::string_view kMarker = " of \"";
  if (rest.starts_with(kInLine)) {
    const std::size_t marker = rest.find(kMarker, kInLine.size());
    if (marker != std::string_view::npos) {
      const std::size_t name = marker + kMarker.size();
      const std::size_t close = rest.find('"', name);
      if (close != std::string_view::npos) {
        // Searched only after the closing quote, so a colon inside the file name does not cut the
        // message.
        const std::size_t colon = rest.find(": ", close + 1);
        if (colon != std::string_view::npos) {
          build::Diagnostic d = diagnostic(rest.substr(colon + 2), word->first);
          d.file = std::filesystem::path(std::string(rest.substr(name, close - name)));
          d.line =
              tool_output::unsigned_decimal(rest.substr(kInLine.size(), marker - kInLine.size()));
          return d;
        }
      }
    }
  }
  // Also reached when the place above is incomplete: the message is then kept whole, without file
  // or line, rather than dropped.
  if (rest.size() >= 2 && rest.starts_with(": ")) {
    rest.remove_prefix(2);
  } else if (rest.starts_with(' ')) {
    rest.remove_prefix(1);
  }
  return diagnostic(rest, word->first);
}

// Lines that parse_line does not recognize are skipped and the tool's order is kept. When a failed
// run yields nothing here, build::finish reports the raw output instead.
std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) {
  std::vector<build::Diagnostic> out;
  tool_output::for_each_line(output, [&](std::string_view line) {
    if (auto d = parse_line(line)) out.push_back(std::move(*d));
  });
  return out;
}

}  // namespace vbcc

/*
 * Turns a build context into the words of an ACME command line, and ACME's printed lines back into
 * diagnostics. On the way out, the command template names placeholders, and resolve fills in the
 * ones this adapter owns from settings, the environment and the target. On the way back,
 * parse_diagnostics cuts the output into lines, parse_line picks the severity from the prefix, and
 * located splits off the file and line number when both can be read. Nothing is kept between
 * calls.
 */
#include "tollix/src/adapter_acme.hpp"

#include <array>
#include <charconv>
#include <cstdlib>

#include "tollix/src/app/active_target.hpp"
#include "zqm-core/src/unicode.hpp"

namespace acme {
namespace {

using toolchains::BuildContext;

// These names have to match the ones resolve tests for; a name listed here but not handled there
// would resolve to nullopt.
constexpr std::array kPlaceholders{
    toolchains::Placeholder{"program", "acme as set in Settings, $ACME, or on PATH"},
    toolchains::Placeholder{"output", "build/<entry stem>.prg"},
    toolchains::Placeholder{"includes", "one -I<path> per include search path"},
    toolchains::Placeholder{"defines",
                            "one -D<SYMBOL=value> per define (a bare SYMBOL means SYMBOL=1)"},
};

constexpr std::array kFields{
    toolchains::SettingField{"program", "ACME assembler", toolchains::SettingKind::File, false,
                             false},
    toolchains::SettingField{"define", "Defines", toolchains::SettingKind::Text, false, true},
};

// An unsigned decimal of at most 64 bits, white space around it, an optional plus sign.
std::optional<std::uint64_t> line_number(std::string_view text) {
  text = zqm::unicode::trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  // from_chars takes no sign for an unsigned value and stops at the first non-digit, so the end
  // check is what refuses "12x"; a number above 64 bits comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "File NAME, line N (Zone Z): MESSAGE"; anything else keeps the whole part as the message.
build::Diagnostic located(std::string_view part, build::Severity severity) {
  // Starts as the fallback answer, the whole part with no file; each early return below hands it
  // back untouched, so a file is never set without its line.
  build::Diagnostic d{
      .file = std::nullopt, .message = std::string(part), .source = "acme", .severity = severity};
  const std::size_t close = part.find("): ");
  if (close == std::string_view::npos || close < 5 || !part.starts_with("File ")) return d;
  const std::string_view head = part.substr(5, close - 5);
  const std::size_t comma = head.rfind(", line ");
  if (comma == std::string_view::npos) return d;
  const std::string_view rest = head.substr(comma + 7);
  const std::size_t zone = rest.find(" (");
  if (zone == std::string_view::npos) return d;
  const std::optional<std::uint64_t> line = line_number(rest.substr(0, zone));
  if (!line) return d;
  d.file = std::filesystem::path(std::string(head.substr(0, comma)));
  d.line = line;
  d.message = std::string(part.substr(close + 3));
  return d;
}

class Acme final : public toolchains::ToolchainAdapter {
 public:
  std::expected<build::Invocation, std::string> invocation(
      const BuildContext& context) const override {
    return toolchains::template_invocation(*this, context);
  }

  std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) const override {
    std::vector<build::Diagnostic> out;
    while (!output.empty()) {
      const std::size_t end = output.find('\n');
      std::string_view line = output.substr(0, end);
      // A carriage return is dropped only in front of a newline.
      if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      if (auto d = parse_line(line)) out.push_back(std::move(*d));
      // Without this break, the npos of a last line with no newline would wrap to 0 in end + 1,
      // and the loop would never finish.
      if (end == std::string_view::npos) break;
      output.remove_prefix(end + 1);
    }
    return out;
  }

  std::vector<build::Artifact> artifacts(const BuildContext& context) const override {
    // Every machine other than "c64" gets the MEGA65 kind.
    return {{toolchains::entry_output_path(context),
             context.target.machine == "c64" ? "c64-prg" : "mega65-prg"}};
  }

  std::string_view default_command() const override {
    // {entry} is not one of this adapter's placeholders: resolve answers nullopt for it.
    return "{program} -f cbm -o {output} {includes} {defines} {entry}";
  }

  std::span<const toolchains::Placeholder> placeholders() const override { return kPlaceholders; }

  toolchains::Resolved resolve(const BuildContext& context, std::string_view name) const override {
    using Words = std::vector<std::string>;
    if (name == "program") {
      auto chosen = toolchains::resolve_tool_path(
          "acme", toolchains::resolve_tool_setting(context, "acme", "program"),
          toolchains::managed_tool_setting(context, "acme", "program"), "Machine");
      // A failed lookup of the setting ends here as an error; it does not fall back to $ACME.
      if (!chosen) return std::unexpected(std::move(chosen.error()));
      if (*chosen) {
        // A blank setting counts as unset, so the order is the setting, then a non-empty $ACME,
        // then the bare name.
        const std::string_view trimmed = zqm::unicode::trim(**chosen);
        if (!trimmed.empty()) return Words{std::string(trimmed)};
      }
      const char* variable = std::getenv("ACME");
      if (variable != nullptr && *variable != '\0') return Words{variable};
      return Words{"acme"};
    }
    if (name == "output")
      return Words{toolchains::path_text(toolchains::entry_output_path(context))};
    if (name == "includes") return toolchains::include_arguments(context);
    if (name == "defines") {
      Words words;
      for (const std::string& token : toolchains::define_tokens(context, "acme"))
        words.push_back(token.contains('=') ? "-D" + token : "-D" + token + "=1");
      return words;
    }
    return std::nullopt;
  }

  std::span<const toolchains::SettingField> settings_fields() const override { return kFields; }
};

}  // namespace

const toolchains::ToolchainAdapter& adapter() {
  // Built on the first call and alive until the program ends, so callers may keep the reference.
  static const Acme instance;
  return instance;
}

std::optional<build::Diagnostic> parse_line(std::string_view line) {
  // Only the end is trimmed: a line with white space before its prefix gives no diagnostic.
  line = zqm::unicode::trim_end(line);
  constexpr std::string_view kSerious = "Serious error - ";
  constexpr std::string_view kError = "Error - ";
  constexpr std::string_view kWarning = "Warning - ";
  constexpr std::string_view kCli = "Error in CLI arguments: ";
  constexpr std::string_view kPlain = "Error: ";
  if (line.starts_with(kSerious))
    return located(line.substr(kSerious.size()), build::Severity::Error);
  if (line.starts_with(kError)) return located(line.substr(kError.size()), build::Severity::Error);
  if (line.starts_with(kWarning))
    return located(line.substr(kWarning.size()), build::Severity::Warning);
  // These two forms skip located, so their text is the message even if it mentions a file.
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

}  // namespace acme

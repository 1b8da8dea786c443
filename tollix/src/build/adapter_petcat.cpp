/*
 * Answers the adapter questions for petcat and adds a check of the BASIC source to the usual
 * command line. The check reads the entry, tests its encoding and then passes the text to
 * check_text, in that order because check_text decodes the text and needs it valid. A failure in
 * either of the first two steps ends the check with a single diagnostic. The target's dialect
 * picks the version switch and its machine picks the artifact kind, each without regard to the
 * other.
 */
#include "tollix/src/build/adapter_petcat.hpp"

#include <array>

#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/project/active_target.hpp"

namespace petcat {
namespace {

using toolchains::BuildContext;
using Words = std::vector<std::string>;

// A BASIC source far past any that fits in a Commodore's memory.
constexpr std::size_t kEntryLimit = 16u << 20;

constexpr std::array kPlaceholders{
    toolchains::Placeholder{"program", "petcat as set in Settings, $PETCAT, or on PATH"},
    toolchains::Placeholder{"version",
                            "-w2 for BASIC V2, -w65 for BASIC 65, from the target's dialect"},
    toolchains::Placeholder{"output", "build/<entry stem>.prg"},
};

constexpr std::array kFields{
    toolchains::SettingField{"program", "petcat", toolchains::SettingKind::File, false, false},
};

class Petcat final : public toolchains::ToolchainAdapter {
 public:
  std::expected<build::Invocation, std::string> invocation(
      const BuildContext& context) const override {
    return toolchains::template_invocation(*this, context);
  }

  std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) const override {
    // The namespace is needed: the bare name would find this member first, and it would call
    // itself without end. The same holds for check_sources below.
    return petcat::parse_diagnostics(output);
  }

  std::vector<build::Artifact> artifacts(const BuildContext& context) const override {
    // Only the exact name "mega65" gives mega65-prg; every other machine gives c64-prg.
    return {{toolchains::entry_output_path(context),
             context.target.machine == "mega65" ? "mega65-prg" : "c64-prg"}};
  }

  std::string_view default_command() const override {
    // The "--" ends the options, so an entry that begins with a dash is still taken as a file
    // name.
    return "{program} {version} -o {output} -- {entry}";
  }

  std::span<const toolchains::Placeholder> placeholders() const override { return kPlaceholders; }

  toolchains::Resolved resolve(const BuildContext& context, std::string_view name) const override {
    if (name == "program")
      return toolchains::program_location(context, "petcat", "PETCAT", "petcat",
                                          toolchains::StoredValue::AsStored);
    if (name == "version") {
      const std::string& dialect = context.target.dialect;
      // Two dialect spellings select -w65. Every other value, an unknown one included, falls back
      // to -w2 without an error.
      return Words{dialect == "basic-65" || dialect == "mega65-basic-65" ? "-w65" : "-w2"};
    }
    if (name == "output")
      return Words{toolchains::path_text(toolchains::entry_output_path(context))};
    return std::nullopt;
  }

  std::vector<build::Diagnostic> check_sources(const BuildContext& context) const override {
    return petcat::check_sources(context);
  }

  std::span<const toolchains::SettingField> settings_fields() const override { return kFields; }
};

}  // namespace

std::vector<build::Diagnostic> check_sources(const BuildContext& context) {
  const std::filesystem::path& entry = context.target.entry;
  // Builds the one-element result for an entry that cannot be used. The diagnostic names the entry
  // as the target states it, while the read below opens the path joined to the project folder.
  auto cannot_read = [&](const std::string& why) {
    return std::vector{build::Diagnostic{
        .file = entry,
        .message = "cannot read entry " + toolchains::path_text(entry) + ": " + why,
        .source = "petcat",
        .severity = build::Severity::Error}};
  };
  const auto text =
      platform::files::read_file(toolchains::entry_path(context).string(), kEntryLimit);
  if (!text) return cannot_read(text.error().message);
  // This must stay ahead of check_text, which steps through leading white space by decoded
  // character length.
  if (!platform::utf8::valid(*text)) return cannot_read("the file is not valid UTF-8");
  return check_text(*text, entry);
}

const toolchains::ToolchainAdapter& adapter() {
  // One instance serves all callers; it has no fields, so sharing it carries nothing from one
  // build to the next.
  static const Petcat instance;
  return instance;
}

}  // namespace petcat

/*
 * Answers the adapter questions for ACME from the context it is handed. For a build, invocation
 * passes the adapter itself to the shared template steps, which take the factory command from
 * default_command and placeholder values from resolve. The path behind {output} and the path
 * listed by artifacts come from the same helper, so the file ACME is told to write is the file the
 * build expects. What the tool prints is read separately, by parse_output.
 */
#include "tollix/src/build/adapter_acme.hpp"

#include <array>

#include "tollix/src/project/active_target.hpp"

namespace acme {
namespace {

using toolchains::BuildContext;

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

class Acme final : public toolchains::ToolchainAdapter {
 public:
  std::expected<build::Invocation, std::string> invocation(
      const BuildContext& context) const override {
    return toolchains::template_invocation(*this, context);
  }

  std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) const override {
    return parse_output(output);
  }

  // Only the exact machine name "c64" gives c64-prg; every other name gives mega65-prg.
  std::vector<build::Artifact> artifacts(const BuildContext& context) const override {
    return {{toolchains::entry_output_path(context),
             context.target.machine == "c64" ? "c64-prg" : "mega65-prg"}};
  }

  std::string_view default_command() const override {
    return "{program} -f cbm -o {output} {includes} {defines} {entry}";
  }

  std::span<const toolchains::Placeholder> placeholders() const override { return kPlaceholders; }

  toolchains::Resolved resolve(const BuildContext& context, std::string_view name) const override {
    using Words = std::vector<std::string>;
    if (name == "program")
      return toolchains::program_location(context, "acme", "ACME", "acme",
                                          toolchains::StoredValue::Trimmed);
    if (name == "output")
      return Words{toolchains::path_text(toolchains::entry_output_path(context))};
    if (name == "includes") return toolchains::include_arguments(context);
    // A target without defines still gets an answer here, a list of zero words, which differs from
    // the nullopt below.
    if (name == "defines") {
      Words words;
      // A define that carries a value is kept and a bare one gets 1: SIZE=8 becomes -DSIZE=8,
      // DEBUG becomes -DDEBUG=1.
      for (const std::string& token : toolchains::define_tokens(context, "acme"))
        words.push_back(token.contains('=') ? "-D" + token : "-D" + token + "=1");
      return words;
    }
    // No answer, as opposed to an error text: the name is not one this adapter fills in.
    return std::nullopt;
  }

  std::span<const toolchains::SettingField> settings_fields() const override { return kFields; }
};

}  // namespace

const toolchains::ToolchainAdapter& adapter() {
  static const Acme instance;
  return instance;
}

}  // namespace acme

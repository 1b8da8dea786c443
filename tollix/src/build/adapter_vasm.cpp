/*
 * Answers the adapter questions for vasm, from the command line to the file it should leave
 * behind. The shared template steps expand the factory command with the values resolve gives.
 * build::output_path, which adds no extension, supplies both {output} and the artifact, so a
 * change to one has to reach the other. The reports vasm prints go to the namespace's
 * parse_diagnostics.
 */
#include "tollix/src/build/adapter_vasm.hpp"

#include <array>

#include "tollix/src/project/active_target.hpp"

namespace vasm {
namespace {

using toolchains::BuildContext;
using Words = std::vector<std::string>;

constexpr std::array kPlaceholders{
    toolchains::Placeholder{"program", "vasmm68k_mot as set in Settings, $VASM, or on PATH"},
    toolchains::Placeholder{"output", "build/<entry stem>, the executable"},
    toolchains::Placeholder{"includes", "one -I<path> per include search path"},
    toolchains::Placeholder{"defines", "one -D<SYMBOL> per define"},
};

constexpr std::array kFields{
    toolchains::SettingField{"program", "vasm (m68k, mot syntax)", toolchains::SettingKind::File,
                             false, false},
    toolchains::SettingField{"define", "Defines", toolchains::SettingKind::Text, false, true},
};

class Vasm final : public toolchains::ToolchainAdapter {
 public:
  std::expected<build::Invocation, std::string> invocation(
      const BuildContext& context) const override {
    return toolchains::template_invocation(*this, context);
  }

  std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) const override {
    // Qualified on purpose: without the namespace the member would find its own name and recurse.
    return vasm::parse_diagnostics(output);
  }

  std::vector<build::Artifact> artifacts(const BuildContext& context) const override {
    // The kind is the same for every target, whatever its machine.
    return {{build::output_path(context), "amiga-exe"}};
  }

  std::string_view default_command() const override {
    // -Fhunkexe makes vasm write a finished executable instead of a linkable object, so no link
    // step follows.
    return "{program} -quiet -Fhunkexe -o {output} {includes} {defines} {entry}";
  }

  std::span<const toolchains::Placeholder> placeholders() const override { return kPlaceholders; }

  toolchains::Resolved resolve(const BuildContext& context, std::string_view name) const override {
    // Three different names are in play: settings are kept under "vasm", the variable is VASM, and
    // the program looked for on PATH is vasmm68k_mot.
    if (name == "program")
      return toolchains::program_location(context, "vasm", "VASM", "vasmm68k_mot",
                                          toolchains::StoredValue::Trimmed);
    if (name == "output") return Words{toolchains::path_text(build::output_path(context))};
    if (name == "includes") return toolchains::include_arguments(context);
    if (name == "defines") {
      // Tokens are passed on unchanged behind the switch: DEBUG gives -DDEBUG and SIZE=4 gives
      // -DSIZE=4. No value is added to a bare symbol.
      Words words;
      for (const std::string& token : toolchains::define_tokens(context, "vasm"))
        words.push_back("-D" + token);
      return words;
    }
    return std::nullopt;
  }

  std::span<const toolchains::SettingField> settings_fields() const override { return kFields; }
};

}  // namespace

const toolchains::ToolchainAdapter& adapter() {
  // Created on first use, and C++ guarantees that this happens once even when several threads call
  // at the same time.
  static const Vasm instance;
  return instance;
}

}  // namespace vasm

/*
 * Answers the adapter questions for KickAssembler, where two things have to be located: the jar
 * and the Java runtime that runs it. Both are looked up through setup_store::resolve_tool_path,
 * from the configured setting and the managed copy. When that finds nothing, the jar falls back to
 * $KICKASS_JAR and then to an error, while java falls back to its bare name. Such errors leave
 * resolve as the placeholder's value, and the command line is put together by the shared template
 * steps.
 */
#include "tollix/src/build/adapter_kickassembler.hpp"

#include <array>
#include <cstdlib>
#include <system_error>

#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace kickassembler {
namespace {

using toolchains::BuildContext;
using Words = std::vector<std::string>;

constexpr std::array kPlaceholders{
    toolchains::Placeholder{
        "java", "the JDK's java as set in Settings or installed by Tollix, else `java` on PATH"},
    toolchains::Placeholder{"jar", "KickAss.jar as set in Settings or the target, or $KICKASS_JAR"},
    toolchains::Placeholder{"output", "build/<entry stem>.prg"},
    toolchains::Placeholder{"defines", "-define <SYMBOL> per define"},
};

// Only the jar is marked required: java has a bare name to fall back on, the jar has none.
constexpr std::array kFields{
    toolchains::SettingField{"jar", "KickAssembler .jar", toolchains::SettingKind::File, true,
                             false},
    toolchains::SettingField{"java", "Java runtime (java)", toolchains::SettingKind::File, false,
                             false},
    toolchains::SettingField{"define", "Defines", toolchains::SettingKind::Text, false, true},
};

// Finds the jar in a fixed order, the chosen setting, then the environment variable, then an
// error, and checks the file last, so a path from either source passes the same test. The lookup
// result has two layers: an outer error means it was refused, an empty inner value means nothing
// was chosen.
toolchains::Resolved jar_location(const BuildContext& context) {
  auto chosen = setup_store::resolve_tool_path(
      "kickassembler", machine_settings::resolve_tool_setting(context, "kickassembler", "jar"),
      setup_store::managed_tool_setting(context.setup, "kickassembler", "jar"), "Machine");
  // A refused lookup ends here and does not fall through to the variable, so $KICKASS_JAR cannot
  // hide the error.
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  std::string value;
  if (*chosen) {
    value = **chosen;  // as stored, not trimmed
  } else if (const char* variable = std::getenv("KICKASS_JAR");
             variable != nullptr && *variable != '\0') {
    value = variable;
  } else {
    return std::unexpected(
        std::string("KickAss.jar not configured: set tools.kickassembler.jar in "
                    "~/.config/vessmer-labs/config.json (once per machine), or target settings "
                    "kickassembler.jar in the project manifest"));
  }
  std::error_code error;
  // The error_code form reports failure without throwing. Links are followed, so a link to a jar
  // passes, while a dangling link or a directory is refused. The file's extension and content are
  // not looked at.
  const auto status = std::filesystem::status(value, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
    return std::unexpected("KickAss.jar does not point at a file: " + value);
  return Words{value};
}

class KickAssembler final : public toolchains::ToolchainAdapter {
 public:
  std::expected<build::Invocation, std::string> invocation(
      const BuildContext& context) const override {
    return toolchains::template_invocation(*this, context);
  }

  std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) const override {
    return kickassembler::parse_diagnostics(output);
  }

  std::vector<build::Artifact> artifacts(const BuildContext& context) const override {
    // The kind is fixed; the target's machine is not consulted.
    return {{toolchains::entry_output_path(context), "c64-prg"}};
  }

  std::string_view default_command() const override {
    // Java hands everything after the jar's name to the program inside it, so {entry}, -o and
    // {defines} have to come after {jar}.
    return "{java} -jar {jar} {entry} -o {output} {defines}";
  }

  std::span<const toolchains::Placeholder> placeholders() const override { return kPlaceholders; }

  toolchains::Resolved resolve(const BuildContext& context, std::string_view name) const override {
    if (name == "jar") return jar_location(context);
    if (name == "java") {
      auto chosen = setup_store::resolve_tool_path(
          "kickassembler", machine_settings::resolve_tool_setting(context, "kickassembler", "java"),
          setup_store::managed_tool_setting(context.setup, "kickassembler", "java"), "Machine");
      if (!chosen) return std::unexpected(std::move(chosen.error()));
      // Unlike the jar, java has no environment variable here and is not checked on disk: with
      // nothing chosen, the answer is the single word "java".
      return Words{chosen->value_or("java")};
    }
    if (name == "output")
      return Words{toolchains::path_text(toolchains::entry_output_path(context))};
    if (name == "defines") {
      Words words;
      // Each define becomes two words, the switch first: DEBUG and PAL give -define DEBUG -define
      // PAL. The loop variable is a non-const reference so that the token can be moved into the
      // list.
      for (std::string& token : toolchains::define_tokens(context, "kickassembler")) {
        words.emplace_back("-define");
        words.push_back(std::move(token));
      }
      return words;
    }
    return std::nullopt;
  }

  std::span<const toolchains::SettingField> settings_fields() const override { return kFields; }
};

}  // namespace

const toolchains::ToolchainAdapter& adapter() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold on to it.
  static const KickAssembler instance;
  return instance;
}

}  // namespace kickassembler

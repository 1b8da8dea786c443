/*
 * Holds what the toolchain adapters have in common: finding an adapter by its id, turning a
 * command template into an invocation, and working out paths, arguments and the program to run.
 * Most functions derive their result from the build context alone; the program lookup also
 * consults the environment, and two others check files on disk. Relative paths of the target are
 * taken from the project folder, and output names come from the entry file's stem.
 */
#include "tollix/src/build/adapter.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/src/utf8.hpp"
#include "tollix/src/build/adapter_acme.hpp"
#include "tollix/src/build/adapter_kickassembler.hpp"
#include "tollix/src/build/adapter_petcat.hpp"
#include "tollix/src/build/adapter_vasm.hpp"
#include "tollix/src/build/adapter_vbcc.hpp"
#include "tollix/src/build/command.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/unicode.hpp"

namespace toolchains {
namespace {

std::filesystem::path under_project(const BuildContext& context,
                                    const std::filesystem::path& path) {
  return path.is_absolute() ? path : context.project_folder / path;
}

}  // namespace

// Ids are compared exactly, case included. The result is not owned by the caller and is null for
// an unknown id, so it has to be checked before use.
const ToolchainAdapter* builtin_toolchain(std::string_view id) {
  if (id == "kickassembler") return &kickassembler::adapter();
  if (id == "acme") return &acme::adapter();
  if (id == "petcat") return &petcat::adapter();
  if (id == "vasm") return &vasm::adapter();
  if (id == "vbcc") return &vbcc::adapter();
  return nullptr;
}

// The sources are checked only once an invocation can be made, so a missing tool is reported ahead
// of a source problem. Of several source problems only the first message is returned, without its
// file and line.
std::optional<std::string> first_missing_piece(const ToolchainAdapter& adapter,
                                               const BuildContext& context) {
  if (auto invocation = adapter.invocation(context); !invocation)
    return std::move(invocation.error());
  std::vector<build::Diagnostic> problems = adapter.check_sources(context);
  if (!problems.empty()) return std::move(problems.front().message);
  return std::nullopt;
}

std::expected<build::Invocation, std::string> template_invocation(const ToolchainAdapter& adapter,
                                                                  const BuildContext& context) {
  std::string_view line = adapter.default_command();
  if (context.target.command) {
    // A command of only white space counts as none, and the adapter's default stays in force.
    // `own` is a view into the context's string, so it is valid only while the context is.
    const std::string_view own = zqm::unicode::trim(*context.target.command);
    if (!own.empty()) line = own;
  }
  auto expanded = command::expand_template(adapter, context, line);
  if (!expanded) return std::unexpected(std::move(expanded.error()));
  return build::Invocation{.program = std::move(expanded->program),
                           .arguments = std::move(expanded->arguments),
                           .working_folder = context.project_folder,
                           .environment = {}};
}

std::string path_text(const std::filesystem::path& path) {
  return platform::utf8::lossy(path.native());
}

std::filesystem::path entry_path(const BuildContext& context) {
  return under_project(context, context.target.entry);
}

std::filesystem::path entry_output_path(const BuildContext& context) {
  std::filesystem::path out = build::output_path(context);
  // Appended and not set as an extension, because the stem may contain dots: the entry
  // "game.v2.asm" gives "game.v2.prg", where replacing the extension would give "game.prg".
  out += ".prg";
  return out;
}

std::vector<std::string> include_arguments(const BuildContext& context) {
  std::vector<std::string> words;
  for (const std::filesystem::path& root : context.target.source_roots)
    words.push_back("-I" + path_text(under_project(context, root)));
  return words;
}

// Splits the "define" setting at white space: "A=1  B=2" gives "A=1" and "B=2". Quotes have no
// special meaning, so a value cannot contain a space. No setting gives no tokens.
std::vector<std::string> define_tokens(const BuildContext& context, std::string_view tool) {
  std::vector<std::string> tokens;
  const std::optional<std::string> value =
      machine_settings::resolve_tool_setting(context, tool, "define");
  if (!value) return tokens;
  const std::string_view text = *value;
  std::string token;
  for (std::size_t at = 0; at < text.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, at);
    if (zqm::unicode::is_white_space(d.code)) {
      if (!token.empty()) tokens.push_back(std::move(token));
      // A moved-from string has an unspecified value, so it is emptied before the next token is
      // collected.
      token.clear();
    } else {
      token += text.substr(at, d.length);
    }
    at += d.length;
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

// Tries the configured path first, then the environment variable, then the bare name. An error in
// resolving the configured path is returned at once and does not fall through to the others.
Resolved program_location(const BuildContext& context, std::string_view tool, const char* variable,
                          std::string_view bare, StoredValue stored) {
  using Words = std::vector<std::string>;
  auto chosen = setup_store::resolve_tool_path(
      tool, machine_settings::resolve_tool_setting(context, tool, "program"),
      setup_store::managed_tool_setting(context.setup, tool, "program"), "Machine");
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (*chosen) {
    // AsStored takes the value unchanged, even when it is blank; otherwise it is trimmed, and a
    // blank one falls through to the environment variable.
    if (stored == StoredValue::AsStored) return Words{**chosen};
    const std::string_view trimmed = zqm::unicode::trim(**chosen);
    if (!trimmed.empty()) return Words{std::string(trimmed)};
  }
  const char* value = std::getenv(variable);
  // A variable that is set but empty counts as unset.
  if (value != nullptr && *value != '\0') return Words{value};
  return Words{std::string(bare)};
}

// The order of `names` is the order of preference: the first that qualifies wins, even if later
// ones exist too.
std::optional<std::filesystem::path> first_existing_program(
    const std::filesystem::path& folder, std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    const std::filesystem::path candidate = folder / name;
    struct stat st {};
    // The check for a regular file is needed because a directory usually passes the X_OK test as
    // well. stat follows links, so a link to a program qualifies.
    if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Java runs an archive, so the archive itself need not be executable.
    if (candidate.extension() == ".jar" || ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Offers a file left by an earlier build while the state is Idle; in any other state, or with an
// unknown toolchain, there is none. The adapter's order decides which of several existing files is
// taken.
std::optional<build::Artifact> existing_tool_candidates(const build::BuildState& state,
                                                        const BuildContext& context) {
  if (state.status != build::BuildStatus::Idle) return std::nullopt;
  const ToolchainAdapter* adapter = builtin_toolchain(context.target.toolchain);
  if (adapter == nullptr) return std::nullopt;
  for (build::Artifact& artifact : adapter->artifacts(context)) {
    std::error_code error;
    // With the error code given, a path that cannot be examined counts as absent and does not
    // throw.
    if (std::filesystem::is_regular_file(artifact.path, error)) return std::move(artifact);
  }
  return std::nullopt;
}

}  // namespace toolchains

namespace build {

// Only the stem of the entry is used, not its folder: "src/main.asm" gives "build/main" under the
// project folder. An entry that ends in "/" has no file name and gives "build/out". The path is
// only computed; no folder is created here.
std::filesystem::path output_path(const toolchains::BuildContext& context) {
  const std::filesystem::path name = context.target.entry.filename();
  std::filesystem::path stem = name.empty() ? std::filesystem::path("out") : name.stem();
  if (stem.empty()) stem = "out";
  return context.project_folder / "build" / toolchains::path_text(stem);
}

}  // namespace build

// What the workbench knows of one build tool, behind one interface: its command line and how
// the line's placeholders get their values, the checks before it runs, how its output becomes
// diagnostics, the files it must write, its settings and its include folders. One shared,
// stateless instance per toolchain id; every answer is computed afresh from the build's
// context, so an edited setting counts at the next call.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/build/build.hpp"

namespace project {
struct ActiveTarget;
}

namespace toolchains {

using BuildContext = project::ActiveTarget;

struct Placeholder {
  std::string_view name;
  std::string_view help;
};

enum class SettingKind : std::uint8_t { File = 0, Folder = 1, Text = 2 };

struct SettingField {
  std::string_view key;
  std::string_view label;
  SettingKind kind = SettingKind::Text;
  bool required = false;
  bool per_target = false;
};

// A placeholder's value: no answer (nothing), an error text, or zero or more words.
using Resolved = std::optional<std::expected<std::vector<std::string>, std::string>>;

class ToolchainAdapter {
 public:
  [[nodiscard]] virtual std::expected<build::Invocation, std::string> invocation(
      const BuildContext& context) const = 0;
  [[nodiscard]] virtual std::vector<build::Diagnostic> parse_diagnostics(
      std::string_view output) const = 0;
  [[nodiscard]] virtual std::vector<build::Artifact> artifacts(
      const BuildContext& context) const = 0;
  [[nodiscard]] virtual std::string_view default_command() const = 0;
  [[nodiscard]] virtual std::span<const Placeholder> placeholders() const = 0;
  [[nodiscard]] virtual Resolved resolve(const BuildContext& context,
                                         std::string_view name) const = 0;
  [[nodiscard]] virtual std::vector<build::Diagnostic> check_sources(const BuildContext&) const {
    return {};
  }
  [[nodiscard]] virtual std::span<const SettingField> settings_fields() const = 0;
  [[nodiscard]] virtual std::vector<std::filesystem::path> include_dirs(const BuildContext&) const {
    return {};
  }

 protected:
  ToolchainAdapter() = default;
  ~ToolchainAdapter() = default;
};

// The shared adapter of a toolchain id, exact and case-sensitive; nothing for any other id.
[[nodiscard]] const ToolchainAdapter* builtin_toolchain(std::string_view id);
[[nodiscard]] inline const ToolchainAdapter* adapter_by_id(std::string_view id) {
  return builtin_toolchain(id);
}

// What stops a build with the adapter before its tool runs: the invocation's refusal, else the
// first problem its source check finds; nothing when neither finds one.
[[nodiscard]] std::optional<std::string> first_missing_piece(const ToolchainAdapter& adapter,
                                                             const BuildContext& context);

// The steps every assembler's invocation takes: the target's trimmed command line, or the
// factory one when it is blank, expanded; the project folder to run in; no environment.
[[nodiscard]] std::expected<build::Invocation, std::string> template_invocation(
    const ToolchainAdapter& adapter, const BuildContext& context);

// A path as text, with what text cannot hold replaced by U+FFFD.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);
// The target's entry joined to the project folder; an absolute entry stands for itself.
[[nodiscard]] std::filesystem::path entry_path(const BuildContext& context);
// <project>/build/<entry stem>.prg; the stem "out" for an entry without a file name.
[[nodiscard]] std::filesystem::path entry_output_path(const BuildContext& context);
// The include search paths, in order, as "-I" words joined to the project folder.
[[nodiscard]] std::vector<std::string> include_arguments(const BuildContext& context);
// The tool's `define` setting split at white space.
[[nodiscard]] std::vector<std::string> define_tokens(const BuildContext& context,
                                                     std::string_view tool);

enum class StoredValue : std::uint8_t { Trimmed, AsStored };
// A tool's program: the user's `program` value or the installed copy (trimmed, or as stored),
// else the environment variable when it is not empty, else the bare name for PATH to find.
[[nodiscard]] Resolved program_location(const BuildContext& context, std::string_view tool,
                                        const char* variable, std::string_view bare,
                                        StoredValue stored);

// The first of the names in the folder that is a regular file with an execute bit (a Java
// archive need only be a regular file), links followed. There are no ".exe" candidates here.
[[nodiscard]] std::optional<std::filesystem::path> first_existing_program(
    const std::filesystem::path& folder, std::span<const std::string_view> names);

// Before the first build of a session: the first expected artifact already on disk.
[[nodiscard]] std::optional<build::Artifact> existing_tool_candidates(
    const build::BuildState& state, const BuildContext& context);

}  // namespace toolchains

namespace build {
// <project>/build/<entry stem>, without an extension.
[[nodiscard]] std::filesystem::path output_path(const toolchains::BuildContext& context);
}  // namespace build

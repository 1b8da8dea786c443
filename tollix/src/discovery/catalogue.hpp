// The outside programs the workbench knows by name: under which tool setting each is stored,
// what the user calls it, which file names it goes by and how a found file is run to prove it
// is that program; beside them, the tools the setup wizard offers for each machine kind.
// Constant data compiled in, with small pure lookups over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace discovery {

// The version follows the first `prefix` in a probe's output and ends before the first of
// `ends` (or with the output), trimmed; an empty cut is no version.
struct VersionMarker {
  std::string_view prefix;
  std::string_view ends;
};

namespace tool_probe {
// The file is run with `args` and its output must contain `banner`. `via_java`: the file is a
// Java archive, started as java -jar file args.
struct Run {
  std::vector<std::string_view> args;
  std::string_view banner;
  std::optional<VersionMarker> version;
  bool via_java = false;
};
// Not run: the banner has not been captured yet.
struct Unverified {};
// Not run, because running it would open a window or never end; the text says so.
struct Note {
  std::string_view text;
};
}  // namespace tool_probe
using ToolProbe = std::variant<tool_probe::Run, tool_probe::Unverified, tool_probe::Note>;

struct KnownTool {
  std::string_view adapter_id;
  std::string_view field_key;
  std::string_view name;
  std::vector<std::string_view> file_names;  // in order of preference
  ToolProbe probe;
};

// Every known tool, in the order of discovery's findings and of the tool report.
[[nodiscard]] std::span<const KnownTool> known_tools();
// The entry of exactly that setting (byte for byte), or null.
[[nodiscard]] const KnownTool* known_tool(std::string_view adapter_id, std::string_view field_key);

// The version a probe's marker cuts from its output.
[[nodiscard]] std::optional<std::string> cut_version(std::string_view output,
                                                     const std::optional<VersionMarker>& marker);

// At most the first three lines that are not blank, untrimmed, without their line ends.
[[nodiscard]] std::vector<std::string> probe_output_lines(std::string_view output);

inline constexpr std::string_view kUnverifiedNote =
    "we have not captured this tool's banner yet — identity unverified";

// One configured tool setting as discovery takes it: a trimmed, not blank value of the shared
// setup taken as a path.
struct ToolLocation {
  std::string tool;
  std::string field;
  std::filesystem::path path;
  friend bool operator==(const ToolLocation&, const ToolLocation&) = default;
};

}  // namespace discovery

namespace setup_wizard {

// What a tool does for a machine kind; the numbers are stored.
enum class ToolRole : std::uint8_t {
  Language = 0,
  Emulator = 1,
  Hardware = 2,
  Runtime = 3,
  FrontEnd = 4,
};

// The role's "What it does" text.
[[nodiscard]] std::string_view role_text(ToolRole role);

}  // namespace setup_wizard

namespace setup {

struct SetupToolRow {
  std::string_view tool;
  std::string_view field;
  std::string_view title;
  std::string_view description;  // Markdown
  setup_wizard::ToolRole role = setup_wizard::ToolRole::Language;
};

// The five rows of `c64`, `mega65` or `amiga`; no rows for any other kind.
[[nodiscard]] std::span<const SetupToolRow> setup_tool_rows(std::string_view kind);
// The kinds that have rows, in order.
[[nodiscard]] std::span<const std::string_view> setup_kinds();
// The role a setting plays on the kinds' rows (the same on every kind that offers it).
[[nodiscard]] std::optional<setup_wizard::ToolRole> tool_role(std::string_view tool,
                                                              std::string_view field);

[[nodiscard]] std::optional<std::string_view> language_title(std::string_view kind,
                                                             std::string_view tool);
// The titles of the kind's language rows, in row order, each once.
[[nodiscard]] std::vector<std::string_view> kind_languages(std::string_view kind);
// The chooser's sentence: "Write Assembly and BASIC, and run it here in an emulator or on a
// C64 Ultimate."
[[nodiscard]] std::string language_summary(std::string_view kind);
// The label under which the wizard offers the tool as a language: the title, with the tool's
// name behind it when two of the kind's languages share the title.
[[nodiscard]] std::optional<std::string> language_tools_text(std::string_view kind,
                                                             std::string_view tool);
// "on a C64 Ultimate" and the others; empty for a kind without rows.
[[nodiscard]] std::string_view real_hardware_phrase(std::string_view kind);
// "Set Up Commodore 64…" and the others; "Set Up Machine…" for any other kind.
[[nodiscard]] std::string_view setup_menu_item(std::string_view kind);

}  // namespace setup

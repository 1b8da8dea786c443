// vasm for the 68000 with Motorola syntax: one AmigaOS hunk executable from the target's entry,
// with its include search paths and defines; its error and warning reports become diagnostics.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tollix/src/build/adapter.hpp"

namespace vasm {

[[nodiscard]] const toolchains::ToolchainAdapter& adapter();

// One line of vasm's output as at most one diagnostic:
// `[fatal ](error|warning) N[ in line L of "file"[ (line M of "macro")]]: text`.
[[nodiscard]] std::optional<build::Diagnostic> parse_line(std::string_view line);
[[nodiscard]] std::vector<build::Diagnostic> parse_diagnostics(std::string_view output);

}  // namespace vasm

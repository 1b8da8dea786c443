// The ACME cross assembler: one Commodore program file from the target's entry, with the
// target's include search paths and defines; its error and warning lines become diagnostics.
#pragma once

#include <optional>
#include <string_view>

#include "tollix/src/build/adapter.hpp"

namespace acme {

[[nodiscard]] const toolchains::ToolchainAdapter& adapter();

// One line of ACME's output as at most one diagnostic.
[[nodiscard]] std::optional<build::Diagnostic> parse_line(std::string_view line);
// Every line's diagnostic in output order: lines end at line feeds, a carriage return before
// one is dropped, and a last line without one counts.
[[nodiscard]] std::vector<build::Diagnostic> parse_output(std::string_view output);

}  // namespace acme

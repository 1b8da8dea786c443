// The ACME cross assembler: one Commodore program file from the target's entry, with the
// target's include search paths and defines; its error and warning lines become diagnostics.
#pragma once

#include <optional>
#include <string_view>

#include "tollix/src/adapter.hpp"

namespace acme {

[[nodiscard]] const toolchains::ToolchainAdapter& adapter();

// One line of ACME's output as at most one diagnostic.
[[nodiscard]] std::optional<build::Diagnostic> parse_line(std::string_view line);

}  // namespace acme

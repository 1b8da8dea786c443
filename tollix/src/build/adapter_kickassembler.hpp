// KickAssembler, a Java program: one C64 program from the target's entry, run as
// `java -jar KickAss.jar`, with the target's defines; its two-line error and warning reports
// become diagnostics.
#pragma once

#include <string_view>
#include <vector>

#include "tollix/src/build/adapter.hpp"

namespace kickassembler {

[[nodiscard]] const toolchains::ToolchainAdapter& adapter();

// Every report in the order it started: an "Error: " or "Warning: " line, and the first
// "at line N, column C in FILE" line after it for its position.
[[nodiscard]] std::vector<build::Diagnostic> parse_diagnostics(std::string_view output);

}  // namespace kickassembler

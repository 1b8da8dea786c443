// petcat, VICE's BASIC tokenizer: one program file from a BASIC V2 or BASIC 65 text. petcat
// stores a missing, wrapped or repeated line number without a word, so the source is checked
// here before it runs; its "Can't open file" lines become diagnostics.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "tollix/src/build/adapter.hpp"

namespace petcat {

inline constexpr std::uint64_t kHighestLine = 63999;

[[nodiscard]] const toolchains::ToolchainAdapter& adapter();

// The line-number check of a BASIC text already read, each diagnostic naming `entry` as its
// file; the text must be valid UTF-8.
[[nodiscard]] std::vector<build::Diagnostic> check_text(std::string_view text,
                                                        const std::filesystem::path& entry);
// Reads the target's entry and checks it; a read that fails is the one diagnostic.
[[nodiscard]] std::vector<build::Diagnostic> check_sources(const toolchains::BuildContext& context);
[[nodiscard]] std::vector<build::Diagnostic> parse_diagnostics(std::string_view output);

}  // namespace petcat

// Building a tool from its verified sources: one C program with the compiler, or a part of an
// assembled install with make. The texts carry one line of the tool's output, its last
// meaningful one, so a failure fits on one status line.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/environment.hpp"
#include "tollix/src/manifest/install.hpp"

namespace manifest {

// The compiler program, and the system SDK folder handed to it as "-isysroot" when one is
// known (never by this build's search).
struct CCompiler {
  std::filesystem::path path;
  std::optional<std::filesystem::path> sysroot;
  friend bool operator==(const CCompiler&, const CCompiler&) = default;
};

// The text without ASCII white space at either end.
[[nodiscard]] std::string_view trim_space(std::string_view text);

// "cc", then "gcc", then "clang" on the environment's PATH.
[[nodiscard]] std::expected<CCompiler, std::string> find_c_compiler(
    const platform::Environment& environment = platform::Environment::current());

// The template with "{cc}" the compiler's path and "{sysroot}" its SDK argument or nothing.
[[nodiscard]] std::string fill_make_variable(std::string_view text, const CCompiler& compiler);
// "-isysroot" and the SDK folder when there is one.
[[nodiscard]] std::vector<std::string> compiler_flags(const CCompiler& compiler);

// Compiles the plan's sources inside `assembly` into `member` there.
[[nodiscard]] InstallStep build_program(const install_plan::BuildProgram& plan,
                                        const std::filesystem::path& assembly,
                                        std::string_view member, std::uint64_t bytes,
                                        const ProgressReport& progress,
                                        const platform::Environment& environment);
// Runs make inside the unpacked part and checks that every output was made.
[[nodiscard]] InstallStep make_part(const MakeRecipe& recipe, const std::filesystem::path& part,
                                    std::string_view description, std::uint64_t bytes,
                                    const ProgressReport& progress,
                                    const platform::Environment& environment);

}  // namespace manifest

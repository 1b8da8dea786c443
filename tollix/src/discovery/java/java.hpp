// The Java rules of tool discovery: KickAssembler needs a runtime of major version 21 or newer.
// How a version text gives its major version, when a probed runtime is found or too old, and
// which of several candidate runtimes is chosen. Running a candidate is tool discovery's probe,
// handed in as a function.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tollix/src/discovery/probe_candidates.hpp"
#include "tollix/src/discovery/tested_versions.hpp"
#include "tollix/src/discovery/wizard_rows.hpp"

namespace java {

inline constexpr std::uint32_t kMinimumMajor = manifest::MIN_JAVA_MAJOR;

// "21.0.2" and "21-ea" give 21, the old numbering's "1.8.0_292" gives 8; nothing when the
// text has no readable major version.
[[nodiscard]] std::optional<std::uint32_t> parse_major_version(std::string_view version);

// Why a Java is too old, or cannot be told apart: its version text, or none when it printed none.
[[nodiscard]] std::string too_old_text(const std::optional<std::string>& version);

// OK stays OK only with a version text of major 21 or newer, otherwise it is TOO OLD
// with the same path and text; every other state is returned as it is.
[[nodiscard]] discovery::ToolState require_min_version(discovery::ToolState state);

using Probe = std::function<discovery::ToolState(const std::filesystem::path&)>;

// The first usable runtime: `first`, the tool search's own hit, then the rest of the same
// search, probed one after another and each path once; without one, the first candidate's own
// result (an OK made TOO OLD).
[[nodiscard]] discovery::ToolState find_runtime(const std::filesystem::path& first,
                                                discovery::ProbeCandidates& rest,
                                                const Probe& probe);

}  // namespace java

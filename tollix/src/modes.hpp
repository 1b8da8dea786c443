// Which of the program's four processes this one is, decided from the command line before
// anything else, and the two console reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/geometry.hpp"

namespace tollix_main {

enum class Mode : std::uint8_t { FsHelper, Discover, EmbeddedManifest, Windowed };

// "--zqm-fs-helper" counts only right after the program path and wins over everything;
// "--discover" and "--embedded-manifest" count anywhere, the program path included, the
// first before the second. Exact, case-sensitive texts.
[[nodiscard]] Mode choose_mode(std::span<const std::string> arguments);

// The console reports; each returns the process's exit status.
int discover_report();
int embedded_manifest_report();

inline constexpr toolkit::Size kDefaultWindow{1024, 768};

// The stored window size when both values are finite and at least 1, cut to the space the
// screen offers; else 1024 by 768.
[[nodiscard]] toolkit::Size window_size(std::optional<float> width, std::optional<float> height,
                                        toolkit::Size available);

}  // namespace tollix_main

// The tool report: where discovery looked and, for every known tool, what it found, in fixed
// line formats so that a report pasted into a mail reads the same everywhere. `--discover`
// prints it, and the problem report carries it.
#pragma once

#include <span>
#include <string>

#include "tollix/src/discovery/tools/discovery.hpp"

namespace discovery {

// Runs discovery on the caller's thread (minutes at worst) and writes its report.
[[nodiscard]] std::string report_text(const SearchLocations& locations,
                                      std::span<const ToolLocation> configured);
// The report of findings already made, in their order.
[[nodiscard]] std::string format_report(const SearchLocations& locations,
                                        std::span<const ToolFinding> findings);

inline constexpr std::string_view kTemurinSite = "https://adoptium.net";

}  // namespace discovery

// Small operations the central handler and the project session code call: the two callbacks
// handed to the editor when it restores a session and the diagnostics Next Diagnostic visits.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/build/build.hpp"
#include "tollix/src/docs/docs.hpp"

namespace editor_pages {

// The body of the first page whose title is exactly `title`.
[[nodiscard]] std::optional<std::string> page_body(std::span<const docs::DocEntry> pages,
                                                   std::string_view title);
// Whether a host tab key is the File Manager's tab in the editor's tab strip.
[[nodiscard]] bool is_host_tab_key(std::string_view key);

}  // namespace editor_pages

namespace diagnostics {

// The positions (`first` plus the index) of the diagnostics that name a file, in order.
[[nodiscard]] std::vector<std::size_t> visitable_positions(
    std::span<const build::Diagnostic> diagnostics, std::size_t first);

}  // namespace diagnostics

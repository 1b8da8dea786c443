// What the Docs tab adds to the sidebar above its tree: the search row.
#pragma once

#include <string>
#include <string_view>

#include "tollix/src/app/view.hpp"

namespace theme {
struct ResolvedTheme;
}  // namespace theme

namespace sidebar {

// The Docs search field's widget id.
inline constexpr std::string_view kDocsSearchId = "tollix-docs-search";
// Under the Docs search while the NDK autodocs are read.
inline constexpr std::string_view kNdkLoadingText =
    "Loading NDK autodocs\u2026 search covers the other documents until they are in.";

// The search field with its clear cross and the "Search" button; both, and every keystroke,
// send `DocsSearchEdited`.
[[nodiscard]] tollix_app::Element docs_search_row(const theme::ResolvedTheme& theme, float s,
                                                  const std::string& docs_query);

}  // namespace sidebar

// The Search tab's body: the query row (input with its clear cross, the Search button and the
// three option chips) above the scrolling list of the last finished run's hits. The tab's
// one-line summary is the bottom panel's bar (`search::panel_status_text`), not drawn here.
#pragma once

#include <filesystem>
#include <string>

#include "tollix/src/app/view.hpp"

namespace tollix_app {
struct Workbench;
}

namespace search {

struct SearchRoot;
struct SearchHit;

// Built from the state on every view pass; changes nothing.
[[nodiscard]] tollix_app::Element panel_view(const tollix_app::Workbench& wb);

// The last name of the root's folder, or the whole path when it has none.
[[nodiscard]] std::string root_display_name(const std::filesystem::path& root);

// The hit's path below the root (the whole path when it is not below it), with the
// platform's separators.
[[nodiscard]] std::string hit_relative_path(const std::filesystem::path& root,
                                            const std::filesystem::path& hit);

// "src/main.asm:5" below the project folder, "lib/main.asm:5" below another root.
[[nodiscard]] std::string hit_location(const SearchRoot& root, const SearchHit& hit);

}  // namespace search

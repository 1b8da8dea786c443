// The sidebar at the window's left: the Explorer, Docs and Outline tabs, the Explorer's action
// bar, PINNED files and name field, and the list of the shown tab's tree rows. Built from the
// workbench on every redraw; it reads the models only and touches no file.
#pragma once

#include "tollix/src/app/task.hpp"
#include "tollix/src/app/view.hpp"

namespace tollix_app {
struct NamePrompt;
}  // namespace tollix_app
namespace tree_list {
struct TreeList;
}  // namespace tree_list

namespace sidebar {

// The tab strip, which scrolls sideways, and the tab it shows.
inline constexpr const char* kTabStrip = "tollix-sidebar-tabs";
inline constexpr const char* kShownTab = "tollix-sidebar-tab-shown";

[[nodiscard]] tollix_app::Element sidebar_view(const tollix_app::Workbench& wb);

// Scrolls the tab strip just far enough for the shown tab to be whole: at the sidebar's
// default width the strip cannot hold all three.
[[nodiscard]] tollix_app::Task reveal_shown_tab();

// The name being typed for a new entry or a rename, `indent` in from the list's left edge,
// with the refusal under it while there is one.
[[nodiscard]] tollix_app::Element tree_name_editor(const tollix_app::Workbench& wb,
                                                   const tollix_app::NamePrompt& edit,
                                                   float indent);

// The width of the list's rows: wide enough for the deepest, longest label and the name being
// typed, and never narrower than the sidebar, so long names scroll sideways instead of being
// cut.
[[nodiscard]] float rows_width(const tollix_app::Workbench& wb, const tree_list::TreeList& tree);

}  // namespace sidebar

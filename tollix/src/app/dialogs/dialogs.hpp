// The pieces the workbench's dialogs share: the modal frame (a dimmed backdrop over the whole
// window that keeps every press from what lies beneath, with a centred card), the confirmation
// modal drawn in it, and the picker behind the Browse… buttons of the tool settings; and the
// dialogs drawn in the same frame: New Project, Open Recent Project and About.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/app/message.hpp"
#include "toolkit/src/element.hpp"
#include "toolkit/src/task.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace tollix_app {
struct Workbench;
}

namespace dialogs {

using Element = toolkit::Element<tollix_app::WorkbenchMessage>;

// The content on a card `width_factor` x s wide, or as wide as the window less 16 where that is
// narrower and still positive, bordered in `border`, centred on a backdrop that fills the
// window and takes every press.
[[nodiscard]] Element modal_frame(Element content, float width_factor, theme::Color border,
                                  const theme::ResolvedTheme& theme, float s, float window_width);

// The card centred on the modal frame's backdrop, which fills the window and takes every press.
[[nodiscard]] Element over_backdrop(Element card, const theme::ResolvedTheme& theme);
// A card's fixed width or height: `factor` × s, unless a window whose `extent` less 16 is
// still positive leaves less.
[[nodiscard]] float card_width(float factor, float s, float extent);

// The tallest a dialog's scrolling list gets: `units` × s, unless a window lower than that
// and 48 more leaves less; a window 48 high or lower keeps the list's own height.
[[nodiscard]] float list_height(float units, float s, float window_height);
// The content in a vertically scrolling area at most `max_height` high, filling the width, its
// scroll bar at the right.
[[nodiscard]] Element scroll_area(Element content, const theme::ResolvedTheme& theme,
                                  float max_height);

// The open confirmation: its title, its message and the confirm and cancel buttons. Only
// while one is open.
[[nodiscard]] Element confirm_view(const tollix_app::Workbench& wb);

// A line of the dialogs' texts: the default font at that size, line height 1.3, in the colour.
[[nodiscard]] Element dialog_text(std::string text, float size, theme::Color color);

// The New Project dialog: the name, where the project goes, the template and Create. Only
// while it is open.
[[nodiscard]] Element new_project_dialog_view(const tollix_app::Workbench& wb);

// The recent projects other than the open one, newest first, with the selected row marked;
// a row pressed opens its project. Only while the dialog is open.
[[nodiscard]] Element open_recent_dialog_view(const tollix_app::Workbench& wb);
// How a recent folder's row names it: its last component, and the folder holding it as the
// place; a folder with no last component (a root) is named by its whole path, with no place.
struct RecentRowTexts {
  std::string name;
  std::string place;
  friend bool operator==(const RecentRowTexts&, const RecentRowTexts&) = default;
};
[[nodiscard]] RecentRowTexts recent_row_texts(const std::filesystem::path& folder);

// The program's name and version, what the update check has found, the terms and the way to
// the licence notices.
[[nodiscard]] Element about_dialog_view(const tollix_app::Workbench& wb);

// Report a Problem: the gathered mail text to read first, its status and its three buttons;
// nothing while the dialog is closed.
[[nodiscard]] Element report_problem_view(const tollix_app::Workbench& wb);

// The picker that fits the setting field `key` of the toolchain or run target `id`, titled
// with the field's label: the path chosen, or none when the user cancelled, and none at once
// when no such field exists or it takes no path.
[[nodiscard]] toolkit::Task<std::optional<std::filesystem::path>> file_dialog_message(
    std::string id, std::string key);

}  // namespace dialogs

namespace settings {
struct CategoryEntry;
}

namespace shortcuts {

// One category entry per group, in group order; only the current group's is selected, and
// each selects its own group.
[[nodiscard]] std::vector<settings::CategoryEntry> category_entries(
    std::span<const std::string_view> groups, std::string_view current);
// The Keyboard Shortcuts dialog: the groups on the left, the current group's keys as this
// platform shows them on the right. Only while it is open.
[[nodiscard]] dialogs::Element keyboard_shortcuts_view(const tollix_app::Workbench& wb);

}  // namespace shortcuts

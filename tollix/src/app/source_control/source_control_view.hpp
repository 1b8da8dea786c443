// The Source Control tab of the bottom panel: its toolbar, the commit message, the editor's open
// comparison and the two lists of changed files, and the tab's one-line summary for the panel's
// bar. It only draws and sends messages; the update applies them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tollix/src/app/view.hpp"
#include "tollix/src/source_control/source_control.hpp"

namespace theme {
struct ResolvedTheme;
}

namespace bottom_panel {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;

// Shown under the toolbar while the status was read without the untrusted repository's own
// programs, and without looking inside its submodules, which would run theirs. Short enough for
// one line at the default window size.
inline constexpr std::string_view kUntrustedNote =
    "Not trusted: git reads this repository without its own programs, so a filtered file may "
    "show as changed; submodule changes are not read.";

// The tab's body: a padded column that the panel puts in the same vertical scrollable as the
// Build body. Without a repository only the editor's comparison and a note; with one the
// toolbar and commit row, the comparison, then the staged and the unstaged list.
[[nodiscard]] Element source_control_body(const tollix_app::Workbench& wb);

// One toolbar icon at the workbench text size, its tooltip below it. Disabled, it is drawn in
// `muted` and has no click area, so its message is never sent.
[[nodiscard]] Element toolbar_button(const theme::ResolvedTheme& theme, float text_size,
                                     std::string icon, std::string tooltip,
                                     WorkbenchMessage message, bool enabled);

// One always-active icon of the comparison block, its tooltip to its left.
[[nodiscard]] Element icon_action(const theme::ResolvedTheme& theme, float text_size,
                                  std::string icon, std::string tooltip, WorkbenchMessage message);

// "{title} ({rows})", with " · {marked} marked" while any file of the list is marked; a click
// marks or unmarks the whole list.
[[nodiscard]] Element list_header(const theme::ResolvedTheme& theme, std::string_view title,
                                  std::size_t rows, std::size_t marked,
                                  source_control::GitList list, float s);

// One changed file of a list: (in Changes) its discard control, its letter and its path. A
// press marks or unmarks it in that list, a double click opens it.
[[nodiscard]] Element status_entry_row(const tollix_app::Workbench& wb,
                                       const source_control::StatusEntry& entry,
                                       source_control::GitList list);

}  // namespace bottom_panel

namespace source_control {

// Whether the file is marked in that list; the same path can be marked in both.
[[nodiscard]] bool is_marked(const SourceControl& control, GitList list, const std::string& path);

// The tab's line in the panel's bar: the running job's word and "…", else the last job's
// failure, else "not a git repository", else the branch label with "— clean" or the counts.
[[nodiscard]] std::string summary_line(const SourceControl& control);

// The branch ("no branch" without one), " (no commits yet)" on an unborn branch, then " ↑N"
// and " ↓N" for counts that are not 0.
[[nodiscard]] std::string branch_label(const GitStatus& status);

}  // namespace source_control

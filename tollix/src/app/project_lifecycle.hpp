// Opening and closing the one open project: the guard that refuses while work is pending and
// the two sequences themselves, each saving the session of the project being left. Both wait
// for a busy File Manager pane as the workbench's pending transition.
#pragma once

#include <optional>
#include <string>

#include "tollix/src/app/task.hpp"
#include "tollix/src/project/project.hpp"

namespace tollix_app {
struct Workbench;
}  // namespace tollix_app

namespace project {

// "unsaved changes — save first (:w / Ctrl+S)".
[[nodiscard]] std::string unsaved_changes_refusal();
// Why leaving the open project is refused now: a save being written, unsaved changes, a build.
[[nodiscard]] std::optional<std::string> switch_guard(const tollix_app::Workbench& wb);
// Opens the project when the guard allows it (its refusal on the status line otherwise),
// through the pending transition that waits for a busy File Manager pane.
[[nodiscard]] tollix_app::Task guarded_switch(tollix_app::Workbench& wb, OpenRequest request);
// The project becomes the open one; the one left is saved first.
[[nodiscard]] tollix_app::Task open(tollix_app::Workbench& wb, OpenProject project);
// No project is open afterwards; the recent list and the layout stay.
[[nodiscard]] tollix_app::Task close(tollix_app::Workbench& wb);

}  // namespace project

// What the Explorer's rows open and the questions the key routing asks about its selection.
#pragma once

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"

namespace explorer_files {

// The Explorer's selected row is a file.
[[nodiscard]] bool has_selected_file(const tollix_app::Workbench& wb);
// A file inside the Explorer's roots opens as the intent says; a reference page in place or in
// its own tab; a line moves the focused pane's caret. The sidebar lets go of the keyboard.
[[nodiscard]] tollix_app::Task open_target(tollix_app::Workbench& wb, tollix_app::OpenTarget target,
                                           tollix_app::OpenIntent intent);

}  // namespace explorer_files

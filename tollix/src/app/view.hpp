// The whole window from the state: the menu bar row with the project label, the sidebar, the
// content (the start page, the editor, or the File Manager pane), the bottom panel, and the
// layers above them, frontmost last.
#pragma once

#include <string>

#include "tollix/src/app/message.hpp"
#include "toolkit/src/element.hpp"

namespace tollix_app {

struct Workbench;

using Element = toolkit::Element<WorkbenchMessage>;

[[nodiscard]] Element view(const Workbench& wb);
// Whether the start page stands where the editor would be: no project is open, or the editor
// holds only its blank buffer.
[[nodiscard]] bool start_page_shown(const Workbench& wb);
// "No project · {}" with the Open Project keys, or "{project} · {target} → {run target}".
[[nodiscard]] std::string project_label(const Workbench& wb);

}  // namespace tollix_app

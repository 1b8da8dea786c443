// The editor area while the File Manager's tab is the active one: the editor's tab strip on
// top, the pane below it, the ":" line being typed under the pane, and the editor's menu, drag
// label and colour picker above them; the editor's dialogs go over the whole window.
#pragma once

#include <optional>
#include <utility>

#include "toolkit/src/element.hpp"

namespace tollix_app {
struct Workbench;
class WorkbenchMessage;
}  // namespace tollix_app

namespace editor_area {

using Element = toolkit::Element<tollix_app::WorkbenchMessage>;

// The area, and the editor's modal layer when it has one open.
[[nodiscard]] std::pair<Element, std::optional<Element>> editor_area_view(
    const tollix_app::Workbench& wb, Element pane);

}  // namespace editor_area

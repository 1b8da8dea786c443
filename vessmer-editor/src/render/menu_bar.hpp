// The editor's own menu bar: the row of titles at the top of its window and, while a menu is
// open, the drop-down over everything else. Both are drawn from the editor's menus and its
// menu state on every frame by the shared menu bar view.
#pragma once

#include <optional>

#include "toolkit/src/element.hpp"

namespace editor_app {
struct EditorApp;
class EditorMessage;
}  // namespace editor_app

namespace editor_menu {

// The full-width bar of titles, 26 × scale high.
toolkit::Element<editor_app::EditorMessage> menu_row_view(const editor_app::EditorApp& app);

// Two layers over the whole window (a backdrop below the bar that closes the menu, and the
// panel under its title), for the window's topmost overlay; nothing while no menu is open.
std::optional<toolkit::Element<editor_app::EditorMessage>> dropdown_view(
    const editor_app::EditorApp& app);

}  // namespace editor_menu

// The workspace sidebar: the workspace chooser and its commands, the bound workspace's
// bookmarks, the changed files of an open comparison and the window of the Explorer's tree,
// built afresh from the editor's state on every frame. It only sends messages.
#pragma once

#include "toolkit/src/element.hpp"
#include "vessmer-editor/src/app/message.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// Only while a workspace is bound; without one the program stops.
toolkit::Element<editor_app::EditorMessage> workspace_sidebar(const editor_app::EditorApp& app);

}  // namespace editor_render

// The editor's settings page: "General" (the rows of the settings schema) and "Tab Groups"
// (each group's colour and collapse state, and a button that removes them all) on the shared
// page card. Every change previews at once; Save keeps it, Dismiss puts the snapshot back.
#pragma once

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

inline constexpr const char* kSettingsContentId = "editor-settings-content";

Element settings_page_view(const editor_app::EditorApp& app);

}  // namespace editor_render

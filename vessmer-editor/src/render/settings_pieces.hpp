// The pieces the settings rows and the keyboard help are made of: the "?" help tip of a
// settings row, one row of a help table (side by side or stacked by the window's width), and
// one row of the settings schema with the control it asks for. The chip button and the
// sidebar's tooltip are the sidebar's (`sidebar/pieces.hpp`).
#pragma once

#include <string>
#include <string_view>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
struct SettingsRow;
}  // namespace editor_app

namespace editor_render {

// A ring with "?" that shows the help, as Markdown, on a card while it is hovered.
Element setting_help_tip(std::string_view help, const theme::ResolvedTheme& theme, float scale);

// Stacked when the help page's text area is narrower than 520 × scale.
bool shortcut_rows_stacked(const editor_app::EditorApp& app);
Element shortcut_row(const editor_app::EditorApp& app, std::string key,
                     std::string_view description);

// Label (with its help tip) beside its control from 370 × scale on, above it below that.
Element settings_row(const editor_app::SettingsRow& row, const theme::ResolvedTheme& theme,
                     float scale, float width);

}  // namespace editor_render

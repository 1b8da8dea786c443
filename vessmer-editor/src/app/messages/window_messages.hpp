// The window's own messages: the settings page, keyboard help and the legal pages, zoom,
// theme and editing settings, and the in-window menu bar.
#pragma once

#include <cstdint>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The legal page shown, as `EditorApp::legal_dialog` holds it.
inline constexpr std::uint8_t kLegalAbout = 0;
inline constexpr std::uint8_t kLegalLicences = 1;
inline constexpr const char* kLegalAboutScrollable = "editor-legal-about";
inline constexpr const char* kLegalLicencesScrollable = "editor-legal-licences";

inline constexpr std::uint8_t kSettingsGeneral = 0;
inline constexpr std::uint8_t kSettingsTabGroups = 1;
inline constexpr std::uint8_t kLastHelpPage = 6;

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::ToggleSettings& x);
Task handle(EditorApp& app, message::SetSettingsSection& x);
Task handle(EditorApp& app, message::SaveSettings& x);
Task handle(EditorApp& app, message::DismissSettings& x);
Task handle(EditorApp& app, message::SetKeymapProfile& x);
Task handle(EditorApp& app, message::ToggleHelp& x);
Task handle(EditorApp& app, message::SetHelpPage& x);
Task handle(EditorApp& app, message::ShowAbout& x);
Task handle(EditorApp& app, message::ShowLicences& x);
Task handle(EditorApp& app, message::CloseLegal& x);
Task handle(EditorApp& app, message::ZoomBy& x);
Task handle(EditorApp& app, message::ResetZoom& x);
Task handle(EditorApp& app, message::CycleTheme& x);
Task handle(EditorApp& app, message::SetTheme& x);
Task handle(EditorApp& app, message::IndentWidthBy& x);
Task handle(EditorApp& app, message::SetWrap& x);
Task handle(EditorApp& app, message::SetBasicLineNumbers& x);
Task handle(EditorApp& app, message::MenuTitlePressed& x);
Task handle(EditorApp& app, message::MenuTitleHovered& x);
Task handle(EditorApp& app, message::MenuItemHovered& x);
Task handle(EditorApp& app, message::SetMenuBarShown& x);

}  // namespace editor_app::arms

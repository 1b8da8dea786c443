// The keys of a held target: a tab the host owns, or a document under a host file operation.
// Such a target gets the window's own keys only (menu bar, tab switching, File commands,
// zoom, settings, help) and, on a host tab in the Vim profile, a small ":" command line for
// closing and switching tabs; nothing here ever edits a document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

Task handle_held_tab_key(EditorApp& app, const toolkit::Key& key,
                         const std::optional<std::string>& text, toolkit::Modifiers modifiers);

// The command a host-tab command line runs for its trimmed text; nothing for any other text.
std::optional<std::uint8_t> host_line_command(std::string_view line);

}  // namespace editor_app

namespace app {

// The host closes its own tabs: a close of a host tab (given by its key) becomes the
// close-host-tab request and the tab stays until the host removes it. False, with nothing
// changed, for a pane or a tab the editor owns.
bool request_host_tab_close(editor_app::EditorApp& app, const editor_app::CloseTarget& target);

}  // namespace app

// The Vim key grammar of the focused text pane: modes, counts, pending operators and
// prefixes, the command line and search prompt, and the ex commands that are the editor's own.
#pragma once

#include <string>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The last step of the key routing in the Vim profile: applies the key according to the
// focused pane's Vim mode and returns the task of what it ran.
Task vim_pane_key(EditorApp& app, const toolkit::KeyPressed& key);

// Go to Definition of the identifier at (or just behind) the offset of the focused text
// document: handed to the host when it searches, else a note that a project is needed.
void go_to_definition(EditorApp& app, vessmer_text::CharOffset offset);
// ":w" followed by a path: saves the focused document there; a relative path is taken from
// the folder of the document's file.
Task write_to_path(EditorApp& app, std::string_view typed);

// Removes the last character (all its UTF-8 bytes) of a prompt's typed text.
void drop_last_char(std::string& text);

}  // namespace editor_app

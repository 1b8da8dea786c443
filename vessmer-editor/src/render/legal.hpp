// The editor's legal dialog: an About page (name, version, a licence summary, what it is built
// with) and the third-party licences, the whole generated document as one text, on the shared
// page card with the two pages as its category list.
#pragma once

#include <string_view>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// The licence notices of everything the program is built from, written by the build: Markdown
// with CRLF line ends.
std::string_view licence_document();

// `licences` selects the licences page, otherwise About.
Element legal_dialog_view(const editor_app::EditorApp& app, bool licences);

}  // namespace editor_render

// The Vim key grammar of the focused text pane: modes, counts, pending operators and prefixes.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The last step of the key routing in the Vim profile: applies the key according to the
// focused pane's Vim mode and returns the task of what it ran.
Task vim_pane_key(EditorApp& app, const toolkit::KeyPressed& key);

}  // namespace editor_app

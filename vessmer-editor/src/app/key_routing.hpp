// The order in which a key press is offered to the window's layers.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

Task route_key(EditorApp& app, const toolkit::KeyPressed& key);

}  // namespace editor_app

// Scrolling the focused pane by the pixel: a wheel notch adds to a glide that animation frames
// play out, a touch pad moves the view exactly as far as the gesture, and the view may rest
// between two rows. Both ends of a document land on a whole row.
#pragma once

#include "toolkit/src/event.hpp"
#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The scrollable of a rendered Markdown page shown in a pane.
std::string markdown_scroll_id(PaneId pane);

// Takes in a line or pixel wheel delta for the pane under the pointer; a delta for another
// pane than the gesture's discards what was left of the glide. Returns the distance still to
// glide, in pixels.
float wheel_scroll_input(EditorApp& app, PaneId pane, const toolkit::ScrollDelta& delta);

// Advances the glide to `now`. Returns the task that scrolls a rendered page; empty for text
// and byte panes, which move here.
Task wheel_scroll_frame(EditorApp& app, toolkit::Instant now);

// Drops what is left of the glide; the gesture keeps its pane.
void stop_wheel_glide(EditorApp& app);

// Moves the focused pane of the active tab by `distance` pixels, positive towards the start
// of the document. Nothing for a host tab, a distance that is not finite or while the line
// height is unknown.
void scroll_focused_by(EditorApp& app, float distance);

}  // namespace editor_app

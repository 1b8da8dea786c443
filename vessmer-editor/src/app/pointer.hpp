// The pointer over the editor window: what lies under a point of a text or byte pane, clicks
// that place the caret, drags that select (also past a pane's edge), the wheel, the sidebar's
// resize edge, and the window's own events (size, focus, close).
#pragma once

#include <cstddef>
#include <optional>

#include "toolkit/src/event.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-text/src/positions.hpp"

namespace render {

// The character position under a point in pane coordinates: with `nearest`, the character
// boundary nearest to the point, else the character whose cell holds it. Past the last row the
// last row counts; nothing above the text area. Text panes only.
std::optional<vessmer_text::CharOffset> text_position_at_point(const editor_app::EditorApp& app,
                                                               const editor_app::EditorPane& pane,
                                                               float x, float y, bool nearest);
// The character whose cell holds the point, only over text: nothing over the gutter, above
// the text area or below the last row.
std::optional<vessmer_text::CharOffset> text_cell_at_point(const editor_app::EditorApp& app,
                                                           const editor_app::EditorPane& pane,
                                                           float x, float y);

}  // namespace render

namespace editor_render {

// The byte under a point of a byte pane (pane coordinates): a hex or character cell of a
// shown row; nothing on the offset column, the gaps or past the end.
std::optional<std::size_t> byte_pane_hit(const editor_app::EditorApp& app,
                                         const editor_app::EditorPane& pane, float x, float y);

// Where a selection drag ends for the standard keymap: the character under the pointer, one
// further when it lies at or after the anchor, so a forward drag covers it.
std::optional<vessmer_text::CharOffset> selection_offset_at_point(
    const editor_app::EditorApp& app, const editor_app::EditorPane& pane, float x, float y);

}  // namespace editor_render

namespace editor_app {

inline constexpr float kSidebarMinWidth = 140;
inline constexpr float kSidebarMaxWidth = 720;
inline constexpr float kSidebarDefaultWidth = 260;

// In the Vim keymap, a drag that starts selecting turns the focused pane's mode into Visual.
void enter_visual_for_drag(EditorApp& app);

// One tick of a selection drag held past the focused pane's top or bottom edge: scrolls the
// pane by the drag scroll speed and extends the selection to the text under the pointer,
// held inside the text area. Nothing when the speed is zero or the press is not in the
// focused pane.
void drag_scroll_tick(EditorApp& app);

// The mouse and window events of the toolkit (keys go to the key routing).
Task pointer_window_event(EditorApp& app, const toolkit::Event& event);

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::PanePointerMoved& x);
Task handle(EditorApp& app, message::PointerMoved& x);
Task handle(EditorApp& app, message::PanePointerLeft& x);
Task handle(EditorApp& app, message::BeginSidebarResize& x);
Task handle(EditorApp& app, message::EndSidebarResize& x);
Task handle(EditorApp& app, message::DragScrollTick& x);
Task handle(EditorApp& app, message::PageScrolled& x);

}  // namespace editor_app::arms

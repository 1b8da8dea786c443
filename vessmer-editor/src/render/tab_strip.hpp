// The one-line tab strip above the panes: tabs in strip order, groups as tinted runs behind a
// header or folded into one chip, drop bars in the gaps while a drag is armed, the rename
// field, the edge zones that scroll the strip during a drag, and the "+", "‹" and "›"
// buttons; the ghost chip that follows a dragged tab or group; and when the host's
// edge-scroll timer runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// Where an item stands in its group's run.
inline constexpr std::uint8_t kRunSingle = 1;
inline constexpr std::uint8_t kRunFirst = 2;
inline constexpr std::uint8_t kRunMiddle = 3;
inline constexpr std::uint8_t kRunLast = 4;

inline constexpr const char* kActiveStripItem = "editor-tab-strip-active";

// The period of the host's edge-scroll timer and the step each of its ticks scrolls by.
inline constexpr std::chrono::milliseconds kStripEdgeScrollPeriod{60};
inline constexpr float kStripEdgeScrollStep = 32;

// The whole strip, filled with the theme's surface.
Element tab_strip_view(const editor_app::EditorApp& app);
// The chip that follows the pointer while a drag has moved past 5 pixels; nothing otherwise.
std::optional<Element> drag_ghost_view(const editor_app::EditorApp& app);

// Whether the host's edge-scroll timer runs, and the step of its ticks
// (`message::ScrollTabStrip`): only while a drag is armed past 5 pixels and an edge zone is
// entered.
std::optional<float> strip_edge_scroll_step(const editor_app::EditorApp& app);

// The custom title, else the focused document's title with "*" while it is unsaved; nothing
// for an index out of range or a tab whose focused pane has no document.
std::optional<std::string> strip_tab_title(const editor_app::EditorApp& app, std::size_t index);
// The live group's colour, else the tab's own slot, else its position, in the palettes.
theme::Color strip_item_colour(const editor_app::EditorApp& app, std::size_t index);

// The content in a chip 28.8 × scale high, tinted for its place in its run and underlined in
// `accent` when active.
Element strip_chip(Element content, theme::Color colour, std::uint8_t run_position, bool active,
                   theme::Color accent, float scale);
Element rename_input(const editor_app::EditorApp& app, std::string text);

// A 150 by 26 chip with a dot and the label, placed beside the pointer and kept inside the
// window (pass the largest finite float for a size not yet known).
Element drag_ghost_chip(std::string label, theme::Color item, theme::Color surface,
                        toolkit::Font font, float pointer_x, float pointer_y, float window_width,
                        float window_height);
// A borderless glyph; disabled without a message.
Element strip_glyph_button(std::string glyph, std::optional<editor_app::EditorMessage> message,
                           theme::Color colour, float scale);
// A 2-pixel bar along the bottom of what it is stacked over, transparent unless shown.
Element item_underline(bool shown, theme::Color colour);
// A 36-pixel zone at each end of a full-width row that reports the pointer entering and
// leaving with the step -32 (left) or +32 (right).
Element strip_edge_zones(float height);

}  // namespace editor_render

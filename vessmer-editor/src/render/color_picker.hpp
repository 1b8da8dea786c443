// The small popup that picks the colour of a tab or a tab group: its title, "Auto" and one
// swatch per palette colour, and a caption naming the keyboard's choice; the layer that
// anchors a popup at a point and closes it on a press outside; and the rows of swatches the
// popup and the settings page's group list share.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// Nothing while the picker is closed.
std::optional<Element> color_picker_view(const editor_app::EditorApp& app);

// A backdrop over everything that sends `dismiss` on a left press, with the content at (x, y)
// above it; presses on the content stay with the content.
Element anchored_popup(Element content, float x, float y,
                       std::optional<editor_app::EditorMessage> dismiss);

// "Auto" in `automatic` and one "●" per palette colour, the target's explicit slot (or Auto
// without one) marked "√"; each sends `message::SetColor` for the target.
Element colour_swatches(const std::vector<theme::Color>& palette, bool compact, float scale,
                        theme::Color automatic, bool has_slot, std::uint64_t current_slot,
                        std::uint64_t target_kind, std::uint64_t target_id);
// The same row for a group.
Element group_colour_swatches(const std::vector<theme::Color>& palette, bool compact, float scale,
                              theme::Color automatic, bool has_slot, std::uint64_t current_slot,
                              std::uint64_t group_id);

}  // namespace editor_render

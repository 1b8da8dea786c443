// Small widgets of the workspace sidebar: the outlined chip of a workspace, the hover tip of
// the sidebar's buttons and the borderless icon button the sidebar is made of. Each is a
// pure function of its arguments; the caller attaches the messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/src/button.hpp"
#include "toolkit/src/element.hpp"
#include "toolkit/src/tooltip.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/icons.hpp"

namespace editor_render {

// A tip shows after the pointer has rested this long on its button.
inline constexpr std::chrono::milliseconds kSidebarTipDelay{350};

// Outlined in the colour, lightly filled (stronger under the pointer); without a press
// message it is disabled and drawn faded, with no fill.
toolkit::Button<editor_app::EditorMessage> chip_button(std::string label, theme::Color color,
                                                       float scale);

// A tip's text on one line, or wrapped within the window (a long text read whole).
enum class TipLines : std::uint8_t { One, Wrapped };

// The content with a tip in the theme's colours, 4 pixels from it, kept inside the window.
toolkit::Element<editor_app::EditorMessage> sidebar_tooltip(
    toolkit::Element<editor_app::EditorMessage> content, std::string tip,
    toolkit::TooltipPosition position, const theme::ResolvedTheme& theme,
    TipLines lines = TipLines::One);

}  // namespace editor_render

namespace explorer {

// An icon 16 × scale in the colour; without a message the button does nothing and the icon
// is drawn faded. The two forms differ only in how the colour is given.
toolkit::Element<editor_app::EditorMessage> icon_button(
    icons::Icon icon, std::optional<editor_app::EditorMessage> message, theme::Color color,
    float scale);
toolkit::Element<editor_app::EditorMessage> icon_button(
    icons::Icon icon, std::optional<editor_app::EditorMessage> message, toolkit::Color color,
    float scale);

}  // namespace explorer

// The pieces every File Manager view is built from: the scale, the character budget that
// shortens texts before they are drawn, the tinted text button, the icon button, the tooltip,
// the choice list, the notices panel's tab and the keyboard help's key row. Pure builders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/element.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "vessmer-file-manager/src/app/message.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/icons.hpp"

namespace app {
struct FileManager;
}

namespace view {

using Message = app::FileManagerMessage;
using Element = toolkit::Element<Message>;
using theme::Color;
using theme::ResolvedTheme;

inline constexpr float kLineHeight = 1.3f;

// Icons by their picture.
namespace icon {
inline constexpr icons::Icon kBack = 0, kForward = 1, kParent = 2, kEye = 3, kEyeOff = 4, kList = 5,
                             kBookmark = 6, kBookmarked = 7, kConnections = 8, kSwap = 9,
                             kNewFile = 10, kNewFolder = 11, kCopyIn = 12, kCopyOut = 13,
                             kMoveRight = 14, kMoveLeft = 15, kRename = 16, kTrash = 17,
                             kCollapsed = 22, kExpanded = 23;
}

// t / 15, growing at half the rate above the default size.
[[nodiscard]] float ui_scale(float text_size);
[[nodiscard]] float ui_scale(const app::FileManager& fm);
// Rounds to the nearest whole number, halves away from zero.
[[nodiscard]] float round_half_away(float v);

// The advance of "M" of the embedded UI font at size 1 and at size 15, measured once.
[[nodiscard]] float unit_advance();
[[nodiscard]] float menu_advance();
// How many characters of size `size` fit into `width` less `inset`: 0 when nothing does.
[[nodiscard]] std::uint64_t char_budget(float width, float inset, float size);

// A text at `size` with the line height every view uses.
// A list row's fill: the accent at 22 % for the row the selection or the cursor marks, at 8 %
// for one under the pointer, none otherwise.
[[nodiscard]] std::optional<toolkit::Color> row_background(const ResolvedTheme& theme, bool strong,
                                                           bool light);

toolkit::Text label(std::string text, float size, Color color);

// Outlined and tinted in `color`; without a message (on_press left out) it is drawn faded.
toolkit::Button<Message> text_button(std::string label, Color color, float scale);
// 16 × factor; faded without a message, lit under the pointer with one.
Element icon_button(icons::Icon number, std::optional<Message> message, Color color, float factor);

enum class TipAt : std::uint8_t { Below, Pointer };
Element with_tooltip(Element element, std::string tip, const ResolvedTheme& theme, TipAt at);

struct ChoiceItem {
  std::string label;
  bool selected = false;
  Message message;
};
Element choice_list(std::vector<ChoiceItem> items, Color unselected, Color selected, float width,
                    float scale);
Element panel_tab(const app::FileManager& fm, std::string label, std::uint8_t tab);
// `muted`: the key does not reach the File Manager here, so it is not drawn as one to press.
Element key_row(float size, const ResolvedTheme& theme, std::string key, std::string description,
                bool muted = false);

}  // namespace view

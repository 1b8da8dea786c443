// Theme colours turned into the GUI layer's style records for recurring chrome: segmented
// strips, list-row buttons, the scroll bars of scrollable panes and the drop-down lists of
// form rows. Pure functions; none keeps state.
#pragma once

#include <cstdint>

#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/style.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace theme {

inline toolkit::Color to_toolkit(Color c) {
  return {c.r, c.g, c.b, c.a};
}
inline Color from_toolkit(toolkit::Color c) {
  return {c.r, c.g, c.b, c.a};
}

// Where a segment sits in its strip; None is a segment that is not filled.
enum class SegmentPosition : std::uint8_t { None = 0, Single = 1, First = 2, Middle = 3, Last = 4 };

// Bit 0 strong, bit 8 tinted, bit 16 outlined; other bits are ignored.
using RowFlags = std::uint32_t;
constexpr RowFlags kRowStrong = 1u << 0;
constexpr RowFlags kRowTinted = 1u << 8;
constexpr RowFlags kRowOutlined = 1u << 16;

// The captured setting of a scrollable pane's scroll bar style.
struct ScrollbarColors {
  Color scroller;
  Color dragged_scroller;
  float idle_strength = 1;
  friend bool operator==(const ScrollbarColors&, const ScrollbarColors&) = default;
};

enum class BaseTheme : std::uint8_t { Light, Dark };

// The theme of the drop-down lists of settings form rows.
struct WidgetPalette {
  BaseTheme base = BaseTheme::Dark;
  Color text;
  Color weak_text;
  Color accent;
  Color background;
  Color weak_background;
  friend bool operator==(const WidgetPalette&, const WidgetPalette&) = default;
};

// The open list of a drop-down.
struct MenuListStyle {
  toolkit::Color background;
  toolkit::Border border;
  toolkit::Color text;
  toolkit::Color selected_text;
  toolkit::Color selected_background;
  toolkit::Shadow shadow;
};

// A box that has not yet received a status is drawn as Idle.
enum class PickListStatus : std::uint8_t { Idle, Hovered, Opened };

// The closed box of a drop-down.
struct PickListStyle {
  toolkit::Color background;
  toolkit::Border border;
  toolkit::Color text;
  toolkit::Color placeholder;
  toolkit::Color handle;
};

toolkit::ContainerStyle segment_style(Color color, SegmentPosition position);
toolkit::ContainerStyle row_button_style(Color accent, Color text, RowFlags flags);

ScrollbarColors scrollbar_colors(Color scroller, Color dragged_scroller);
// The strength is clamped to 0..1.
ScrollbarColors fading_scrollbar_colors(Color scroller, Color dragged_scroller, float strength);
// The scroll bars of the applications' scrollable panes, drawn from the captured colours.
toolkit::ScrollableStyle pane_scrollbar_style(const ScrollbarColors& colors,
                                              toolkit::ScrollableStatus status);

// The default palette for a themed subtree drawn without one.
WidgetPalette palette_colors(BaseTheme base);
// The palette form rows build from the application's theme: dark when `surface` is dark.
WidgetPalette widget_palette(const ResolvedTheme& theme);

MenuListStyle menu_list_style(const WidgetPalette& palette);
PickListStyle pick_list_style(const WidgetPalette& palette, PickListStatus status);
toolkit::ScrollableStyle scrollbar_style(const WidgetPalette& palette,
                                         toolkit::ScrollableStatus status);

}  // namespace theme

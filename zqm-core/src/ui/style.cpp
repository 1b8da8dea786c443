#include "zqm-core/src/ui/style.hpp"

#include <algorithm>

#include "zqm-core/src/ui/view_styles.hpp"

namespace theme {

namespace {

using toolkit::Radius;

toolkit::Color scaled_alpha(Color c, float factor) {
  return {c.r, c.g, c.b, c.a * factor};
}

// Rails and scrollers without backgrounds or borders, rounded by 2.
toolkit::RailStyle bare_rail(toolkit::Color scroller) {
  return {.background = std::nullopt,
          .border = {toolkit::Color::transparent(), 0, Radius::all(2)},
          .scroller_color = scroller,
          .scroller_border = {toolkit::Color::transparent(), 0, Radius::all(2)}};
}

enum class AxisState : std::uint8_t { Idle, Hovered, Dragged };

// A status names one state for both bars; only the bars whose flag is set take it.
AxisState axis_state(toolkit::ScrollableStatus status, bool flag) {
  using Kind = toolkit::ScrollableStatus::Kind;
  if (!flag || status.kind == Kind::Active) return AxisState::Idle;
  return status.kind == Kind::Dragged ? AxisState::Dragged : AxisState::Hovered;
}

}  // namespace

toolkit::ContainerStyle segment_style(Color color, SegmentPosition position) {
  toolkit::ContainerStyle style;
  if (position != SegmentPosition::None) style.background = view_styles::at_alpha(color, 0.1f);
  switch (position) {
    case SegmentPosition::First:
      style.border.radius = {4, 0, 0, 4};
      break;
    case SegmentPosition::Middle:
      style.border.radius = Radius::all(0);
      break;
    case SegmentPosition::Last:
      style.border.radius = {0, 4, 4, 0};
      break;
    case SegmentPosition::None:
    case SegmentPosition::Single:
    default:
      style.border.radius = Radius::all(4);
      break;
  }
  return style;
}

toolkit::ContainerStyle row_button_style(Color accent, Color text, RowFlags flags) {
  const bool strong = (flags & kRowStrong) != 0;
  const bool tinted = (flags & kRowTinted) != 0;
  const bool outlined = (flags & kRowOutlined) != 0;
  toolkit::ContainerStyle style;
  if (strong)
    style.background = view_styles::at_alpha(accent, 0.18f);
  else if (tinted || outlined)
    style.background = view_styles::at_alpha(accent, 0.08f);
  else
    style.background = toolkit::Color::transparent();
  style.border = outlined ? toolkit::Border{to_toolkit(accent), 1, Radius::all(4)}
                          : toolkit::Border{toolkit::Color::transparent(), 0, Radius::all(4)};
  style.text_color = to_toolkit(strong ? accent : text);
  return style;
}

ScrollbarColors scrollbar_colors(Color scroller, Color dragged_scroller) {
  return {scroller, dragged_scroller, 1.0f};
}

ScrollbarColors fading_scrollbar_colors(Color scroller, Color dragged_scroller, float strength) {
  // NaN counts as faded out: the comparison form keeps it out of the clamp's range check.
  const float clamped = strength > 0 ? std::min(strength, 1.0f) : 0.0f;
  return {scroller, dragged_scroller, clamped};
}

toolkit::ScrollableStyle pane_scrollbar_style(const ScrollbarColors& colors,
                                              toolkit::ScrollableStatus status) {
  auto scroller = [&](bool flag) {
    switch (axis_state(status, flag)) {
      case AxisState::Hovered:
        return scaled_alpha(colors.scroller, 0.32f);
      case AxisState::Dragged:
        return scaled_alpha(colors.dragged_scroller, 0.55f);
      case AxisState::Idle:
      default:
        return scaled_alpha(colors.scroller, 0.10f * colors.idle_strength);
    }
  };
  return {.container = {},
          .vertical_rail = bare_rail(scroller(status.vertical)),
          .horizontal_rail = bare_rail(scroller(status.horizontal))};
}

WidgetPalette palette_colors(BaseTheme base) {
  // The GUI layer's own light and dark palettes: text on the base background, text on the
  // weak background, the primary colour, and the two backgrounds.
  if (base == BaseTheme::Light) {
    return {.base = BaseTheme::Light,
            .text = rgb(0x000000),
            .weak_text = rgb(0x2e3033),
            .accent = rgb(0x5e7ce2),
            .background = rgb(0xffffff),
            .weak_background = rgb(0xd9d9d9)};
  }
  return {.base = BaseTheme::Dark,
          .text = {0.9f, 0.9f, 0.9f, 1},
          .weak_text = rgb(0xe6e6e6),
          .accent = rgb(0x5e7ce2),
          .background = rgb(0x202225),
          .weak_background = rgb(0x3b3e43)};
}

WidgetPalette widget_palette(const ResolvedTheme& theme) {
  const Color s = theme.surface;
  const float luminance = 0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b;
  return {.base = luminance < 0.5f ? BaseTheme::Dark : BaseTheme::Light,
          .text = theme.fg,
          .weak_text = theme.muted,
          .accent = theme.accent,
          .background = theme.surface,
          .weak_background = theme.surface_2};
}

MenuListStyle menu_list_style(const WidgetPalette& palette) {
  return {.background = to_toolkit(palette.background),
          .border = {to_toolkit(palette.accent), 1, Radius::all(4)},
          .text = to_toolkit(palette.text),
          .selected_text = to_toolkit(palette.accent),
          .selected_background = scaled_alpha(palette.accent, 0.18f),
          .shadow = {}};
}

PickListStyle pick_list_style(const WidgetPalette& palette, PickListStatus status) {
  const Color weak = palette.weak_background;
  const Color accent = palette.accent;
  auto towards_accent = [&](float t) {
    return toolkit::Color{weak.r + (accent.r - weak.r) * t, weak.g + (accent.g - weak.g) * t,
                          weak.b + (accent.b - weak.b) * t, weak.a};
  };
  const bool idle = status == PickListStatus::Idle;
  toolkit::Color background = to_toolkit(weak);
  if (status == PickListStatus::Hovered) background = towards_accent(0.12f);
  if (status == PickListStatus::Opened) background = towards_accent(0.18f);
  return {.background = background,
          .border = {idle ? scaled_alpha(accent, 0.35f) : to_toolkit(accent), 1, Radius::all(4)},
          .text = to_toolkit(palette.text),
          .placeholder = scaled_alpha(palette.text, 0.45f),
          .handle = to_toolkit(idle ? palette.weak_text : accent)};
}

toolkit::ScrollableStyle scrollbar_style(const WidgetPalette& palette,
                                         toolkit::ScrollableStatus status) {
  auto scroller = [&](bool flag) {
    switch (axis_state(status, flag)) {
      case AxisState::Hovered:
        return scaled_alpha(palette.text, 0.32f);
      case AxisState::Dragged:
        return scaled_alpha(palette.accent, 0.55f);
      case AxisState::Idle:
      default:
        return scaled_alpha(palette.text, 0.10f);
    }
  };
  return {.container = {},
          .vertical_rail = bare_rail(scroller(status.vertical)),
          .horizontal_rail = bare_rail(scroller(status.horizontal))};
}

}  // namespace theme

/*
 * Sizes and layers the parts that dialogs are built from. modal_frame gets its width from
 * card_width, wraps the content in a bordered card and passes that to over_backdrop, which a
 * caller with a card of its own can use directly. list_height and scroll_area serve long lists:
 * the first gives a height limit that the second can apply.
 */
#include <algorithm>
#include <cmath>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace dialogs {
namespace {

using tollix_app::WorkbenchMessage;

constexpr toolkit::Scrollbar kBar{.width = 6, .margin = 1, .scroller_width = 6};

}  // namespace

// With a factor of 460 and s = 1, a window 400 wide gives 384 and one 1000 wide gives 460. At 16
// or less the room is not positive, so the card keeps its own width rather than a zero or negative
// one.
float card_width(float width_factor, float s, float window_width) {
  const float own = width_factor * s;
  const float room = window_width - 16;
  return room > 0 && room < own ? room : own;
}

float list_height(float units, float s, float window_height) {
  const float own = units * s;
  // For 300 units at s = 1, a window 320 high gives 272; the test keeps the limit from reaching
  // zero or below.
  return window_height > 48 ? std::min(own, window_height - 48) : own;
}

// The right padding is 6 + 2 × 1 = 8, taken from kBar so that it follows any change to the bar.
Element scroll_area(Element content, const theme::ResolvedTheme& theme, float max_height) {
  // The content keeps clear of the bar on its right.
  auto padded = toolkit::container(std::move(content))
                    .width(toolkit::Length::fill())
                    .padding(toolkit::Padding{0, kBar.width + 2 * kBar.margin, 0, 0});
  const theme::ScrollbarColors bar = theme::scrollbar_colors(theme.fg, theme.accent);
  auto scroll = toolkit::scrollable(Element(std::move(padded)))
                    .scrollbar(kBar)
                    .width(toolkit::Length::fill())
                    .style([bar](toolkit::ScrollableStatus status) {
                      // The colours are captured by value because the style is called after this
                      // function has returned.
                      return theme::pane_scrollbar_style(bar, status);
                    });
  // The limit is a maximum on the outer container, not a fixed height, so a short list need not
  // fill it.
  return Element(
      toolkit::container(std::move(scroll)).width(toolkit::Length::fill()).max_height(max_height));
}

Element modal_frame(Element content, float width_factor, theme::Color border,
                    const theme::ResolvedTheme& theme, float s, float window_width) {
  return over_backdrop(
      Element(toolkit::container(std::move(content))
                  .padding(20)
                  .width(toolkit::Length::fixed(card_width(width_factor, s, window_width)))
                  .style(view_styles::dialog(theme.surface, border))),
      theme);
}

Element over_backdrop(Element card, const theme::ResolvedTheme& theme) {
  auto backdrop = toolkit::container(std::move(card))
                      .width(toolkit::Length::fill())
                      .height(toolkit::Length::fill())
                      .center()
                      .style(view_styles::backdrop(theme.scrim));
  // The area claims the pointer, so nothing beneath sees it, and takes every press that the
  // card's own controls leave.
  return Element(toolkit::mouse_area<WorkbenchMessage>(std::move(backdrop))
                     .on_press(tollix_app::message::Noop{})
                     .on_right_press(tollix_app::message::Noop{})
                     .on_middle_press(tollix_app::message::Noop{})
                     .interaction(toolkit::Interaction::Idle));
}

}  // namespace dialogs

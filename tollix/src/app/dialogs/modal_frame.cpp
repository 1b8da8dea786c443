#include <cmath>

#include "tollix/src/app/dialogs.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace dialogs {
namespace {

using tollix_app::WorkbenchMessage;

// The card's fixed width: its own, unless a narrower window leaves less; a window too narrow
// to leave any room (or of no known width) keeps the card's own width.
float card_width(float width_factor, float s, float window_width) {
  const float own = width_factor * s;
  const float room = window_width - 16;
  return room > 0 && room < own ? room : own;
}

}  // namespace

Element modal_frame(Element content, float width_factor, theme::Color border,
                    const theme::ResolvedTheme& theme, float s, float window_width) {
  auto card = toolkit::container(std::move(content))
                  .padding(20)
                  .width(toolkit::Length::fixed(card_width(width_factor, s, window_width)))
                  .style(view_styles::dialog(theme.surface, border));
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

/*
 * Nests a painted bar in a wider band and wraps the band in a mouse area that sends `axis` back
 * with both messages.
 */
#include "tollix/src/app/split_handle.hpp"

#include "toolkit/src/container.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"

namespace ui {

tollix_app::Element split_handle(std::uint8_t axis, toolkit::ContainerStyle bar) {
  using toolkit::Length;
  namespace message = tollix_app::message;
  const bool across = axis != 0;
  auto painted = toolkit::container(toolkit::space(Length::fill(), Length::fill()))
                     .width(across ? Length::fill() : Length::fixed(2))
                     .height(across ? Length::fixed(2) : Length::fill())
                     .style(bar);
  // The padding takes 2 from each side of the 6, leaving exactly the bar's own 2 (6 − 2 − 2);
  // change the three numbers together.
  auto band =
      toolkit::container(std::move(painted))
          .width(across ? Length::fill() : Length::fixed(6))
          .height(across ? Length::fixed(6) : Length::fill())
          .padding(across ? toolkit::Padding::symmetric(2, 0) : toolkit::Padding::symmetric(0, 2));
  // The mouse area holds the band, not the bar, so the unpainted 2 on either side can be grabbed
  // too.
  return tollix_app::Element(toolkit::mouse_area<tollix_app::WorkbenchMessage>(std::move(band))
                                 .on_press(message::SplitPressed{axis})
                                 .on_double_click(message::SplitDoubleClicked{axis})
                                 .interaction(across ? toolkit::Interaction::ResizingVertically
                                                     : toolkit::Interaction::ResizingHorizontally));
}

}  // namespace ui

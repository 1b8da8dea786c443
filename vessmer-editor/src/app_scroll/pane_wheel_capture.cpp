/*
 * Takes vertical wheel movement in lines away from a pane's content and publishes it as
 * PaneScrolled with the pane's id. An event that fails one of the tests goes on to the wrapped
 * widget.
 */
#include "vessmer-editor/src/app_scroll/pane_wheel_capture.hpp"

namespace editor_app {

toolkit::EventStatus PaneWheelCapture::on_event(toolkit::Tree& tree, toolkit::EventContext& ctx,
                                                toolkit::Layout layout,
                                                const toolkit::Event& event) {
  const auto* wheel = toolkit::event_as<toolkit::mouse::WheelScrolled>(event);
  // The null test comes first because the others read through the pointer. A sideways part, as in
  // x 1 and y 3, leaves the event to the content.
  const bool vertical_lines = wheel != nullptr &&
                              wheel->delta.unit == toolkit::ScrollDelta::Unit::Lines &&
                              wheel->delta.x == 0 && wheel->delta.y != 0;
  if (vertical_lines && !pass_through && ctx.cursor.is_over(layout.bounds())) {
    ctx.shell.publish(
        toolkit::AnyMessage(EditorMessage{message::PaneScrolled{wheel->delta, pane_id}}));
    ctx.shell.capture_event();
    // Returning here keeps the wrapped widget from handling the same notch too.
    return toolkit::EventStatus::Captured;
  }
  return Wrapper::on_event(tree, ctx, layout, event);
}

toolkit::Element<EditorMessage> pane_wheel_capture(toolkit::Element<EditorMessage> pane,
                                                   PaneId pane_id, bool pass_through) {
  return toolkit::Element<EditorMessage>(
      std::make_unique<PaneWheelCapture>(std::move(pane).into_widget(), pane_id, pass_through));
}

}  // namespace editor_app

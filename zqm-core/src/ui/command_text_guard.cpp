/*
 * Keeps command chords from typing by editing the event on its way in: on_event asks suppresses
 * about every event, hands it to the wrapped widget untouched when the answer is no, and otherwise
 * hands on a textless copy.
 */
#include "zqm-core/src/ui/command_text_guard.hpp"

#include "platform/src/invariant.hpp"

namespace command_text_guard {

bool suppresses(const toolkit::Event& event, bool ctrl_is_command) {
  const auto* press = toolkit::event_as<toolkit::KeyPressed>(event);
  if (press == nullptr || !press->text || press->text->empty()) return false;
  const toolkit::Modifiers& m = press->modifiers;
  return ctrl_is_command ? m.control && !m.alt : m.logo;
}

toolkit::EventStatus CommandTextGuardWidget::on_event(toolkit::Tree& tree,
                                                      toolkit::EventContext& ctx,
                                                      toolkit::Layout layout,
                                                      const toolkit::Event& event) {
  if (!suppresses(event, ctrl_is_command_)) return inner_->on_event(tree, ctx, layout, event);
  const auto* press = toolkit::event_as<toolkit::KeyPressed>(event);
  ZQM_INVARIANT(press != nullptr, "the suppression predicate only accepts key presses");
  toolkit::KeyPressed silent = *press;
  // Only the text goes; key and modifiers stay in the copy, so the wrapped widget can still
  // recognise the chord.
  silent.text.reset();
  return inner_->on_event(tree, ctx, layout, toolkit::Event{toolkit::KeyboardEvent{silent}});
}

}  // namespace command_text_guard

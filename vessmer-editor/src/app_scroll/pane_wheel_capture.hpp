// The wrapper around each text pane that turns a vertical wheel movement in lines over the
// pane into the editor's own scroll message, so that the pane's content never sees it. Touch
// pad movement (in pixels) and horizontal movement go to the content unchanged.
#pragma once

#include <memory>

#include "toolkit/src/element.hpp"
#include "toolkit/src/map.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

class PaneWheelCapture final : public toolkit::Wrapper {
 public:
  PaneWheelCapture(std::unique_ptr<toolkit::Widget> pane, PaneId pane_id, bool pass_through)
      : Wrapper(std::move(pane)), pane_id(pane_id), pass_through(pass_through) {}

  PaneId pane_id = 0;
  // When set, wheel events are never captured.
  bool pass_through = false;

  const char* name() const override { return "pane-wheel-capture"; }
  toolkit::EventStatus on_event(toolkit::Tree& tree, toolkit::EventContext& ctx,
                                toolkit::Layout layout, const toolkit::Event& event) override;
};

toolkit::Element<EditorMessage> pane_wheel_capture(toolkit::Element<EditorMessage> pane,
                                                   PaneId pane_id, bool pass_through = false);

}  // namespace editor_app

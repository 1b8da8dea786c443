/*
 * Turns the workbench's current state into one batch of event listeners and timers, and tells
 * whether that state has changed since it was last asked. `subscription` only reads the workbench
 * and builds its list from scratch on each call, adding the editor's scroll timers only while
 * their conditions hold. `subscriptions_kept` packs the same conditions into one number and
 * compares it with the number stored in the workbench. The two must stay in step: a new condition
 * in `subscription` needs its own bits in that number, or a change to it would pass as kept.
 */
#include "tollix/src/app/dispatch/subscription.hpp"

#include <cmath>
#include <vector>

#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/workbench.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"

namespace tollix_app {
namespace {

using toolkit::Event;
using toolkit::EventStatus;
using toolkit::Subscription;

bool is_mouse(const Event& event) {
  return std::holds_alternative<toolkit::MouseEvent>(event);
}

bool is_escape_press(const Event& event) {
  const auto* keyboard = std::get_if<toolkit::KeyboardEvent>(&event);
  const auto* key = keyboard ? std::get_if<toolkit::KeyPressed>(keyboard) : nullptr;
  return key != nullptr && key->key.is_named(toolkit::NamedKey::Escape);
}

// A selection drag held past the text's edge, far enough from where it was pressed.
bool edge_scrolling(const editor_app::EditorApp& editor) {
  // Without a recorded press, or with a scroll speed of 0, the distance no longer matters.
  if (!editor.pointer_press || editor_app::drag_scroll_speed(editor) == 0) return false;
  const editor_app::PointerPress& press = *editor.pointer_press;
  // NAN marks a distance that can't be measured. With the pointer over another pane than the
  // pressed one, dx stays NAN and the vertical distance alone decides.
  float dx = NAN;
  if (editor.pane_under_pointer && editor.pane_under_pointer->pane == press.pane)
    dx = editor.pane_under_pointer->x - press.x;
  const float dy = editor.drag_pointer_y ? *editor.drag_pointer_y - press.y : NAN;
  return moved_beyond_press(dx, dy);
}

bool wheel_gliding(const editor_app::EditorApp& editor) {
  const float wheel = editor.wheel.glide.pending;
  return wheel != 0 || std::isnan(wheel);
}

}  // namespace

// The distances are compared singly, not combined: (3, 4) gives 4 and is false, (-6, 2) gives 6
// and is true. Exactly 5 is not enough, and two NAN distances leave 0, so false.
bool moved_beyond_press(float dx, float dy) {
  const float ax = std::abs(dx);
  const float ay = std::abs(dy);
  float far = 0;
  if (!std::isnan(ax)) far = ax;
  if (!std::isnan(ay) && ay > far) far = ay;
  return far > 5.0f;
}

bool subscriptions_kept(Workbench& wb) {
  // Everything `subscription` reads, the File Manager pane's own timers with the pane's
  // instance, which keys them.
  const bool pane = wb.file_manager_pane != nullptr;
  // One bit per condition: a busy tick with an edge scroll and no pane gives 1 | 2 = 3, and when
  // the drag ends it becomes 1, which no longer matches.
  std::uint64_t read = (wb.idle_ticks < kIdleAfterTicks ? 1 : 0) |
                       (edge_scrolling(*wb.editor) ? 2 : 0) | (wheel_gliding(*wb.editor) ? 4 : 0) |
                       (pane ? 8 : 0);
  // The pane's own reads start at bit 8 and its id at bit 16, so a replaced pane with a new id
  // differs even when its reads are equal.
  if (const app::FileManager* fm = pane ? wb.file_manager_pane->embedded() : nullptr)
    read |= std::uint64_t{app::subscription_reads(*fm)} << 8 | wb.file_manager_pane_id << 16;
  const bool kept = wb.subscriptions_read == read;
  // Stored on each call, so a second call with nothing changed returns true.
  wb.subscriptions_read = read;
  return kept;
}

Subscription<WorkbenchMessage> subscription(const Workbench& wb) {
  std::vector<Subscription<WorkbenchMessage>> wanted;
  wanted.push_back(toolkit::subscription::listen_with(
      "workbench-input",
      [](const Event& event, EventStatus status) -> std::optional<WorkbenchMessage> {
        // Captured events are left to the next two listeners, which take mouse events and Escape
        // presses; other captured events send no message from these three.
        if (status == EventStatus::Captured) return std::nullopt;
        // The frame's redraw is the loop's own and would only ask for another.
        if (toolkit::event_as<toolkit::window::RedrawRequested>(event)) return std::nullopt;
        return WorkbenchMessage{message::Event{event}};
      }));
  wanted.push_back(toolkit::subscription::listen_with(
      "workbench-captured-pointer",
      [](const Event& event, EventStatus status) -> std::optional<WorkbenchMessage> {
        if (status != EventStatus::Captured || !is_mouse(event)) return std::nullopt;
        return WorkbenchMessage{message::CapturedPointerEvent{event}};
      }));
  wanted.push_back(toolkit::subscription::listen_with(
      "workbench-captured-escape",
      [](const Event& event, EventStatus status) -> std::optional<WorkbenchMessage> {
        if (status != EventStatus::Captured || !is_escape_press(event)) return std::nullopt;
        return WorkbenchMessage{message::EscapeInWidget{}};
      }));
  // Two timers: crossing the threshold replaces one by the other, which counts afresh.
  const auto tick = wb.idle_ticks < kIdleAfterTicks ? kBusyTick : kIdleTick;
  wanted.push_back(toolkit::subscription::every(tick).map(
      [](toolkit::Instant) { return WorkbenchMessage{message::Tick{}}; }));
  if (auto pane = fm_bridge::pane_subscription(wb)) wanted.push_back(std::move(*pane));
  if (edge_scrolling(*wb.editor)) {
    wanted.push_back(toolkit::subscription::every(kEdgeScrollInterval).map([](toolkit::Instant) {
      return WorkbenchMessage{message::Editor{editor_app::message::DragScrollTick{}}};
    }));
  }
  if (wheel_gliding(*wb.editor)) {
    wanted.push_back(toolkit::subscription::every(kWheelScrollInterval).map([](toolkit::Instant) {
      return WorkbenchMessage{message::Editor{editor_app::message::ScrollAnimationTick{}}};
    }));
  }
  return Subscription<WorkbenchMessage>::batch(std::move(wanted));
}

}  // namespace tollix_app

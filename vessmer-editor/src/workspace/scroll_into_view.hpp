// The widget operation that scrolls a horizontal scrollable just far enough for one of its
// items to be wholly visible, within half a logical pixel; the editor uses it to keep the
// active tab of its tab strip in view.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "toolkit/src/operation.hpp"

namespace editor_app {

inline constexpr const char* kTabStripId = "editor-tab-strip";
inline constexpr const char* kActiveTabId = "editor-tab-strip-active";

// Serves one walk: the first scrollable and the first container with their ids are measured,
// later ones with the same ids are ignored.
class ScrollIntoView final : public toolkit::Operation {
 public:
  ScrollIntoView(toolkit::WidgetId scrollable, toolkit::WidgetId target)
      : scrollable_id(std::move(scrollable)), target_id(std::move(target)) {}

  toolkit::WidgetId scrollable_id;
  toolkit::WidgetId target_id;
  bool scrollable_seen = false;
  float viewport_width = 0;
  float content_left = 0;
  float offset = 0;
  bool target_seen = false;
  float target_left = 0;
  float target_width = 0;

  void container(const toolkit::WidgetId* id, const toolkit::Rect& bounds, bool clips,
                 const std::function<void(Operation&)>& children) override;
  void scrollable(toolkit::ScrollTarget& target, const toolkit::WidgetId* id,
                  const toolkit::Rect& bounds, const toolkit::Rect& content_bounds) override;
  // A follow-up that scrolls to `new_offset()`, when there is one.
  Outcome finish() override;

  // The horizontal offset that brings the target into view; nothing when it is in view, or
  // when the scrollable or the target was not in the tree.
  std::optional<float> new_offset() const;
};

// The reveal of the active tab in the editor's tab strip.
std::unique_ptr<toolkit::Operation> reveal_active_tab_operation();

}  // namespace editor_app

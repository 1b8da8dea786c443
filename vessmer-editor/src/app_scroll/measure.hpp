// Measuring the laid-out view with widget operations: how far an anchor of a rendered
// Markdown page lies below the top of the page's scrollable, and the task that scrolls the tab
// strip to its active tab.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

std::string markdown_anchor_id(PaneId pane, std::uint64_t anchor);

// Visits the whole tree; every match of an id is recorded, so the last one visited wins.
class AnchorOffset final : public toolkit::Operation {
 public:
  AnchorOffset(PaneId pane, std::uint64_t anchor);

  toolkit::WidgetId scroll_id;
  toolkit::WidgetId anchor_id;
  bool scroll_found = false;
  float scroll_top_y = 0;
  bool anchor_found = false;
  float anchor_top_y = 0;

  void container(const toolkit::WidgetId* id, const toolkit::Rect& bounds, bool clips,
                 const std::function<void(Operation&)>& children) override;
  void scrollable(toolkit::ScrollTarget& target, const toolkit::WidgetId* id,
                  const toolkit::Rect& bounds, const toolkit::Rect& content_bounds) override;
  // The offset as a float value, when both were found.
  Outcome finish() override;

  // Never negative: an anchor above the scrollable's top counts as at the top.
  std::optional<float> offset() const;
};

// Yields the anchor's offset below the page top; nothing when either widget is missing.
toolkit::Task<float> anchor_offset_task(PaneId pane, std::uint64_t anchor);

// Scrolls the tab strip just far enough to show the active tab.
Task tab_strip_reveal_task();

}  // namespace editor_app

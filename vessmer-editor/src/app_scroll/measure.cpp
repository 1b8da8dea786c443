/*
 * Finds how far an anchor widget of a rendered Markdown page lies below the top of the page's
 * scrollable. A walk over the widget tree notes the top edges of both widgets by id, and the
 * difference is taken only when the walk is over, so the order in which they are met doesn't
 * matter.
 */
#include "vessmer-editor/src/app_scroll/measure.hpp"

#include <algorithm>
#include <memory>

#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"
#include "vessmer-editor/src/workspace/scroll_into_view.hpp"

namespace editor_app {

std::string markdown_anchor_id(PaneId pane, std::uint64_t anchor) {
  return "md-view-anchor-" + std::to_string(pane) + "-" + std::to_string(anchor);
}

AnchorOffset::AnchorOffset(PaneId pane, std::uint64_t anchor)
    : scroll_id(markdown_scroll_id(pane)), anchor_id(markdown_anchor_id(pane, anchor)) {}

void AnchorOffset::container(const toolkit::WidgetId* id, const toolkit::Rect& bounds, bool,
                             const std::function<void(Operation&)>& children) {
  if (id != nullptr && *id == anchor_id) {
    anchor_found = true;
    anchor_top_y = bounds.y;
  }
  children(*this);
}

void AnchorOffset::scrollable(toolkit::ScrollTarget&, const toolkit::WidgetId* id,
                              const toolkit::Rect& bounds, const toolkit::Rect&) {
  if (id != nullptr && *id == scroll_id) {
    scroll_found = true;
    scroll_top_y = bounds.y;
  }
}

std::optional<float> AnchorOffset::offset() const {
  if (!scroll_found || !anchor_found) return std::nullopt;
  // With the scrollable's top at 40, an anchor at 100 gives 60 and one at 30 gives 0.
  return std::max(anchor_top_y - scroll_top_y, 0.0f);
}

toolkit::Operation::Outcome AnchorOffset::finish() {
  Outcome outcome;
  // The value stays unset when either widget was not met, which is distinct from an offset of 0.
  if (const auto found = offset()) outcome.value = *found;
  return outcome;
}

toolkit::Task<float> anchor_offset_task(PaneId pane, std::uint64_t anchor) {
  return toolkit::task::operate<float>(
      [pane, anchor] { return std::make_unique<AnchorOffset>(pane, anchor); });
}

Task tab_strip_reveal_task() {
  return toolkit::task::operate_silently<EditorMessage>(reveal_active_tab_operation);
}

}  // namespace editor_app

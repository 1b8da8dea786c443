#include "vessmer-editor/src/workspace/scroll_into_view.hpp"

#include <algorithm>

namespace editor_app {
namespace {

constexpr float kTolerance = 0.5f;

// Scrolls every scrollable with the id to an absolute horizontal offset, keeping its vertical
// one.
class ScrollHorizontally final : public toolkit::Operation {
 public:
  ScrollHorizontally(toolkit::WidgetId id, float x) : id_(std::move(id)), x_(x) {}
  void scrollable(toolkit::ScrollTarget& target, const toolkit::WidgetId* id, const toolkit::Rect&,
                  const toolkit::Rect&) override {
    if (id != nullptr && *id == id_) target.scroll_to({x_, target.offset().y});
  }

 private:
  toolkit::WidgetId id_;
  float x_;
};

}  // namespace

void ScrollIntoView::container(const toolkit::WidgetId* id, const toolkit::Rect& bounds, bool clips,
                               const std::function<void(Operation&)>& children) {
  (void)clips;
  if (!target_seen && id != nullptr && *id == target_id) {
    target_left = bounds.x;
    target_width = bounds.width;
    target_seen = true;
  }
  children(*this);
}

void ScrollIntoView::scrollable(toolkit::ScrollTarget& target, const toolkit::WidgetId* id,
                                const toolkit::Rect& bounds, const toolkit::Rect& content_bounds) {
  if (scrollable_seen || id == nullptr || *id != scrollable_id) return;
  viewport_width = bounds.width;
  content_left = content_bounds.x;
  offset = target.offset().x;
  scrollable_seen = true;
}

std::optional<float> ScrollIntoView::new_offset() const {
  if (!scrollable_seen || !target_seen) return std::nullopt;
  // The target's left edge within the content; the walk reports both boxes in the same
  // coordinates, so the difference does not depend on how far the content is scrolled.
  const float d = target_left - content_left;
  if (offset - kTolerance > d) return d;
  const float r = target_width + d;
  // A target wider than the viewport gets its left edge aligned.
  if (r > (offset + viewport_width) + kTolerance) return std::min(r - viewport_width, d);
  return std::nullopt;
}

toolkit::Operation::Outcome ScrollIntoView::finish() {
  Outcome outcome;
  if (const auto x = new_offset())
    outcome.chain = std::make_unique<ScrollHorizontally>(scrollable_id, *x);
  return outcome;
}

std::unique_ptr<toolkit::Operation> reveal_active_tab_operation() {
  return std::make_unique<ScrollIntoView>(kTabStripId, kActiveTabId);
}

}  // namespace editor_app

/*
 * Turns text size, window height and file size into the dump's pixel measures, then scrolls by a
 * widget operation that walks the tree to the area with the given id. The row height feeds the
 * page height, and both feed the greatest offset.
 */
#include "vessmer-file-manager/src/hex/hex_scroll.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace hex {

float row_height(float text_size) {
  return std::round(text_size * 1.4f);
}

float area_height(float window_height) {
  return std::clamp(window_height - 240, 160.0f, 640.0f);
}

std::uint64_t row_count(std::uint64_t bytes) {
  // Adding the remainder's row separately avoids the overflow that rounding up by addition could
  // cause: 33 bytes give 2 + 1 = 3 rows.
  return bytes / kBytesPerRow + (bytes % kBytesPerRow != 0 ? 1 : 0);
}

float page_height(float row, float area) {
  // Written as a negation so that a NaN row also gives 0 and never reaches the division.
  if (!(row > 0)) return 0;
  return std::max(std::floor(area / row), 1.0f) * row;
}

float greatest_offset(std::uint64_t bytes, float row, float page) {
  // Multiplied in double, since float loses whole numbers above 2^24. For 1000 bytes, row 18 and
  // page 360: 63 × 18 − 360 = 774.
  return std::max(float(double(row_count(bytes)) * double(row)) - page, 0.0f);
}

namespace {

class ScrollReporting final : public toolkit::Operation {
 public:
  ScrollReporting(toolkit::WidgetId id, float y) : id_(std::move(id)), y_(y) {}

  void scrollable(toolkit::ScrollTarget& target, const toolkit::WidgetId* id,
                  const toolkit::Rect& bounds, const toolkit::Rect& content) override {
    if (id == nullptr || *id != id_ || seen_) return;
    seen_ = true;
    // Must come before the viewport is taken, because the offset is read back from the target
    // after the move.
    target.scroll_to({target.offset().x, y_});
    seen_viewport_ = toolkit::ScrollViewport{target.offset(), bounds, content.size()};
  }
  void container(const toolkit::WidgetId*, const toolkit::Rect&, bool,
                 const std::function<void(toolkit::Operation&)>& children) override {
    // Stops descending once the area is found.
    if (!seen_) children(*this);
  }
  Outcome finish() override {
    Outcome out;
    if (seen_viewport_) out.value = *seen_viewport_;
    return out;
  }

 private:
  toolkit::WidgetId id_;
  float y_;
  bool seen_ = false;
  std::optional<toolkit::ScrollViewport> seen_viewport_;
};

}  // namespace

std::unique_ptr<toolkit::Operation> scroll_reporting(toolkit::WidgetId id, float y) {
  return std::make_unique<ScrollReporting>(std::move(id), y);
}

toolkit::Task<toolkit::ScrollViewport> scroll_reporting_task(toolkit::WidgetId id, float y) {
  return toolkit::task::operate<toolkit::ScrollViewport>(
      [id = std::move(id), y] { return scroll_reporting(id, y); });
}

}  // namespace hex

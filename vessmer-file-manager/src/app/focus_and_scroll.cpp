#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>

#include "vessmer-file-manager/src/app/saving.hpp"

namespace keys {
namespace {

using app::FileManagerMessage;

// Focuses the focusable widget at one position of the walk and takes the focus from the others.
class FocusAt final : public toolkit::Operation {
 public:
  explicit FocusAt(std::size_t at) : at_(at) {}
  void focusable(toolkit::Focusable& f, const toolkit::WidgetId*) override {
    if (seen_++ == at_)
      f.focus();
    else
      f.unfocus();
  }

 private:
  std::size_t at_;
  std::size_t seen_ = 0;
};

// Counts the focusable widgets and notes the focused one, then moves the focus one along.
class FocusStep final : public toolkit::Operation {
 public:
  explicit FocusStep(bool backwards) : backwards_(backwards) {}
  void focusable(toolkit::Focusable& f, const toolkit::WidgetId*) override {
    if (f.is_focused()) focused_ = count_;
    ++count_;
  }
  bool changes_state() const override { return false; }
  Outcome finish() override {
    if (count_ == 0) return {};
    std::size_t next = backwards_ ? count_ - 1 : 0;
    if (focused_) next = backwards_ ? (*focused_ + count_ - 1) % count_ : (*focused_ + 1) % count_;
    return {std::nullopt, std::make_unique<FocusAt>(next)};
  }

 private:
  bool backwards_;
  std::size_t count_ = 0;
  std::optional<std::size_t> focused_;
};

}  // namespace

app::Task cycle_focus(std::vector<toolkit::WidgetId> ids, bool backwards) {
  if (ids.empty()) return {};
  return backwards ? toolkit::task::focus_previous<FileManagerMessage>(std::move(ids))
                   : toolkit::task::focus_next<FileManagerMessage>(std::move(ids));
}

app::Task cycle_any_focus(bool backwards) {
  return toolkit::task::operate_silently<FileManagerMessage>(
      [backwards] { return std::make_unique<FocusStep>(backwards); });
}

}  // namespace keys

namespace pane {
namespace {

bool same_id(const toolkit::WidgetId* id, const toolkit::WidgetId& wanted) {
  return id != nullptr && !wanted.empty() && *id == wanted;
}

class Measure final : public toolkit::Operation {
 public:
  explicit Measure(RevealMeasure ids) : m_(std::move(ids)) {}

  void scrollable(toolkit::ScrollTarget& target, const toolkit::WidgetId* id,
                  const toolkit::Rect& bounds, const toolkit::Rect& content) override {
    if (!same_id(id, m_.scroll_id)) return;
    m_.scroll_seen = true;
    m_.scroll_y = bounds.y;
    m_.scroll_height = bounds.height;
    m_.content_height = content.height;
    m_.offset = target.offset().y;
  }
  void container(const toolkit::WidgetId* id, const toolkit::Rect& bounds, bool clips,
                 const std::function<void(Operation&)>& children) override {
    (void)clips;
    // Rows inside the scroll area are visited where the offset has moved them; the measure
    // keeps where they sit in the content. The area is visited before what it holds.
    if (same_id(id, m_.cursor_row_id)) {
      m_.row_seen = true;
      m_.row_y = bounds.y + m_.offset;
      m_.row_height = bounds.height;
    } else if (same_id(id, m_.top_band_id)) {
      m_.band_seen = true;
      m_.band_bottom = bounds.y + m_.offset + bounds.height;
    }
    children(*this);
  }
  bool changes_state() const override { return false; }
  Outcome finish() override { return {std::nullopt, scroll_after_measure(m_)}; }

 private:
  RevealMeasure m_;
};

std::string side_name(app::Side side) {
  return side == app::Side::Right ? "right" : "left";
}

}  // namespace

RevealMeasure pane_measure(app::Side side) {
  RevealMeasure m;
  m.scroll_id = app::pane_scroll_id(side);
  m.cursor_row_id = "fm-pane-cursor-row-" + side_name(side);
  m.top_band_id = "fm-pane-top-band-" + side_name(side);
  return m;
}

RevealMeasure picker_measure() {
  RevealMeasure m;
  m.scroll_id = kPickerScrollId;
  m.cursor_row_id = kPickerHighlightId;
  return m;
}

std::optional<float> reveal_offset(const RevealMeasure& m) {
  if (!m.scroll_seen || !m.row_seen) return std::nullopt;
  const float most = std::max(m.content_height - m.scroll_height, 0.0f);
  const float current = std::clamp(m.offset, 0.0f, most);
  const float top = m.row_y - m.scroll_y;
  float target = 0;
  if (current > top) {
    // A row within one row height under ".." takes ".." into view with it.
    const bool under_band = m.band_seen && m.row_height > top - (m.band_bottom - m.scroll_y);
    target = under_band ? 0 : top;
  } else if (const float bottom = top + m.row_height; bottom > current + m.scroll_height) {
    // A row taller than the view shows its top.
    target = std::min(bottom - m.scroll_height, top);
  } else {
    return std::nullopt;
  }
  target = std::clamp(target, 0.0f, most);
  if (!(std::fabs(target - current) > 0.5f)) return std::nullopt;
  return target;
}

std::unique_ptr<toolkit::Operation> measure_operation(RevealMeasure ids) {
  return std::make_unique<Measure>(std::move(ids));
}

std::unique_ptr<toolkit::Operation> scroll_after_measure(const RevealMeasure& measure) {
  const std::optional<float> offset = reveal_offset(measure);
  if (!offset) return nullptr;
  return toolkit::operation::scroll_to_y(measure.scroll_id, *offset);
}

app::Task reveal_row(RevealMeasure ids) {
  return toolkit::task::operate_silently<app::FileManagerMessage>(
      [ids = std::move(ids)] { return measure_operation(ids); });
}

app::Task reveal_cursor(app::Side side) {
  return reveal_row(pane_measure(side));
}

app::Task scroll_tree_to_top(app::Side side) {
  return toolkit::task::scroll_to_y<app::FileManagerMessage>(app::pane_scroll_id(side), 0);
}

}  // namespace pane

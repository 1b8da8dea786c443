/*
 * Builds operations that focus, select, scroll and measure widgets, each a private class behind a
 * factory function. A walk calls the hook for a widget's kind with an id that may be null, and the
 * class keeps what it learns in its fields until finish turns that into an outcome. The classes
 * that measure also keep a stack of clips, pushed and popped around the descent into children.
 */
#include "toolkit/src/operation.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace toolkit::operation {

namespace {

bool same(const WidgetId* a, const WidgetId& b) {
  return a != nullptr && *a == b;
}

class Focus final : public Operation {
 public:
  explicit Focus(WidgetId id) : id_(std::move(id)) {}
  // Widgets other than the target are unfocused in the same pass, so an id that is not in the tree
  // leaves no visited widget focused.
  void focusable(Focusable& f, const WidgetId* id) override {
    if (same(id, id_))
      f.focus();
    else
      f.unfocus();
  }

 private:
  WidgetId id_;
};

class FocusWalk final : public Operation {
 public:
  FocusWalk(std::vector<WidgetId> ids, bool backwards) : ids_(std::move(ids)), back_(backwards) {}
  void focusable(Focusable& f, const WidgetId* id) override {
    if (!f.is_focused()) return;
    // The last focused widget seen decides; one outside the list counts as none.
    const auto at = id ? std::ranges::find(ids_, *id) : ids_.end();
    found_ = at != ids_.end();
    index_ = found_ ? static_cast<std::size_t>(at - ids_.begin()) : 0;
  }
  // This walk only looks for the focus; the chained Focus operation moves it and keeps the default
  // of true.
  bool changes_state() const override { return false; }
  Outcome finish() override {
    const std::size_t n = ids_.size();
    if (n == 0) return {};
    std::size_t next = back_ ? n - 1 : 0;
    // Adding n before taking 1 keeps the unsigned index from wrapping below zero: with three ids
    // and index 0, going back gives (0 + 3 - 1) % 3 = 2.
    if (found_) next = back_ ? (index_ + n - 1) % n : (index_ + 1) % n;
    return {std::nullopt, focus(std::move(ids_[next]))};
  }

 private:
  std::vector<WidgetId> ids_;
  bool back_;
  bool found_ = false;
  std::size_t index_ = 0;
};

class SelectAll final : public Operation {
 public:
  explicit SelectAll(WidgetId id) : id_(std::move(id)) {}
  void text_editable(TextEditable& t, const WidgetId* id) override {
    if (same(id, id_)) t.select_all();
  }

 private:
  WidgetId id_;
};

class ScrollTo final : public Operation {
 public:
  enum class Kind { To, By, ToY };
  ScrollTo(WidgetId id, Vector v, Kind kind) : id_(std::move(id)), v_(v), kind_(kind) {}
  void scrollable(ScrollTarget& s, const WidgetId* id, const Rect&, const Rect&) override {
    if (!same(id, id_)) return;
    switch (kind_) {
      case Kind::To:
        return s.scroll_to(v_);
      case Kind::By:
        return s.scroll_by(v_);
      case Kind::ToY:
        // The stored x is not used for this kind; the target's current x goes back with the new y.
        return s.scroll_to({s.offset().x, v_.y});
    }
  }

 private:
  WidgetId id_;
  Vector v_;
  Kind kind_;
};

// Tracks the clips around the walk so the visible part of a widget can be read.
class FindBounds final : public Operation {
 public:
  FindBounds(WidgetId id, bool visible) : id_(std::move(id)), visible_(visible) {}
  bool changes_state() const override { return false; }
  void container(const WidgetId* id, const Rect& bounds, bool clips,
                 const std::function<void(Operation&)>& children) override {
    // The first match wins and stops the descent, so a later widget with the same id is passed
    // over.
    if (found_) return;
    if (same(id, id_)) return record(bounds);
    // Pushed after the id check, so a clipping container is measured against the clips around it,
    // not its own.
    if (clips) clips_.push_back(clipped(bounds));
    children(*this);
    if (clips) clips_.pop_back();
  }
  void scrollable(ScrollTarget&, const WidgetId* id, const Rect& bounds, const Rect&) override {
    if (!found_ && same(id, id_)) record(bounds);
  }
  Outcome finish() override {
    Outcome o;
    // Set even when nothing matched: the value then holds an empty optional Rect, so the task
    // reads one type in both cases.
    o.value = result_;
    return o;
  }

 private:
  // Each clip was cut by the one below it when pushed, so the top one stands for the whole stack.
  Rect clipped(const Rect& r) const { return clips_.empty() ? r : r.intersection(clips_.back()); }
  void record(const Rect& bounds) {
    found_ = true;
    if (!visible_) {
      result_ = bounds;
      return;
    }
    Rect v = clipped(bounds);
    // A widget with no visible area leaves the result empty, though found_ still ends the search.
    if (v.width > 0 && v.height > 0) result_ = v;
  }
  WidgetId id_;
  bool visible_;
  bool found_ = false;
  std::optional<Rect> result_;
  std::vector<Rect> clips_;
};

}  // namespace

std::unique_ptr<Operation> focus(WidgetId id) {
  return std::make_unique<Focus>(std::move(id));
}
std::unique_ptr<Operation> focus_next(std::vector<WidgetId> ids) {
  return std::make_unique<FocusWalk>(std::move(ids), false);
}
std::unique_ptr<Operation> focus_previous(std::vector<WidgetId> ids) {
  return std::make_unique<FocusWalk>(std::move(ids), true);
}
std::unique_ptr<Operation> select_all(WidgetId id) {
  return std::make_unique<SelectAll>(std::move(id));
}
std::unique_ptr<Operation> scroll_to(WidgetId id, Vector v) {
  return std::make_unique<ScrollTo>(std::move(id), v, ScrollTo::Kind::To);
}
std::unique_ptr<Operation> scroll_by(WidgetId id, Vector v) {
  return std::make_unique<ScrollTo>(std::move(id), v, ScrollTo::Kind::By);
}
std::unique_ptr<Operation> scroll_to_y(WidgetId id, float y) {
  return std::make_unique<ScrollTo>(std::move(id), Vector{0, y}, ScrollTo::Kind::ToY);
}
std::unique_ptr<Operation> bounds(WidgetId id) {
  return std::make_unique<FindBounds>(std::move(id), false);
}
std::unique_ptr<Operation> visible_bounds(WidgetId id) {
  return std::make_unique<FindBounds>(std::move(id), true);
}

Rect Visit::visible(const Rect& r) const {
  return clips_.empty() ? r : r.intersection(clips_.back());
}

// The entry comes before those of the children and before the container's own clip is pushed.
// Without an id there is no entry, but the clip still cuts what lies inside.
void Visit::container(const WidgetId* id, const Rect& bounds, bool clips,
                      const std::function<void(Operation&)>& children) {
  if (id) found.push_back({*id, bounds, std::nullopt, visible(bounds)});
  if (clips) clips_.push_back(visible(bounds));
  children(*this);
  if (clips) clips_.pop_back();
}

// Text is kept with or without an id, and copied so that the entry does not depend on the caller's
// view.
void Visit::text(const WidgetId* id, const Rect& bounds, std::string_view text) {
  found.push_back({id ? std::optional<WidgetId>(*id) : std::nullopt, bounds, std::string(text),
                   visible(bounds)});
}

void Visit::scrollable(ScrollTarget&, const WidgetId* id, const Rect& bounds, const Rect&) {
  if (id) found.push_back({*id, bounds, std::nullopt, visible(bounds)});
}

}  // namespace toolkit::operation

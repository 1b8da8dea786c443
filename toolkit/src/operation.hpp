// Operations walk the laid-out tree and act on widgets by id. A task asks for one; the
// runtime runs it on the tree built after the update that asked.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/geometry.hpp"

namespace toolkit {

using WidgetId = std::string;

// What a widget exposes to operations, by kind.
class Focusable {
 public:
  virtual ~Focusable() = default;
  virtual bool is_focused() const = 0;
  virtual void focus() = 0;
  virtual void unfocus() = 0;
};

class ScrollTarget {
 public:
  virtual ~ScrollTarget() = default;
  virtual void scroll_to(Vector absolute_offset) = 0;
  virtual void scroll_by(Vector delta) = 0;
  virtual Vector offset() const = 0;
};

class TextEditable {
 public:
  virtual ~TextEditable() = default;
  virtual void select_all() = 0;
};

class Operation {
 public:
  virtual ~Operation() = default;
  // A widget that holds children; the operation calls `children` to descend. `clips` says
  // the widget's bounds cut what lies inside it from view.
  virtual void container(const WidgetId* id, const Rect& bounds, bool clips,
                         const std::function<void(Operation&)>& children) {
    (void)id, (void)bounds, (void)clips;
    children(*this);
  }
  virtual void focusable(Focusable&, const WidgetId*) {}
  virtual void scrollable(ScrollTarget&, const WidgetId*, const Rect& bounds,
                          const Rect& content_bounds) {
    (void)bounds, (void)content_bounds;
  }
  virtual void text_editable(TextEditable&, const WidgetId*) {}
  virtual void text(const WidgetId*, const Rect& bounds, std::string_view text) {
    (void)bounds, (void)text;
  }

  // After a walk: a value for the task that asked, and an operation to run next.
  struct Outcome {
    std::optional<std::any> value;
    std::unique_ptr<Operation> chain;
  };
  virtual Outcome finish() { return {}; }
  // Whether the walk may change what widgets hold (focus, scroll offsets, selections); one
  // that only reads leaves the tree's layouts as they are.
  virtual bool changes_state() const { return true; }
};

namespace operation {
// Focuses the widget with the id and unfocuses every other focusable widget.
std::unique_ptr<Operation> focus(WidgetId id);
// Moves the focus along `ids`, in order: from the focused widget to the one after it (before it
// for focus_previous), from the last back to the first (the first back to the last). When no
// widget in the list has the focus, the first (the last) takes it; an empty list changes
// nothing. The widget taking the focus takes it from every other, as `focus` does.
std::unique_ptr<Operation> focus_next(std::vector<WidgetId> ids);
std::unique_ptr<Operation> focus_previous(std::vector<WidgetId> ids);
// Selects the whole text of the text widget with the id.
std::unique_ptr<Operation> select_all(WidgetId id);
std::unique_ptr<Operation> scroll_to(WidgetId id, Vector absolute_offset);
std::unique_ptr<Operation> scroll_by(WidgetId id, Vector delta);
// Scrolls to the vertical offset and leaves the horizontal one where it is.
std::unique_ptr<Operation> scroll_to_y(WidgetId id, float y);
// Value: std::optional<Rect>, the widget's bounds in window coordinates.
std::unique_ptr<Operation> bounds(WidgetId id);
// Value: std::optional<Rect>, the part of the widget that scrollables and clipping
// containers leave in view; empty when the widget is not there or wholly out of view.
std::unique_ptr<Operation> visible_bounds(WidgetId id);

// One visited widget, for finding elements in tests and tools.
struct Visited {
  std::optional<WidgetId> id;
  Rect bounds;
  std::optional<std::string> text;
  Rect visible;  // bounds cut by the clips around it
};
// Collects every container with an id and every text, in tree order, with a visible part.
class Visit final : public Operation {
 public:
  std::vector<Visited> found;
  void container(const WidgetId* id, const Rect& bounds, bool clips,
                 const std::function<void(Operation&)>& children) override;
  void text(const WidgetId* id, const Rect& bounds, std::string_view text) override;
  void scrollable(ScrollTarget&, const WidgetId* id, const Rect& bounds, const Rect&) override;
  bool changes_state() const override { return false; }

 private:
  std::vector<Rect> clips_;
  Rect visible(const Rect& r) const;
};
}  // namespace operation

}  // namespace toolkit

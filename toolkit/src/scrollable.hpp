// A viewport onto a larger child, scrolled by the wheel, by dragging its scroll bars or by
// operations addressed to its id.
#pragma once

#include <functional>
#include <optional>

#include "toolkit/src/element.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/style.hpp"

namespace toolkit {

enum class ScrollDirection : std::uint8_t { Vertical, Horizontal, Both };

struct Scrollbar {
  float width = 10;
  float margin = 0;
  float scroller_width = 10;
};

// Pixels one wheel line scrolls.
constexpr float kWheelLine = 60;

struct ScrollableStatus {
  enum class Kind : std::uint8_t { Active, Hovered, Dragged };
  Kind kind = Kind::Active;
  bool vertical = false;    // the vertical bar is hovered or dragged
  bool horizontal = false;  // the horizontal bar is hovered or dragged
};

struct RailStyle {
  std::optional<Color> background = std::nullopt;
  Border border = {};
  Color scroller_color = Color::rgb(0.55f, 0.55f, 0.6f);
  Border scroller_border = {};
};

struct ScrollableStyle {
  ContainerStyle container = {};
  RailStyle vertical_rail = {};
  RailStyle horizontal_rail = {};
};

using ScrollableStyleFn = std::function<ScrollableStyle(ScrollableStatus)>;
ScrollableStyle default_scrollable_style(ScrollableStatus status);

struct ScrollViewport {
  Vector offset = {};
  Rect bounds = {};
  Size content = {};
};

class ScrollableWidget final : public Widget {
 public:
  explicit ScrollableWidget(std::unique_ptr<Widget> content) : content_(std::move(content)) {}

  std::optional<WidgetId> id;
  ScrollDirection direction = ScrollDirection::Vertical;
  Scrollbar vertical_bar;
  Scrollbar horizontal_bar;
  Length width = Length::shrink();
  Length height = Length::shrink();
  ScrollableStyleFn style = default_scrollable_style;
  std::function<AnyMessage(const ScrollViewport&)> on_scroll;
  // A sideways scroller that a plain wheel moves too: both parts of the wheel's movement
  // scroll it, down and right to the right.
  bool sideways_wheel = false;

  struct State final : ScrollTarget {
    Vector offset_;
    Size viewport;
    Size content;
    std::optional<Axis> dragging;
    float grab = 0;  // where on the scroller the drag holds it
    // The content builds what it shows from the offset: a scroll lays it out again.
    bool windowed = false;

    void scroll_to(Vector v) override { offset_ = clamped(v); }
    void scroll_by(Vector d) override { offset_ = clamped(offset_ + d); }
    Vector offset() const override { return offset_; }
    Vector clamped(Vector v) const;
  };

  bool scrolls(Axis a) const;
  const char* name() const override { return "scrollable"; }
  Concerns concerns() const override { return kShowsPointerAsking; }
  Sizing size() const override { return {width, height}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  TypeTag tag() const override { return type_tag<State>(); }
  std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
  std::span<const std::unique_ptr<Widget>> children() const override { return {&content_, 1}; }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  // While its scroller is dragged.
  bool holds_pointer(const Tree& tree) const override {
    return tree.state_as<State>(name()).dragging.has_value();
  }

 private:
  struct Bar {
    Rect rail;
    Rect scroller;
  };
  // A bar is shown only along an axis that scrolls and whose content overflows.
  std::optional<Bar> bar(const State& st, Rect bounds, Axis axis) const;
  ScrollableStatus status(const State& st, Rect bounds, const Cursor& cursor) const;
  std::unique_ptr<Widget> content_;
};

template <class M>
class Scrollable {
 public:
  using message = M;
  explicit Scrollable(std::unique_ptr<Widget> content)
      : w_(std::make_unique<ScrollableWidget>(std::move(content))) {}

  Scrollable&& id(WidgetId v) { return w_->id = std::move(v), std::move(*this); }
  Scrollable&& direction(ScrollDirection d) { return w_->direction = d, std::move(*this); }
  Scrollable&& horizontal() { return direction(ScrollDirection::Horizontal); }
  // Sideways only, and scrolled sideways by the vertical wheel as well.
  Scrollable&& horizontal_by_any_wheel() {
    w_->sideways_wheel = true;
    return horizontal();
  }
  Scrollable&& scrollbar(Scrollbar b) {
    return w_->vertical_bar = w_->horizontal_bar = b, std::move(*this);
  }
  Scrollable&& vertical_bar(Scrollbar b) { return w_->vertical_bar = b, std::move(*this); }
  Scrollable&& horizontal_bar(Scrollbar b) { return w_->horizontal_bar = b, std::move(*this); }
  Scrollable&& width(Length v) { return w_->width = v, std::move(*this); }
  Scrollable&& height(Length v) { return w_->height = v, std::move(*this); }
  Scrollable&& style(ScrollableStyleFn f) { return w_->style = std::move(f), std::move(*this); }
  template <class F>
  Scrollable&& on_scroll(F f) {
    w_->on_scroll = [f = std::move(f)](const ScrollViewport& v) { return AnyMessage(M(f(v))); };
    return std::move(*this);
  }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<ScrollableWidget> w_;
};

template <class M = void, class B>
auto scrollable(B&& content) {
  using C = typename std::decay_t<B>::message;
  using T = std::conditional_t<std::is_void_v<M>, C, M>;
  return Scrollable<T>(std::forward<B>(content).into_widget());
}

}  // namespace toolkit

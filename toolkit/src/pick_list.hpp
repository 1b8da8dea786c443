// A closed field that shows the chosen option; a press opens the list of options below it
// (above where there is no room), and a press on an option, or Enter on the highlighted
// one, chooses it. With the field focused, Enter, Space and the down arrow open the list;
// the arrows move the highlight and Escape closes the list. A list taller than the room on
// either side of the field fills the roomier side and scrolls: by the wheel, by its scroll
// bar, and by the arrows, which keep the highlighted option in view.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/style.hpp"

namespace toolkit {

enum class PickListStatus : std::uint8_t { Active, Hovered, Opened };

struct PickListStyle {
  Color text_color = Color::black();
  Color placeholder_color = Color::rgb(0.45f, 0.45f, 0.5f);
  Color handle_color = Color::black();
  Color background = Color::white();
  Border border = {Color::rgb(0.55f, 0.55f, 0.6f), 1, Radius::all(2)};
};

struct PickListMenuStyle {
  Color text_color = Color::black();
  Color background = Color::white();
  Border border = {Color::rgb(0.55f, 0.55f, 0.6f), 1, {}};
  Color selected_text_color = Color::white();
  Color selected_background = Color::rgb(0.25f, 0.45f, 0.85f);
};

using PickListStyleFn = std::function<PickListStyle(PickListStatus)>;
PickListStyle default_pick_list_style(PickListStatus status);

class PickListWidget final : public Widget {
 public:
  PickListWidget(std::vector<std::string> options, std::optional<std::size_t> selected)
      : options(std::move(options)), selected(selected) {}

  std::vector<std::string> options;
  std::optional<std::size_t> selected;
  std::string placeholder;
  // The field's text in place of the chosen option's; it may be none of the options.
  std::optional<std::string> shown;
  std::function<AnyMessage(std::size_t)> on_select;
  std::optional<WidgetId> id;
  Font font;
  float text_size = 16;
  LineHeight line_height;
  Padding padding = Padding::symmetric(5, 10);
  Length width = Length::shrink();
  // The handle drawn at the field's right end, closed and open, at this fraction of the text
  // size.
  std::string handle = "\u25BE";
  std::string open_handle = "\u25BE";
  float handle_scale = 1;
  PickListStyleFn style = default_pick_list_style;
  PickListMenuStyle menu_style;
  // The scroll bar of an open list that does not fit, along its right edge.
  Scrollbar menu_scrollbar;
  ScrollableStyleFn menu_scrollbar_style = default_scrollable_style;

  struct State final : Focusable {
    bool open = false;
    bool focused_ = false;
    std::optional<std::size_t> highlighted;  // in the open list
    float scroll = 0;                        // how far the open list's rows are scrolled up
    bool reveal = false;    // the list's next layout scrolls the highlighted option into view
    bool dragging = false;  // the list's scroller is held
    float grab = 0;         // where on the scroller it is held
    bool rail_hovered = false;

    bool is_focused() const override { return focused_; }
    void focus() override { focused_ = true; }
    void unfocus() override {
      focused_ = false;
      open = false;
      dragging = false;
    }
  };

  bool holds_keyboard(const Tree& tree) const override {
    return tree.state_as<State>(name()).focused_;
  }
  // Focused or open: a press elsewhere closes and unfocuses it.
  bool holds_pointer(const Tree& tree) const override {
    const State& st = tree.state_as<State>(name());
    return st.focused_ || st.open;
  }

  float row_height() const { return line_height.pixels(text_size) + padding.vertical(); }
  // Opens the list with the current choice highlighted, or closes it.
  void set_open(State& st, bool open) const;
  void choose(EventContext& ctx, State& st, std::size_t index) const;
  // Moves the highlight by one row, stopping at the ends, and keeps it in view.
  void step(State& st, int by) const;

  const char* name() const override { return "pick list"; }
  Sizing size() const override { return {width, Length::shrink()}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  TypeTag tag() const override { return type_tag<State>(); }
  std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;
};

template <class M>
class PickList {
 public:
  using message = M;
  PickList(std::vector<std::string> options, std::optional<std::size_t> selected)
      : w_(std::make_unique<PickListWidget>(std::move(options), selected)) {}

  // The message for the option at an index.
  template <class F>
  PickList&& on_select(F f) {
    w_->on_select = [f = std::move(f)](std::size_t i) { return AnyMessage(M(f(i))); };
    return std::move(*this);
  }
  PickList&& placeholder(std::string v) { return w_->placeholder = std::move(v), std::move(*this); }
  PickList&& shown(std::string v) { return w_->shown = std::move(v), std::move(*this); }
  PickList&& id(WidgetId v) { return w_->id = std::move(v), std::move(*this); }
  PickList&& font(Font v) { return w_->font = std::move(v), std::move(*this); }
  PickList&& text_size(float v) { return w_->text_size = v, std::move(*this); }
  PickList&& padding(Padding v) { return w_->padding = v, std::move(*this); }
  PickList&& width(Length v) { return w_->width = v, std::move(*this); }
  PickList&& line_height(LineHeight v) { return w_->line_height = v, std::move(*this); }
  PickList&& handles(std::string closed, std::string open, float scale) {
    w_->handle = std::move(closed);
    w_->open_handle = std::move(open);
    w_->handle_scale = scale;
    return std::move(*this);
  }
  PickList&& style(PickListStyleFn f) { return w_->style = std::move(f), std::move(*this); }
  PickList&& menu_style(PickListMenuStyle s) { return w_->menu_style = s, std::move(*this); }
  PickList&& menu_scrollbar(Scrollbar b) { return w_->menu_scrollbar = b, std::move(*this); }
  PickList&& menu_scrollbar_style(ScrollableStyleFn f) {
    return w_->menu_scrollbar_style = std::move(f), std::move(*this);
  }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<PickListWidget> w_;
};

// pick_list<M>(options, selected).on_select(...): without on_select the field only shows.
template <class M, class F>
PickList<M> pick_list(std::vector<std::string> options, std::optional<std::size_t> selected,
                      F on_select) {
  return std::move(PickList<M>(std::move(options), selected).on_select(std::move(on_select)));
}

}  // namespace toolkit

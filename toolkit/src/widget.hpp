// The untyped widget contract, the persistent state tree and the per-pass contexts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "toolkit/src/clipboard.hpp"
#include "toolkit/src/event.hpp"
#include "toolkit/src/layout.hpp"
#include "toolkit/src/message.hpp"
#include "toolkit/src/painter.hpp"
#include "toolkit/src/text.hpp"

namespace toolkit {

class Widget;
class Operation;
class Overlay;

// The identity of a state type: the address of a per-type object.
using TypeTag = const void*;
template <class T>
TypeTag type_tag() {
  static const char tag = 0;
  return &tag;
}

struct StateBase {
  virtual ~StateBase() = default;
};
template <class T>
struct StateOf final : StateBase {
  T value;
};

[[noreturn]] void state_mismatch(const char* widget_name);

// What a widget itself (not its children) does beyond drawing: take the keyboard's events,
// follow the redraw before each frame (a tip's delay, a caret's blink), show a floating layer
// (a list's choices, a tip), take the pointer's events or claim the pointer (a press, a hover,
// a shape), draw what the pointer or its widget state makes it show (a hover's shade, a
// caret, a scroll), and draw so without asking for a redraw whenever an event changes what it
// shows, or from where the pointer is outside its own bounds. The input method's events reach
// every widget. A widget says no to what it never does.
struct Concerns {
  bool keys = true;
  bool redraws = true;
  bool overlays = true;
  bool pointer = true;
  bool shows_state = true;
  bool shows_unasked = true;
};
// Follows the pointer and shows it.
inline constexpr Concerns kNoConcerns{false, false, false};
// Follows the pointer and shows it over its bounds, asking for a redraw whenever an event
// changes what it shows (a button's shade).
inline constexpr Concerns kShowsPointerAsking{false, false, false, true, true, false};
// Follows the pointer, and draws the same wherever it is (an area that reports presses).
inline constexpr Concerns kPointerOnly{false, false, false, true, false, false};
// Draws, and hands what reaches it to its children: the pointer's events pass by a part made
// only of such widgets, as the keyboard's do.
inline constexpr Concerns kDrawsOnly{false, false, false, false, false, false};

// Persistent widget state, kept between frames by position and type tag.
class Tree {
 public:
  TypeTag tag = nullptr;
  std::unique_ptr<StateBase> state;
  std::vector<Tree> children;
  // What the widget here and those below it concern themselves with (Widget::concerns): the
  // keyboard's events, the redraw, the search for floating layers and the pointer's events and
  // shape pass a part by that has no widget for them.
  Concerns below;
  // Whether a widget here or below holds pointer state that an event can change with the
  // pointer off it (Widget::holds_pointer): the pointer's events pass a part by that holds
  // none and that the pointer is off, and so does the search for the pointer's shape.
  bool pointer_held = true;

  static Tree make(const Widget& w);
  // Keeps this state when the widget has the same tag, otherwise starts afresh.
  void diff(const Widget& w);
  // Diffs children by position: extra states are dropped, missing ones made.
  void diff_children(std::span<const std::unique_ptr<Widget>> widgets);
  // Whether `event` is one of the keyboard's, the pointer's or the redraw, and nothing here
  // takes it.
  bool passes_by(const Event& event) const;
  // Whether the pointer's `event`, with the pointer where `cursor` says, changes nothing in
  // the part laid out at `layout`: the pointer is off what the part covers (Node::reach) and
  // nothing in it holds pointer state.
  bool misses(const Event& event, const Cursor& cursor, const Layout& layout) const;
  // Whether the search for floating layers passes the part by: nothing in it shows one, or
  // nothing in it holds the pointer, since a widget shows its layer (a tip, an open list) only
  // while it does.
  bool shows_no_overlay() const;

  template <class T>
  T& state_as(const char* widget_name) {
    if (tag != type_tag<T>() || !state) state_mismatch(widget_name);
    return static_cast<StateOf<T>&>(*state).value;
  }
  template <class T>
  const T& state_as(const char* widget_name) const {
    if (tag != type_tag<T>() || !state) state_mismatch(widget_name);
    return static_cast<const StateOf<T>&>(*state).value;
  }
};

template <class T>
std::unique_ptr<StateBase> make_state(T value = T{}) {
  auto s = std::make_unique<StateOf<T>>();
  s->value = std::move(value);
  return s;
}

// When the next frame should be drawn: never asked, at the next frame, or at an instant.
struct RedrawRequest {
  enum class Kind : std::uint8_t { Wait, NextFrame, At };
  Kind kind = Kind::Wait;
  Instant at{};

  // Keeps the earlier of two requests.
  void merge(const RedrawRequest& o);
  friend bool operator==(const RedrawRequest&, const RedrawRequest&) = default;
};

// What the input method is asked for: the purpose of the text, where the caret lies in
// window coordinates, and the pre-edit the widget draws there.
enum class InputPurpose : std::uint8_t { Normal, Secure, Terminal };

struct Preedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> selection;  // byte range in text
  std::optional<float> text_size;
  friend bool operator==(const Preedit&, const Preedit&) = default;
};

struct InputMethodRequest {
  Rect cursor;
  InputPurpose purpose = InputPurpose::Normal;
  std::optional<Preedit> preedit;
  friend bool operator==(const InputMethodRequest&, const InputMethodRequest&) = default;
};

// What a widget may do while it handles an event.
class Shell {
 public:
  explicit Shell(Clipboard* clipboard = nullptr) : clipboard_(clipboard) {}

  // The system clipboard; null where the host offers none.
  Clipboard* clipboard() const { return clipboard_; }
  // Enables the input method at a caret for this event; the first request counts.
  void request_input_method(InputMethodRequest r) {
    if (!input_method_) input_method_ = std::move(r);
  }
  const std::optional<InputMethodRequest>& input_method() const { return input_method_; }
  void publish(AnyMessage m) { messages_.push_back(std::move(m)); }
  void capture_event() { captured_ = true; }
  bool is_event_captured() const { return captured_; }
  void request_redraw() {
    ++redraws_asked_;
    redraw_.merge({RedrawRequest::Kind::NextFrame, {}});
  }
  void request_redraw_at(Instant at) {
    ++redraws_asked_;
    redraw_.merge({RedrawRequest::Kind::At, at});
  }
  // How many times a redraw was asked for: a part compares it around an event to learn
  // whether a widget in it asked.
  std::uint64_t redraws_asked() const { return redraws_asked_; }
  void invalidate_layout() { layout_invalid_ = true; }

  std::vector<AnyMessage>& messages() { return messages_; }
  const RedrawRequest& redraw() const { return redraw_; }
  bool layout_invalid() const { return layout_invalid_; }
  // Folds a child shell in, its messages turned by `mapper` when one is given.
  void merge(Shell&& child, const MessageMapper* mapper);

 private:
  std::vector<AnyMessage> messages_;
  RedrawRequest redraw_;
  std::uint64_t redraws_asked_ = 0;
  bool captured_ = false;
  bool layout_invalid_ = false;
  Clipboard* clipboard_ = nullptr;
  std::optional<InputMethodRequest> input_method_;
};

struct LayoutContext {
  const TextMeasurer& measurer;
  // Layouts made under one epoch stay valid while it lasts: it changes when widget state a
  // layout reads may have changed. 0: keep nothing.
  std::uint64_t epoch = 0;
  // The part of the nearest scroll area's content that is on screen, in that content's
  // coordinates; none outside a scroll area. A column of uniform rows builds only the rows
  // that fall into it (WindowedColumnWidget) and says so in `windowed`, so the scroll area
  // lays its content out again whenever it scrolls.
  std::optional<Rect> shown = std::nullopt;
  bool windowed = false;
  // Whether any part of the tree is windowed, so an operation that scrolls lays it out again.
  bool any_windowed = false;
};

struct DrawContext {
  Painter& painter;
  const TextMeasurer& measurer;
  Cursor cursor;
  Rect viewport;     // the visible area in window coordinates
  Color text_color;  // inherited by texts without their own colour
};

struct EventContext {
  Shell& shell;
  const TextMeasurer& measurer;
  Cursor cursor;
  Rect viewport;
  Instant now;
};

class Widget {
 public:
  virtual ~Widget() = default;
  Widget() = default;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  // Required: name (for invariant messages), size, layout and draw.
  virtual const char* name() const = 0;
  virtual Sizing size() const = 0;
  virtual Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) = 0;
  virtual void draw(const Tree& tree, DrawContext& ctx, Layout layout) const = 0;

  // The size a parent may plan with before layout; the declared size unless a widget knows
  // better.
  virtual Sizing size_hint() const { return size(); }

  // Defaults: no state of its own; children diffed by position; operations, events and the
  // pointer passed to the children in order; the children's overlays.
  virtual TypeTag tag() const { return nullptr; }
  virtual std::unique_ptr<StateBase> state() const { return nullptr; }
  virtual std::span<const std::unique_ptr<Widget>> children() const { return {}; }
  virtual void diff(Tree& tree) const { tree.diff_children(children()); }
  virtual void operate(Tree& tree, Layout layout, Operation& op);
  virtual EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event);
  virtual Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                        const Rect& viewport) const;
  virtual std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation);
  // All of them unless the widget says otherwise, so a typed key, the redraw and the search
  // for layers need not walk the parts of the window made of widgets that say no.
  virtual Concerns concerns() const { return {}; }
  // Whether the widget takes the keyboard's events now (a field or a list with the focus):
  // only then does what a typed key does depend on the tree it meets. A widget that takes
  // them says so while it does.
  virtual bool holds_keyboard(const Tree& tree) const {
    static_cast<void>(tree);
    return false;
  }
  // Whether the widget (not its children) keeps state now that one of the pointer's events
  // can change while the pointer is off its bounds: a press held, a drag, a hover it keeps or
  // shows, a focus that a press elsewhere takes, an open list, a tip's delay running. A
  // widget that holds none hears the pointer only where the pointer is, and asks for no shape
  // elsewhere; one that takes the pointer's events and does not say holds it always. A widget
  // that shows a floating layer holds the pointer while it does.
  virtual bool holds_pointer(const Tree& tree) const {
    static_cast<void>(tree);
    return concerns().pointer;
  }
};

// Hands `event` to a child part, as a widget hands events to its children: the part is passed
// by when nothing in it takes the event (Tree::passes_by) or, for the pointer's events, when
// the event misses it (Tree::misses). Afterwards the part's pointer mark says what it holds.
EventStatus deliver(Widget& widget, Tree& tree, EventContext& ctx, Layout layout,
                    const Event& event);
// The pointer shape a child part asks for, None without asking it when the pointer is off what
// it covers or nothing in it takes the pointer.
Interaction ask_interaction(const Widget& widget, const Tree& tree, Layout layout,
                            const Cursor& cursor, const Rect& viewport);
// Brings the pointer marks of a part and everything below it up to date, after its widgets'
// state changed other than through an event (an operation moved the focus).
void note_pointer_state(const Widget& widget, Tree& tree);
// Tests switch the passing by of parts the pointer's events miss off, to compare.
void walk_parts_the_pointer_misses(bool walk);

// A floating layer a widget hands out while it shows something above the tree.
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual Node layout(LayoutContext& ctx, Size window) = 0;
  virtual void draw(DrawContext& ctx, Layout layout) const = 0;
  virtual void operate(Layout, Operation&) {}
  virtual EventStatus on_event(EventContext&, Layout, const Event&) { return EventStatus::Ignored; }
  virtual Interaction mouse_interaction(Layout, const Cursor&, const Rect&) const {
    return Interaction::None;
  }
  virtual std::unique_ptr<Overlay> overlay(Layout, Vector) { return nullptr; }
  virtual int index() const { return 1; }
};

// Draws, routes and asks every child in order, for widgets whose children sit in their
// layout's children one to one.
void draw_children(std::span<const std::unique_ptr<Widget>> children, const Tree& tree,
                   DrawContext& ctx, Layout layout);

}  // namespace toolkit

/*
 * Builds and updates the persistent state tree beside the widgets and sends events, shape queries
 * and drawing down it. `make` and `diff` leave two summaries on each tree node: what the widgets
 * in that part take, and whether one of them holds pointer state. `deliver`, `ask_interaction` and
 * `shows_no_overlay` read these to leave out whole parts. The marks are summed from the direct
 * children only, so children must be brought up to date before their parent. The default widget
 * methods pair widgets, state trees and layout children by index, so all three must match one to
 * one.
 */
#include "toolkit/src/widget.hpp"

#include <algorithm>
#include <string>

#include "platform/src/invariant.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/overlay.hpp"

namespace toolkit {

// Does not return, so `state_as` can cast the state right after its check.
void state_mismatch(const char* widget_name) {
  std::string what = std::string("widget state of the right type: ") + widget_name;
  platform::invariant_broken(what.c_str(), __FILE__, __LINE__);
}

namespace {

// While set, pointer position and pointer marks no longer leave a part out; what the widgets say
// they take still does.
bool walk_missed_parts = false;

// Whether the widget or a part below it holds pointer state, from the parts' own marks.
void note_held(const Widget& w, Tree& t) {
  bool held = w.holds_pointer(t);
  for (std::size_t i = 0; i < t.children.size() && !held; ++i) held = t.children[i].pointer_held;
  t.pointer_held = held;
}

// What the widget and the parts below it take and show, into its tree.
void note_subtree(const Widget& w, Tree& t) {
  Concerns& c = t.below;
  // Written afresh on every diff, since a widget with the same tag may take other things than the
  // one before it.
  c = w.concerns();
  for (const Tree& child : t.children) {
    c.keys = c.keys || child.below.keys;
    c.redraws = c.redraws || child.below.redraws;
    c.overlays = c.overlays || child.below.overlays;
    c.pointer = c.pointer || child.below.pointer;
    c.shows_state = c.shows_state || child.below.shows_state;
    c.shows_unasked = c.shows_unasked || child.below.shows_unasked;
  }
  note_held(w, t);
}

// Off what the part covers; a pixel around it stands for the rounding of the places its parts
// are summed up from.
bool off(const Cursor& cursor, const Layout& layout) {
  // A cursor without a position counts as off every part.
  return !cursor.position || !layout.reach().expanded(1).contains(*cursor.position);
}

}  // namespace

void walk_parts_the_pointer_misses(bool walk) {
  walk_missed_parts = walk;
}

bool Tree::misses(const Event& event, const Cursor& cursor, const Layout& layout) const {
  return !pointer_held && !walk_missed_parts && std::holds_alternative<MouseEvent>(event) &&
         off(cursor, layout);
}

bool Tree::shows_no_overlay() const {
  return !below.overlays || (!pointer_held && !walk_missed_parts);
}

EventStatus deliver(Widget& widget, Tree& tree, EventContext& ctx, Layout layout,
                    const Event& event) {
  // A part left out keeps its old pointer mark, which still holds because none of its state was
  // touched.
  if (tree.passes_by(event) || tree.misses(event, ctx.cursor, layout)) return EventStatus::Ignored;
  const EventStatus status = widget.on_event(tree, ctx, layout, event);
  // Children reached through `deliver` have already renewed their own marks, so looking one level
  // down is enough.
  note_held(widget, tree);
  return status;
}

Interaction ask_interaction(const Widget& widget, const Tree& tree, Layout layout,
                            const Cursor& cursor, const Rect& viewport) {
  // The held mark plays no part here: a widget holding a press is still not asked once the pointer
  // is off its reach.
  if (!tree.below.pointer || (!walk_missed_parts && off(cursor, layout))) return Interaction::None;
  return widget.mouse_interaction(tree, layout, cursor, viewport);
}

void note_pointer_state(const Widget& widget, Tree& tree) {
  const auto kids = widget.children();
  const std::size_t n = std::min(kids.size(), tree.children.size());
  for (std::size_t i = 0; i < n; ++i)
    if (kids[i]) note_pointer_state(*kids[i], tree.children[i]);
  // After the children, whose marks it reads.
  note_held(widget, tree);
}

Tree Tree::make(const Widget& w) {
  Tree t;
  t.tag = w.tag();
  t.state = w.state();
  auto kids = w.children();
  t.children.reserve(kids.size());
  for (const auto& k : kids) t.children.push_back(make(*k));
  note_subtree(w, t);
  return t;
}

void Tree::diff(const Widget& w) {
  // Widgets without state all have a null tag, so one kind can take over another's tree here and
  // only the children are compared further.
  if (tag == w.tag()) {
    w.diff(*this);
    note_subtree(w, *this);
  } else {
    *this = make(w);
  }
}

bool Tree::passes_by(const Event& event) const {
  if (std::holds_alternative<KeyboardEvent>(event)) return !below.keys;
  if (std::holds_alternative<MouseEvent>(event)) return !below.pointer;
  // Events of other kinds never pass a part by.
  return !below.redraws && event_as<window::RedrawRequested>(event) != nullptr;
}

void Tree::diff_children(std::span<const std::unique_ptr<Widget>> widgets) {
  // With 5 states and 3 widgets the last two states go; with 3 states and 5 widgets, three are
  // diffed and two made.
  if (children.size() > widgets.size()) children.resize(widgets.size());
  for (std::size_t i = 0; i < children.size(); ++i) children[i].diff(*widgets[i]);
  for (std::size_t i = children.size(); i < widgets.size(); ++i)
    children.push_back(make(*widgets[i]));
}

// A request for the next frame beats any instant and is never replaced. At 5 merged with At 3
// gives At 3, and a later At 9 changes nothing.
void RedrawRequest::merge(const RedrawRequest& o) {
  if (o.kind == Kind::Wait) return;
  if (kind == Kind::Wait) {
    *this = o;
  } else if (kind == Kind::At && (o.kind == Kind::NextFrame || o.at < at)) {
    *this = o;
  }
}

void Shell::merge(Shell&& child, const MessageMapper* mapper) {
  // The child's messages follow those already here, in their own order.
  for (auto& m : child.messages_)
    messages_.push_back(mapper ? (*mapper)(std::move(m)) : std::move(m));
  redraw_.merge(child.redraw_);
  redraws_asked_ += child.redraws_asked_;
  captured_ = captured_ || child.captured_;
  layout_invalid_ = layout_invalid_ || child.layout_invalid_;
  // A request already made here wins over the child's.
  if (!input_method_) input_method_ = std::move(child.input_method_);
}

void Widget::operate(Tree& tree, Layout layout, Operation& op) {
  auto kids = children();
  op.container(nullptr, layout.bounds(), false, [&](Operation& o) {
    for (std::size_t i = 0; i < kids.size(); ++i)
      kids[i]->operate(tree.children[i], layout.child(i), o);
  });
}

EventStatus Widget::on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) {
  auto kids = children();
  EventStatus status = EventStatus::Ignored;
  // A capture doesn't end the loop: later children are still offered the event.
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (deliver(*kids[i], tree.children[i], ctx, layout.child(i), event) == EventStatus::Captured)
      status = EventStatus::Captured;
  return status;
}

Interaction Widget::mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                      const Rect& viewport) const {
  auto kids = children();
  // The first child in order with a shape decides.
  for (std::size_t i = 0; i < kids.size(); ++i) {
    Interaction in = ask_interaction(*kids[i], tree.children[i], layout.child(i), cursor, viewport);
    if (in != Interaction::None) return in;
  }
  return Interaction::None;
}

std::unique_ptr<Overlay> Widget::overlay(Tree& tree, Layout layout, Vector translation) {
  return children_overlay(children(), tree, layout, translation);
}

void draw_children(std::span<const std::unique_ptr<Widget>> children, const Tree& tree,
                   DrawContext& ctx, Layout layout) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    Layout child = layout.child(i);
    // Only a child with some width is left out when outside the viewport; one of zero width is
    // drawn regardless.
    if (!child.bounds().intersects(ctx.viewport) && child.bounds().width > 0) continue;
    children[i]->draw(tree.children[i], ctx, child);
  }
}

}  // namespace toolkit

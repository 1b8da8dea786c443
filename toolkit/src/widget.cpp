#include "toolkit/src/widget.hpp"

#include <string>

#include "platform/src/invariant.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/overlay.hpp"

namespace toolkit {

void state_mismatch(const char* widget_name) {
  std::string what = std::string("widget state of the right type: ") + widget_name;
  platform::invariant_broken(what.c_str(), __FILE__, __LINE__);
}

namespace {

// What the widget and the parts below it take and show, into its tree.
void note_subtree(const Widget& w, Tree& t) {
  Concerns& c = t.below;
  c = w.concerns();
  for (const Tree& child : t.children) {
    c.keys = c.keys || child.below.keys;
    c.redraws = c.redraws || child.below.redraws;
    c.overlays = c.overlays || child.below.overlays;
    c.pointer = c.pointer || child.below.pointer;
    c.shows_state = c.shows_state || child.below.shows_state;
    c.shows_unasked = c.shows_unasked || child.below.shows_unasked;
  }
}

}  // namespace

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
  return !below.redraws && event_as<window::RedrawRequested>(event) != nullptr;
}

void Tree::diff_children(std::span<const std::unique_ptr<Widget>> widgets) {
  if (children.size() > widgets.size()) children.resize(widgets.size());
  for (std::size_t i = 0; i < children.size(); ++i) children[i].diff(*widgets[i]);
  for (std::size_t i = children.size(); i < widgets.size(); ++i)
    children.push_back(make(*widgets[i]));
}

void RedrawRequest::merge(const RedrawRequest& o) {
  if (o.kind == Kind::Wait) return;
  if (kind == Kind::Wait) {
    *this = o;
  } else if (kind == Kind::At && (o.kind == Kind::NextFrame || o.at < at)) {
    *this = o;
  }
}

void Shell::merge(Shell&& child, const MessageMapper* mapper) {
  for (auto& m : child.messages_)
    messages_.push_back(mapper ? (*mapper)(std::move(m)) : std::move(m));
  redraw_.merge(child.redraw_);
  redraws_asked_ += child.redraws_asked_;
  captured_ = captured_ || child.captured_;
  layout_invalid_ = layout_invalid_ || child.layout_invalid_;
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
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (tree.children[i].passes_by(event)) continue;
    if (kids[i]->on_event(tree.children[i], ctx, layout.child(i), event) == EventStatus::Captured)
      status = EventStatus::Captured;
  }
  return status;
}

Interaction Widget::mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                      const Rect& viewport) const {
  auto kids = children();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (!tree.children[i].below.pointer) continue;
    Interaction in =
        kids[i]->mouse_interaction(tree.children[i], layout.child(i), cursor, viewport);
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
    if (!child.bounds().intersects(ctx.viewport) && child.bounds().width > 0) continue;
    children[i]->draw(tree.children[i], ctx, child);
  }
}

}  // namespace toolkit

// A widget for the toolkit's tests that counts the events that reach it, and says whether it
// takes keys.
#pragma once

#include "toolkit/src/widget.hpp"

namespace toolkit {

class Listening final : public Widget {
 public:
  explicit Listening(int& events, bool keys = true) : events_(events), keys_(keys) {}
  const char* name() const override { return "listening"; }
  Sizing size() const override { return {px(50), px(20)}; }
  Node layout(Tree&, LayoutContext&, const Limits&) override { return Node({50, 20}); }
  void draw(const Tree&, DrawContext&, Layout) const override {}
  EventStatus on_event(Tree&, EventContext&, Layout, const Event&) override {
    ++events_;
    return EventStatus::Ignored;
  }
  Concerns concerns() const override { return {.keys = keys_}; }

 private:
  int& events_;
  bool keys_;
};

}  // namespace toolkit

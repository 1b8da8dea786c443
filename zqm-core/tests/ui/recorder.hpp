// A leaf of a fixed size that keeps every event it is given, for wrappers that must pass
// events on unchanged or changed in a known way.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/src/element.hpp"

namespace zqm_ui::testing {

class RecorderWidget final : public toolkit::Widget {
 public:
  RecorderWidget(std::vector<toolkit::Event>* log, toolkit::Size size) : log_(log), size_(size) {}
  const char* name() const override { return "recorder"; }
  toolkit::Sizing size() const override {
    return {toolkit::px(size_.width), toolkit::px(size_.height)};
  }
  toolkit::Node layout(toolkit::Tree&, toolkit::LayoutContext&,
                       const toolkit::Limits& limits) override {
    return toolkit::sized(limits, toolkit::px(size_.width), toolkit::px(size_.height), size_);
  }
  void draw(const toolkit::Tree&, toolkit::DrawContext&, toolkit::Layout) const override {}
  toolkit::EventStatus on_event(toolkit::Tree&, toolkit::EventContext&, toolkit::Layout,
                                const toolkit::Event& event) override {
    log_->push_back(event);
    return toolkit::EventStatus::Ignored;
  }

 private:
  std::vector<toolkit::Event>* log_;
  toolkit::Size size_;
};

class Recorder {
 public:
  using message = toolkit::Never;
  Recorder(std::vector<toolkit::Event>* log, toolkit::Size size)
      : w_(std::make_unique<RecorderWidget>(log, size)) {}
  std::unique_ptr<toolkit::Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<RecorderWidget> w_;
};

}  // namespace zqm_ui::testing

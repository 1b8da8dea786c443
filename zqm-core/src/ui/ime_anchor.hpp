// A wrapper that lets input-method composition happen at a caret the content draws itself:
// each frame it asks the window for the input method at the caret, with the pre-edit, and it
// turns committed text into one message. Everything else is the content's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/src/element.hpp"

namespace ime_anchor {

// Kept by the toolkit between frames while the widget stays at its place in the tree.
struct ImeAnchorState {
  std::optional<toolkit::Preedit> preedit;
};

class ImeAnchorWidget final : public toolkit::Widget {
 public:
  explicit ImeAnchorWidget(std::unique_ptr<toolkit::Widget> content)
      : content_(std::move(content)) {}

  std::optional<float> text_size;  // of the pre-edit the window draws
  std::function<toolkit::AnyMessage(std::string)> on_commit;
  std::optional<toolkit::Rect> caret;  // relative to the widget; absent: no input method
  toolkit::InputPurpose purpose = toolkit::InputPurpose::Normal;

  const char* name() const override { return "ime anchor"; }
  // It follows the redraw and the input method; typed keys only pass through it.
  toolkit::Concerns concerns() const override {
    return {.keys = false, .redraws = true, .overlays = true};
  }
  // Only the input method changes what it keeps.
  bool holds_pointer(const toolkit::Tree&) const override { return false; }
  toolkit::Sizing size() const override { return content_->size(); }
  toolkit::Sizing size_hint() const override { return content_->size_hint(); }
  toolkit::Node layout(toolkit::Tree& tree, toolkit::LayoutContext& ctx,
                       const toolkit::Limits& limits) override;
  void draw(const toolkit::Tree& tree, toolkit::DrawContext& ctx,
            toolkit::Layout layout) const override;
  toolkit::TypeTag tag() const override { return toolkit::type_tag<ImeAnchorState>(); }
  std::unique_ptr<toolkit::StateBase> state() const override {
    return toolkit::make_state<ImeAnchorState>();
  }
  std::span<const std::unique_ptr<toolkit::Widget>> children() const override {
    return {&content_, 1};
  }
  void operate(toolkit::Tree& tree, toolkit::Layout layout, toolkit::Operation& op) override;
  toolkit::EventStatus on_event(toolkit::Tree& tree, toolkit::EventContext& ctx,
                                toolkit::Layout layout, const toolkit::Event& event) override;
  toolkit::Interaction mouse_interaction(const toolkit::Tree& tree, toolkit::Layout layout,
                                         const toolkit::Cursor& cursor,
                                         const toolkit::Rect& viewport) const override;
  std::unique_ptr<toolkit::Overlay> overlay(toolkit::Tree& tree, toolkit::Layout layout,
                                            toolkit::Vector translation) override;

 private:
  std::unique_ptr<toolkit::Widget> content_;
};

template <class Message>
class ImeAnchor {
 public:
  using message = Message;
  // `on_commit` turns committed text into the host's message.
  template <class B, class F>
  ImeAnchor(B&& content, F on_commit)
      : w_(std::make_unique<ImeAnchorWidget>(
            toolkit::Element<Message>(std::forward<B>(content)).into_widget())) {
    w_->on_commit = [f = std::move(on_commit)](std::string text) {
      return toolkit::AnyMessage(Message(f(std::move(text))));
    };
  }
  ImeAnchor&& text_size(std::optional<float> v) { return w_->text_size = v, std::move(*this); }
  ImeAnchor&& caret(std::optional<toolkit::Rect> v) { return w_->caret = v, std::move(*this); }
  ImeAnchor&& purpose(toolkit::InputPurpose v) { return w_->purpose = v, std::move(*this); }
  std::unique_ptr<toolkit::Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<ImeAnchorWidget> w_;
};

}  // namespace ime_anchor

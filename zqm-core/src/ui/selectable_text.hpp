// Read-only rich text the user can select with the pointer and copy with Ctrl+C. The
// selection is a pair of byte offsets into the plain text of the spans, always on
// character boundaries; it is drawn behind the glyphs. The widget publishes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/paragraph.hpp"

namespace selectable_text {

struct SelectableTextState {
  // The laid-out selection: the text cut into pieces at the selection's ends, and which
  // pieces are selected.
  struct Highlight {
    toolkit::Paragraph paragraph;
    std::vector<std::size_t> pieces;
  };

  std::vector<toolkit::Span> spans;  // of the last layout that changed them
  std::string text;                  // their texts, concatenated
  toolkit::Paragraph paragraph;
  std::optional<Highlight> highlight;  // present exactly when the selection is not empty
  std::size_t anchor = 0;
  std::size_t head = 0;
  bool focused = false;
  bool dragging = false;
};

// Moves a byte offset back to the start of the character it falls in.
std::size_t floor_boundary(std::string_view text, std::size_t offset);

class SelectableText final : public toolkit::Widget {
 public:
  explicit SelectableText(std::vector<toolkit::Span> spans) : spans(std::move(spans)) {}

  std::vector<toolkit::Span> spans;
  toolkit::Font font = toolkit::Font::monospace();
  toolkit::Color text_color = toolkit::Color::black();
  toolkit::Color selection_color = toolkit::Color::rgb(0.3f, 0.5f, 1).with_alpha(0.35f);
  float text_size = 16;  // of spans without their own
  bool wrap = true;

  // How every paragraph of the widget is laid out within `bounds`.
  toolkit::TextParams params(toolkit::Size bounds) const;
  // The byte offset under the pointer, the pointer held inside the widget's bounds.
  std::optional<std::size_t> hit(const SelectableTextState& st, const toolkit::Rect& bounds,
                                 const toolkit::Cursor& cursor) const;
  void rebuild_highlight(const toolkit::TextMeasurer& m, SelectableTextState& st,
                         toolkit::Size bounds) const;

  const char* name() const override { return "selectable text"; }
  toolkit::Sizing size() const override { return {}; }
  toolkit::Node layout(toolkit::Tree& tree, toolkit::LayoutContext& ctx,
                       const toolkit::Limits& limits) override;
  void draw(const toolkit::Tree& tree, toolkit::DrawContext& ctx,
            toolkit::Layout layout) const override;
  toolkit::TypeTag tag() const override { return toolkit::type_tag<SelectableTextState>(); }
  std::unique_ptr<toolkit::StateBase> state() const override {
    return toolkit::make_state<SelectableTextState>();
  }
  void operate(toolkit::Tree&, toolkit::Layout, toolkit::Operation&) override {}
  toolkit::EventStatus on_event(toolkit::Tree& tree, toolkit::EventContext& ctx,
                                toolkit::Layout layout, const toolkit::Event& event) override;
  bool holds_keyboard(const toolkit::Tree& tree) const override {
    return tree.state_as<SelectableTextState>(name()).focused;
  }
  // Focused, selecting, or showing a selection: a press elsewhere clears them.
  bool holds_pointer(const toolkit::Tree& tree) const override {
    const auto& st = tree.state_as<SelectableTextState>(name());
    return st.focused || st.dragging || st.anchor != st.head || st.highlight.has_value();
  }
  toolkit::Interaction mouse_interaction(const toolkit::Tree& tree, toolkit::Layout layout,
                                         const toolkit::Cursor& cursor,
                                         const toolkit::Rect& viewport) const override;
  std::unique_ptr<toolkit::Overlay> overlay(toolkit::Tree&, toolkit::Layout,
                                            toolkit::Vector) override {
    return nullptr;
  }
};

// The builder: selectable_text::selectable(spans).size(12).wrap(false)...
class Selectable {
 public:
  using message = toolkit::Never;
  explicit Selectable(std::vector<toolkit::Span> spans)
      : w_(std::make_unique<SelectableText>(std::move(spans))) {}

  Selectable&& font(toolkit::Font f) { return w_->font = std::move(f), std::move(*this); }
  Selectable&& text_color(toolkit::Color c) { return w_->text_color = c, std::move(*this); }
  Selectable&& selection_color(toolkit::Color c) {
    return w_->selection_color = c, std::move(*this);
  }
  Selectable&& size(float v) { return w_->text_size = v, std::move(*this); }
  Selectable&& wrap(bool v) { return w_->wrap = v, std::move(*this); }

  std::unique_ptr<toolkit::Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<SelectableText> w_;
};

inline Selectable selectable(std::vector<toolkit::Span> spans) {
  return Selectable(std::move(spans));
}

}  // namespace selectable_text

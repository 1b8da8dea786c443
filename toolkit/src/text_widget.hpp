// A span of text in one font, size and colour, unwrapped or word-wrapped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/element.hpp"

namespace toolkit {

constexpr float kDefaultTextSize = 16;

// The lines of a text's last layout, kept in its tree state: a frame that lays out the same
// text in the same font, size and width reuses them instead of measuring every word again.
struct TextLayoutCache {
  // These fields, down to the measurer, are the key under which the lines were broken; layout
  // compares every one of them.
  std::string content;
  Font font;
  float text_size = 0;
  Wrapping wrapping = Wrapping::Word;
  float max_width = 0;
  // Not owned, and compared by address only: a different measurer may give other widths, so its
  // lines are not reused.
  const TextMeasurer* measurer = nullptr;
  // Null until the first layout fills it, which layout treats as a miss. The list is const because
  // the widget holds the same one.
  std::shared_ptr<const std::vector<TextLine>> lines;
};

// A widget's settings are plain fields, set before layout. What should outlast the widget sits in
// the tree state, under the tag of TextLayoutCache.
class TextWidget final : public Widget {
 public:
  explicit TextWidget(std::string content) : content(std::move(content)) {}

  std::string content;
  Font font;
  // In the same units as the widths; the line height is worked out from it at layout and again at
  // draw, so it must not change between the two.
  float text_size = kDefaultTextSize;
  LineHeight line_height;
  std::optional<Color> color;  // absent: the enclosing text colour
  Wrapping wrapping = Wrapping::Word;
  Length width = Length::shrink();
  Length height = Length::shrink();
  Alignment align_x = Alignment::Start;
  Alignment align_y = Alignment::Start;

  const char* name() const override { return "text"; }
  Concerns concerns() const override { return kDrawsOnly; }
  // Must name the same type that state() makes, since layout checks this tag before it casts the
  // state.
  TypeTag tag() const override { return type_tag<TextLayoutCache>(); }
  std::unique_ptr<StateBase> state() const override { return make_state<TextLayoutCache>(); }
  Sizing size() const override { return {width, height}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  void operate(Tree& tree, Layout layout, Operation& op) override;
  // Ignoring every event leaves presses on the text for the widgets around it.
  EventStatus on_event(Tree&, EventContext&, Layout, const Event&) override {
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const Tree&, Layout, const Cursor&, const Rect&) const override {
    return Interaction::None;
  }

 private:
  // Byte ranges into content, so content must stay unchanged between layout and draw. Null before
  // any layout, in which case draw paints nothing.
  std::shared_ptr<const std::vector<TextLine>> lines_;  // from the last layout
};

// Builder for a TextWidget. Each setter writes straight into the owned widget and returns the
// builder as an rvalue, so calls chain on a temporary up to into_widget.
class Text {
 public:
  using message = Never;
  explicit Text(std::string content) : w_(std::make_unique<TextWidget>(std::move(content))) {}

  Text&& font(Font f) { return w_->font = std::move(f), std::move(*this); }
  Text&& size(float v) { return w_->text_size = v, std::move(*this); }
  Text&& line_height(LineHeight v) { return w_->line_height = v, std::move(*this); }
  // A bare number is a multiple of the text size, not a height in pixels.
  Text&& line_height(float relative) {
    return w_->line_height = LineHeight::relative(relative), std::move(*this);
  }
  Text&& color(Color c) { return w_->color = c, std::move(*this); }
  Text&& wrapping(Wrapping w) { return w_->wrapping = w, std::move(*this); }
  Text&& no_wrap() { return wrapping(Wrapping::None); }
  Text&& weight(Weight w) { return w_->font.weight = w, std::move(*this); }
  Text&& style(FontStyle s) { return w_->font.style = s, std::move(*this); }
  Text&& family(std::string f) { return w_->font.family = std::move(f), std::move(*this); }
  Text&& width(Length v) { return w_->width = v, std::move(*this); }
  Text&& height(Length v) { return w_->height = v, std::move(*this); }
  Text&& align_x(Alignment a) { return w_->align_x = a, std::move(*this); }
  Text&& align_y(Alignment a) { return w_->align_y = a, std::move(*this); }

  // Hands over the widget and leaves the builder empty; calling a setter afterwards would
  // dereference null.
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<TextWidget> w_;
};

inline Text text(std::string content) {
  return Text(std::move(content));
}

}  // namespace toolkit

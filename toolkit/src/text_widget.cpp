#include "toolkit/src/text_widget.hpp"

#include "toolkit/src/operation.hpp"

namespace toolkit {

Node TextWidget::layout(Tree&, LayoutContext& ctx, const Limits& limits) {
  Limits l = limits.width(width).height(height);
  lines_ = break_lines(ctx.measurer, font, text_size, content, wrapping, l.max().width);
  float w = 0;
  for (const auto& line : lines_) w = std::max(w, line.width);
  float h = float(lines_.size()) * line_height.pixels(text_size);
  return sized(limits, width, height, {w, h});
}

void TextWidget::draw(const Tree&, DrawContext& ctx, Layout layout) const {
  Rect b = layout.bounds();
  const float lh = line_height.pixels(text_size);
  FontMetrics fm = ctx.measurer.metrics(font, text_size);
  const float total = float(lines_.size()) * lh;
  float y = b.y + align(align_y, b.height, total);
  // The glyph box is centred in each line's height.
  const float baseline = (lh - (fm.ascent + fm.descent)) / 2 + fm.ascent;
  const Color c = color.value_or(ctx.text_color);
  for (const auto& line : lines_) {
    if (y + lh >= ctx.viewport.y && y <= ctx.viewport.bottom() && line.end > line.begin) {
      float x = b.x + align(align_x, b.width, line.width);
      ctx.painter.draw_text({x, y + baseline},
                            std::string_view(content).substr(line.begin, line.end - line.begin),
                            font, text_size, c);
    }
    y += lh;
  }
}

void TextWidget::operate(Tree&, Layout layout, Operation& op) {
  op.text(nullptr, layout.bounds(), content);
}

}  // namespace toolkit

/*
 * Breaks a string into lines, measures them and paints the ones in view. Layout runs first and
 * leaves the line list in lines_, which draw then reads. The same list is shared with the cache in
 * the tree state, so a later widget with equal inputs can take it over without breaking the text
 * again.
 */
#include "toolkit/src/text_widget.hpp"

#include <algorithm>

#include "toolkit/src/operation.hpp"

namespace toolkit {

Node TextWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  Limits l = limits.width(width).height(height);
  const float max_width = l.max().width;
  // Without a matching state in the tree the text still lays out; it just breaks its lines afresh.
  auto* cache = tree.tag == type_tag<TextLayoutCache>() && tree.state
                    ? &tree.state_as<TextLayoutCache>("text")
                    : nullptr;
  // The lines are offsets into the content, so they fit only an equal string. Whatever else feeds
  // break_lines must be compared here too, or stale breaks would be reused.
  if (cache && cache->lines && cache->measurer == &ctx.measurer && cache->font == font &&
      cache->text_size == text_size && cache->wrapping == wrapping &&
      cache->max_width == max_width && cache->content == content) {
    lines_ = cache->lines;
  } else {
    lines_ = std::make_shared<const std::vector<TextLine>>(
        break_lines(ctx.measurer, font, text_size, content, wrapping, max_width));
    if (cache) *cache = {content, font, text_size, wrapping, max_width, &ctx.measurer, lines_};
  }
  float w = 0;
  for (const auto& line : *lines_) w = std::max(w, line.width);
  // Line height is not part of the cache key because it changes only this product, not the breaks.
  float h = float(lines_->size()) * line_height.pixels(text_size);
  return sized(limits, width, height, {w, h});
}

void TextWidget::draw(const Tree&, DrawContext& ctx, Layout layout) const {
  Rect b = layout.bounds();
  const float lh = line_height.pixels(text_size);
  FontMetrics fm = ctx.measurer.metrics(font, text_size);
  if (!lines_) return;
  const float total = float(lines_->size()) * lh;
  float y = b.y + align(align_y, b.height, total);
  // The glyph box is centred in each line's height.
  const float baseline = (lh - (fm.ascent + fm.descent)) / 2 + fm.ascent;
  const Color c = color.value_or(ctx.text_color);
  // Only the lines in the viewport are drawn: a long text costs no more than a short one.
  const auto& lines = *lines_;
  std::size_t first = 0;
  if (lh > 0 && ctx.viewport.y - lh > y)
    first = std::min(lines.size(), std::size_t((ctx.viewport.y - lh - y) / lh));
  y += float(first) * lh;
  for (std::size_t i = first; i < lines.size() && y <= ctx.viewport.bottom(); ++i, y += lh) {
    const TextLine& line = lines[i];
    if (y + lh >= ctx.viewport.y && line.end > line.begin) {
      float x = b.x + align(align_x, b.width, line.width);
      ctx.painter.draw_text({x, y + baseline},
                            std::string_view(content).substr(line.begin, line.end - line.begin),
                            font, text_size, c);
    }
  }
}

void TextWidget::operate(Tree&, Layout layout, Operation& op) {
  op.text(nullptr, layout.bounds(), content);
}

}  // namespace toolkit

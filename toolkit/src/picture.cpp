/*
 * Turns encoded bytes into picture handles through one decoder shared by the whole process, and
 * sizes and draws such a handle as a widget.
 */
#include "toolkit/src/picture.hpp"

#include <mutex>

namespace toolkit {

namespace {
std::mutex decoder_mutex;
PictureDecoder& decoder() {
  static PictureDecoder d;
  return d;
}
PictureHandle decode(PictureFormat f, std::span<const unsigned char> bytes) {
  // Copied under the lock but called outside it, so a long decode blocks no other thread; the
  // decoder may thus run on several threads at once.
  PictureDecoder d;
  {
    std::lock_guard lock(decoder_mutex);
    d = decoder();
  }
  return d ? d(f, bytes) : nullptr;
}
}  // namespace

void install_picture_decoder(PictureDecoder d) {
  std::lock_guard lock(decoder_mutex);
  decoder() = std::move(d);
}

PictureHandle svg_from_bytes(std::span<const unsigned char> bytes) {
  return decode(PictureFormat::Svg, bytes);
}
PictureHandle image_from_bytes(std::span<const unsigned char> bytes) {
  return decode(PictureFormat::Raster, bytes);
}

Node PictureWidget::layout(Tree&, LayoutContext&, const Limits& limits) {
  // Without a handle the natural size is zero.
  Size natural = handle ? handle->natural_size() : Size{};
  return sized(limits, width, height, natural);
}

void PictureWidget::draw(const Tree&, DrawContext& ctx, Layout layout) const {
  if (!handle || !layout.bounds().intersects(ctx.viewport)) return;
  ctx.painter.draw_picture(handle, layout.bounds(), tint, opacity);
}

}  // namespace toolkit

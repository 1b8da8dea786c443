// SVG and raster pictures. The bytes are parsed once into a shared handle by a decoder the
// host installs (Qt's SVG renderer and image readers), so this layer stays free of Qt;
// the painter draws a handle at any size, tinted and faded.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "toolkit/src/element.hpp"

namespace toolkit {

// A parsed picture; what it holds is the host's.
class PictureData {
 public:
  virtual ~PictureData() = default;
  virtual Size natural_size() const = 0;
};

enum class PictureFormat : std::uint8_t { Svg, Raster };

// Parses bytes into a handle; null for bytes that do not decode or when no decoder is
// installed (headless tests without the host).
using PictureDecoder = std::function<PictureHandle(PictureFormat, std::span<const unsigned char>)>;
void install_picture_decoder(PictureDecoder decoder);
PictureHandle svg_from_bytes(std::span<const unsigned char> bytes);
PictureHandle image_from_bytes(std::span<const unsigned char> bytes);

class PictureWidget final : public Widget {
 public:
  PictureHandle handle;
  Length width = Length::shrink();  // shrink: the natural size
  Length height = Length::shrink();
  std::optional<Color> tint;  // every opaque pixel takes this colour
  float opacity = 1;

  const char* name() const override { return "picture"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override { return {width, height}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  EventStatus on_event(Tree&, EventContext&, Layout, const Event&) override {
    return EventStatus::Ignored;
  }
};

class Picture {
 public:
  using message = Never;
  explicit Picture(PictureHandle h) : w_(std::make_unique<PictureWidget>()) {
    w_->handle = std::move(h);
  }
  Picture&& width(Length v) { return w_->width = v, std::move(*this); }
  Picture&& height(Length v) { return w_->height = v, std::move(*this); }
  // A fixed square or rectangle, whatever the picture's own size.
  Picture&& size(float w, float h) {
    return w_->width = px(w), w_->height = px(h), std::move(*this);
  }
  Picture&& tint(Color c) { return w_->tint = c, std::move(*this); }
  Picture&& opacity(float v) { return w_->opacity = v, std::move(*this); }
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<PictureWidget> w_;
};

inline Picture picture(PictureHandle h) {
  return Picture(std::move(h));
}

}  // namespace toolkit

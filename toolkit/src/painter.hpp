// The drawing surface the widget tree paints on. The Qt host implements it with QPainter;
// tests can record the calls.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "toolkit/src/geometry.hpp"
#include "toolkit/src/text.hpp"

namespace toolkit {

struct Shadow {
  Color color = Color::transparent();
  Vector offset = {};
  float blur_radius = 0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

class PictureData;
class DisplayList;
using PictureHandle = std::shared_ptr<const PictureData>;

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void fill_rect(const Rect& r, const Radius& radius, Color color) = 0;
  // A border of `width` pixels drawn inside the rectangle.
  virtual void stroke_border(const Rect& r, const Radius& radius, float width, Color color) = 0;
  virtual void draw_shadow(const Rect& r, const Radius& radius, const Shadow& shadow) = 0;
  // One line of text whose baseline starts at `baseline`.
  virtual void draw_text(Point baseline, std::string_view text, const Font& font, float size,
                         Color color) = 0;
  // Clips are intersected with the enclosing clip; pushes and pops pair up.
  virtual void push_clip(const Rect& r) = 0;
  virtual void pop_clip() = 0;
  virtual void push_translation(Vector v) = 0;
  virtual void pop_translation() = 0;
  // For replaying recorded calls, each of which carries its own clip: replaces the clip set
  // by the last call (none at first; nothing ends it). Painters that can set a clip outright
  // do that, the rest push and pop.
  virtual void replace_clip(const std::optional<Rect>& clip) {
    if (replaced_clip_) pop_clip();
    replaced_clip_ = clip.has_value();
    if (clip) push_clip(*clip);
  }
  // For replaying: the next calls' pixels are wanted only inside this area (none: all of
  // them), so a painter may leave out glyphs that lie wholly outside it. Pixels outside the
  // area must be left as the paint's own clip would leave them.
  virtual void limit_to(const std::optional<Rect>& area) { (void)area; }
  // The list this painter records into, when it is one.
  virtual DisplayList* recording() { return nullptr; }
  // A parsed picture scaled into the rectangle; painters that cannot draw one skip it.
  virtual void draw_picture(const PictureHandle& picture, const Rect& r, std::optional<Color> tint,
                            float opacity) {
    (void)picture, (void)r, (void)tint, (void)opacity;
  }

 private:
  bool replaced_clip_ = false;
};

}  // namespace toolkit

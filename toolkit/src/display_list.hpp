// What one frame draws, recorded as a list of drawing calls in window coordinates, each with
// the clip it was drawn under and the area it can touch. The host compares a frame's list
// with the one on screen and repaints only the area where they differ.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/painter.hpp"

namespace toolkit {

// What few calls carry besides the common fields: the rounding of a rounded shape, a
// shadow, a picture's tint and opacity. Kept in a table of the list's own.
struct DisplayExtra {
  Radius radius;
  Shadow shadow;              // shadows
  std::optional<Color> tint;  // pictures
  float opacity = 1;          // pictures
};

// What a call without an extra has: square corners, no shadow, no tint, fully opaque.
inline const DisplayExtra kNoExtra{};

// One call, in little memory: a frame lists hundreds, and each frame's list is written,
// compared and read again.
struct DisplayOp {
  enum class Kind : std::uint8_t { Fill, Border, Shadow, Text, Picture };
  Kind kind = Kind::Fill;
  std::uint16_t font = 0;  // texts, in the list's font table
  float width = 0;         // border width; text size
  Rect rect;               // the shape (fills, borders, shadows, pictures)
  Rect clip;               // the clip in force, in window coordinates
  Rect reach;              // the pixels it can touch: its extent inside the clip
  Color color;
  Point baseline;                              // texts
  std::uint32_t text_at = 0, text_length = 0;  // texts, in the list's text pool
  std::uint32_t picture = 0;                   // pictures, in the list's picture table
  std::uint32_t extra = 0;  // one past its extra in the list's table; 0: none (square, plain)
  std::uint64_t hash = 0;
};

class DisplayList final : public Painter {
 public:
  // Everything drawn is clipped to the viewport.
  explicit DisplayList(Rect viewport = {});

  void fill_rect(const Rect& r, const Radius& radius, Color color) override;
  void stroke_border(const Rect& r, const Radius& radius, float width, Color color) override;
  void draw_shadow(const Rect& r, const Radius& radius, const Shadow& shadow) override;
  void draw_text(Point baseline, std::string_view text, const Font& font, float size,
                 Color color) override;
  void push_clip(const Rect& r) override;
  void pop_clip() override;
  void push_translation(Vector v) override;
  void pop_translation() override;
  void draw_picture(const PictureHandle& picture, const Rect& r, std::optional<Color> tint,
                    float opacity) override;

  // Room for as much as another list holds (the last frame's, say).
  void reserve_like(const DisplayList& other);
  // Empty again, for another viewport, under a new number; the room it had stays, so a list
  // used frame after frame needs no new memory.
  void reset(Rect viewport);
  const std::vector<DisplayOp>& ops() const { return ops_; }
  DisplayList* recording() override { return this; }

  // Parts of a frame that draw as they did last frame can be copied from that frame's list
  // instead of being drawn again. A list names itself by a number no other list has.
  std::uint64_t serial() const { return serial_; }
  void set_previous(const DisplayList* previous) { previous_ = previous; }
  bool has_previous() const { return previous_ != nullptr; }
  // The calls [begin, end) of the list with that number, if it is the previous one; false
  // when it is not.
  bool copy_from_previous(std::uint64_t serial, std::size_t begin, std::size_t end);
  // The runs of calls copied so: `count` calls of the list numbered `copied_from()`, from its
  // call `from` on, here from `to` on. They are the same calls, so a comparison with that list
  // need not look at them.
  struct CopiedRun {
    std::size_t from = 0, to = 0, count = 0;
  };
  std::span<const CopiedRun> copied() const { return copied_; }
  std::uint64_t copied_from() const { return copied_from_; }
  // Where drawing stands now: the clip in force and the translation.
  const Rect& current_clip() const { return clips_.back(); }
  Vector current_translation() const { return t_; }
  const Rect& viewport() const { return viewport_; }
  std::string_view text_of(const DisplayOp& op) const {
    return std::string_view(texts_).substr(op.text_at, op.text_length);
  }
  const Font& font_of(const DisplayOp& op) const { return fonts_[op.font]; }
  const PictureHandle& picture_of(const DisplayOp& op) const { return pictures_[op.picture]; }
  const DisplayExtra& extra_of(const DisplayOp& op) const {
    return op.extra == 0 ? kNoExtra : extras_[op.extra - 1];
  }

  // Draws the calls that reach into the areas, each once, under its own clip, in their order;
  // the painter keeps to the areas itself (the areas of one paint: whole pixels, apart).
  void replay(Painter& painter, std::span<const Rect> areas) const;
  void replay(Painter& painter, const Rect& area) const { replay(painter, std::span(&area, 1)); }

 private:
  void add(DisplayOp op, const DisplayExtra* extra = nullptr);
  void add_shape(DisplayOp::Kind kind, const Rect& r, const Radius& radius, float width,
                 Color color);
  std::uint16_t font_index(const Font& font);
  const Rect& clip() const { return clips_.back(); }

  Rect viewport_;
  std::uint64_t serial_;
  const DisplayList* previous_ = nullptr;
  std::vector<CopiedRun> copied_;
  std::uint64_t copied_from_ = 0;
  std::vector<DisplayOp> ops_;
  std::string texts_;
  std::vector<Font> fonts_;
  std::uint16_t last_font_ = 0;
  // The fonts of the list calls are copied from (numbered `copied_from_`) by their number
  // in this list, once looked up.
  static constexpr std::uint16_t kNoFont = 0xFFFF;
  std::vector<std::uint16_t> font_map_;
  std::vector<PictureHandle> pictures_;  // held, so a picture's address names it while listed
  std::vector<DisplayExtra> extras_;
  std::vector<Rect> clips_;
  std::vector<Vector> translations_;
  Vector t_;
};

// Whether two recorded calls draw the same pixels.
bool same_op(const DisplayList& a, const DisplayOp& x, const DisplayList& b, const DisplayOp& y);

// The areas where `after` draws differently from `before`: the reach of every call that is
// not part of a run of calls the two lists share in order (the calls `after` copied from
// `before`, and between them the longest run found within a bounded search). Pixels outside
// them come out the same from both lists. At most `limit` rectangles; more become their
// bounding box.
std::vector<Rect> damage(const DisplayList& before, const DisplayList& after,
                         std::size_t limit = 32);

}  // namespace toolkit

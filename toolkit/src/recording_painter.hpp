// A painter that records what was drawn, for tests that check drawing without pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/painter.hpp"

namespace toolkit {

// Positions are stored with the translations in force at the call already added, so a test
// compares final places. Each kind has its own list: order is kept within a list, not between a
// fill and a text, say.
class RecordingPainter final : public Painter {
 public:
  struct Fill {
    Rect rect;
    Radius radius;
    Color color;
  };
  // The border's radius is not kept.
  struct Stroke {
    Rect rect;
    float width;
    Color color;
  };
  struct TextRun {
    Point baseline;  // with translations applied
    std::string text;
    Font font;
    float size;
    Color color;
  };
  struct PictureDraw {
    Rect rect;
    std::optional<Color> tint;
    float opacity;
  };
  std::vector<Fill> fills;
  std::vector<Stroke> strokes;
  std::vector<TextRun> texts;
  std::vector<PictureDraw> pictures;
  std::vector<Rect> clips;  // every clip pushed
  // Clips open now; back at 0 once every push has had its pop.
  int depth = 0;

  void fill_rect(const Rect& r, const Radius& radius, Color c) override {
    fills.push_back({r.translated(t_), radius, c});
  }
  void stroke_border(const Rect& r, const Radius&, float w, Color c) override {
    strokes.push_back({r.translated(t_), w, c});
  }
  // Shadows leave no record.
  void draw_shadow(const Rect&, const Radius&, const Shadow&) override {}
  void draw_text(Point b, std::string_view text, const Font& f, float size, Color c) override {
    texts.push_back({b + t_, std::string(text), f, size, c});
  }
  void draw_picture(const PictureHandle&, const Rect& r, std::optional<Color> tint,
                    float opacity) override {
    pictures.push_back({r.translated(t_), tint, opacity});
  }
  void push_clip(const Rect& r) override {
    clips.push_back(r.translated(t_));
    ++depth;
  }
  void pop_clip() override { --depth; }
  // Translations add up: (10, 0) and then (0, 5) record at (10, 5), and one pop returns to (10,
  // 0). The old sum is saved, not subtracted back, so floats return exactly.
  void push_translation(Vector v) override {
    stack_.push_back(t_);
    t_ = t_ + v;
  }
  // Needs a matching push before it, since it reads the top of the stack.
  void pop_translation() override {
    t_ = stack_.back();
    stack_.pop_back();
  }

 private:
  Vector t_;
  std::vector<Vector> stack_;
};

}  // namespace toolkit

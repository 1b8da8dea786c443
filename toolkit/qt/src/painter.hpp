// The painter of the widget tree over a QPainter (raster).
#pragma once

#include <QList>
#include <QPainter>
#include <QPointF>

#include <optional>
#include <vector>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/src/painter.hpp"

namespace toolkit::qt {

class QtPainter final : public Painter {
 public:
  QtPainter(QPainter& p, const QtTextMeasurer& m);

  void fill_rect(const Rect& r, const Radius& radius, Color color) override;
  void stroke_border(const Rect& r, const Radius& radius, float width, Color color) override;
  void draw_shadow(const Rect& r, const Radius& radius, const Shadow& shadow) override;
  void draw_text(Point baseline, std::string_view text, const Font& font, float size,
                 Color color) override;
  void push_clip(const Rect& r) override;
  void pop_clip() override;
  void push_translation(Vector v) override;
  void pop_translation() override;
  void replace_clip(const std::optional<Rect>& clip) override;
  void limit_to(const std::optional<Rect>& area) override { limit_ = area; }
  void draw_picture(const PictureHandle& picture, const Rect& r, std::optional<Color> tint,
                    float opacity) override;

 private:
  QPainter& p_;
  const QtTextMeasurer& m_;
  int saves_ = 0;
  std::optional<Color> pen_;  // the pen's colour, once text has set it
  std::optional<Rect> limit_;
  QList<quint32> glyphs_;
  QList<QPointF> positions_;
};

QColor to_qcolor(Color c);

}  // namespace toolkit::qt

// The painter of the widget tree over a QPainter (raster).
#pragma once

#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRegion>

#include <optional>
#include <vector>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/src/painter.hpp"

namespace toolkit::qt {

class QtPainter final : public Painter {
 public:
  // Over a painter the caller opened.
  QtPainter(QPainter& p, const QtTextMeasurer& m);
  // Over a window's picture in the middle of its paint: fills and text go straight into
  // `target`'s pixels inside `area`, and a painter on `device` (which paints into `target`) is
  // opened only for what needs Qt: borders, shadows, pictures, large see-through fills.
  QtPainter(QPaintDevice& device, QImage& target, const QRegion& area, const QtTextMeasurer& m);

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
  // Where the painter's clip lies in the target's pixels, as Qt rounds a clip rectangle.
  struct DeviceClip {
    bool on = false;
    QRect rect;
  };
  DeviceClip device_clip(const Rect& r) const;
  void take_target(QImage& image);
  // Qt's painter, opened on first use when this painter was made over a window's picture.
  QPainter& painter();
  void apply_state();      // the opened painter's origin and clip from this painter's own
  QPointF origin() const;  // where the drawing's origin lies in the target's pixels
  // Fills, square or rounded, and text go straight into the target's pixels when the painter
  // only moves what it draws; the glyphs are Qt's own coverage (Face::mask), blended as Qt
  // blends them.
  bool direct() const;
  void fill_direct(const Rect& r, const Radius& radius, Color color);
  static constexpr double kDirectBlendArea = 32768;  // pixels
  void blit(const Face::Mask& mask, const std::uint8_t* coverage, int x, int y, QRgb premultiplied);

  QPainter* p_ = nullptr;
  std::optional<QPainter> lazy_;
  const QtTextMeasurer& m_;
  QPaintDevice* lazy_device_ = nullptr;  // set when the painter opens only when needed
  QPointF offset_;                       // the moves pushed, for the painter opened late
  int saves_ = 0;
  std::optional<Color> pen_;  // the pen's colour, once text has set it
  std::optional<Rect> limit_;
  QList<quint32> glyphs_;
  QList<QPointF> positions_;
  std::vector<std::pair<char32_t, int>> run_masks_;
  // Makes the masks the text from byte `i` on (the pen at `x`) still lacks, in one go.
  void make_run_masks(std::string_view text, std::size_t i, double x, double baseline_y,
                      const Font& font, float size, double origin_x);
  QImage* target_ = nullptr;  // the raster picture painted, when text can be blitted into it
  uchar* target_bits_ = nullptr;
  qsizetype target_stride_ = 0;
  QRgb opaque_ = 0;      // the alpha byte a picture without alpha keeps
  QRegion system_clip_;  // the paint's own area in the target's pixels; empty for all
  DeviceClip clip_;
  struct Saved {
    DeviceClip clip;
    QPointF offset;
  };
  std::vector<Saved> saved_;
};

QColor to_qcolor(Color c);

}  // namespace toolkit::qt

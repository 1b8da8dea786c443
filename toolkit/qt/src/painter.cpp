#include "toolkit/qt/src/painter.hpp"

#include "toolkit/qt/src/pictures.hpp"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace toolkit::qt {

namespace {

QRectF to_qrect(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

// A rectangle with its own radius per corner, each limited to half the shorter side.
QPainterPath rounded(const QRectF& r, const Radius& rad) {
  QPainterPath path;
  if (rad.is_zero()) {
    path.addRect(r);
    return path;
  }
  const qreal lim = std::min(r.width(), r.height()) / 2;
  auto c = [&](float v) { return std::clamp<qreal>(v, 0, lim); };
  const qreal tl = c(rad.top_left), tr = c(rad.top_right), br = c(rad.bottom_right),
              bl = c(rad.bottom_left);
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  if (tr > 0) path.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) path.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) path.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  if (tl > 0) path.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
  path.closeSubpath();
  return path;
}

Radius shrunk(const Radius& r, float by) {
  auto s = [&](float v) { return std::max(0.0f, v - by); };
  return {s(r.top_left), s(r.top_right), s(r.bottom_right), s(r.bottom_left)};
}

}  // namespace

QColor to_qcolor(Color c) {
  QColor q;
  q.setRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f));
  return q;
}

QtPainter::QtPainter(QPainter& p, const QtTextMeasurer& m) : p_(p), m_(m) {
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.setRenderHint(QPainter::TextAntialiasing, true);
}

void QtPainter::fill_rect(const Rect& r, const Radius& radius, Color color) {
  if (radius.is_zero()) {
    p_.fillRect(to_qrect(r), to_qcolor(color));
    return;
  }
  p_.fillPath(rounded(to_qrect(r), radius), to_qcolor(color));
}

void QtPainter::stroke_border(const Rect& r, const Radius& radius, float width, Color color) {
  // The border is the ring between the outer shape and the shape inset by its width, so a
  // 1-pixel border covers exactly one pixel inside the bounds.
  QRectF outer = to_qrect(r);
  QRectF inner = outer.adjusted(width, width, -width, -width);
  QPainterPath ring = rounded(outer, radius);
  if (inner.width() > 0 && inner.height() > 0)
    ring = ring.subtracted(rounded(inner, shrunk(radius, width)));
  p_.fillPath(ring, to_qcolor(color));
}

void QtPainter::draw_shadow(const Rect& r, const Radius& radius, const Shadow& shadow) {
  // A soft shadow from a few widening, fading layers; exact blur is not needed here.
  const int steps = std::max(1, int(std::ceil(shadow.blur_radius / 2)));
  Rect base = r.translated(shadow.offset);
  for (int i = steps; i >= 1; --i) {
    float grow = shadow.blur_radius * float(i) / float(steps);
    Color c = shadow.color.with_alpha(shadow.color.a / float(steps + 1));
    Radius rr = {radius.top_left + grow, radius.top_right + grow, radius.bottom_right + grow,
                 radius.bottom_left + grow};
    fill_rect(base.expanded(grow), rr, c);
  }
  fill_rect(base, radius, shadow.color.with_alpha(shadow.color.a / float(steps + 1)));
}

void QtPainter::draw_text(Point baseline, std::string_view text, const Font& font, float size,
                          Color color) {
  // Glyphs are placed at the measured advances, so drawing matches layout exactly; runs
  // change face where the font lacks a character.
  if (!pen_ || !(*pen_ == color)) {
    p_.setPen(to_qcolor(color));
    pen_ = color;
  }
  const Face& primary = m_.primary(font);
  double x = baseline.x;
  std::size_t i = 0;
  while (i < text.size()) {
    // The lists keep their room from run to run: a run's copy of them is gone by the next.
    glyphs_.resize(0);
    positions_.resize(0);
    const Face* face = nullptr;
    while (i < text.size()) {
      std::size_t k = i;
      const char32_t c = next_char(text, k);
      const Face* f = c < 0x80 && primary.covers(c) ? &primary : &m_.face_for(font, c);
      if (face != nullptr && f != face) break;
      face = f;
      const double scale = double(size) / f->units_per_em();
      // A glyph whose ink (and its antialiased edge) misses the wanted area is left out.
      bool wanted = true;
      if (limit_) {
        if (const auto ink = f->ink_units(c)) {
          const Rect box{float(x + ink->x * scale) - 1,
                         float(baseline.y - ink->bottom() * scale) - 1,
                         float(ink->width * scale) + 2, float(ink->height * scale) + 2};
          wanted = box.intersects(*limit_);
        }
      }
      if (wanted) {
        glyphs_.push_back(f->glyph(c));
        positions_.push_back({x, baseline.y});
      }
      x += double(f->advance_units(c)) * scale;
      i = k;
    }
    if (glyphs_.isEmpty()) continue;
    QGlyphRun run;
    run.setRawFont(face->at_size(size));
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    p_.drawGlyphRun(QPointF(0, 0), run);
  }
}

void QtPainter::push_clip(const Rect& r) {
  p_.save();
  ++saves_;
  p_.setClipRect(to_qrect(r), Qt::IntersectClip);
}

void QtPainter::pop_clip() {
  if (saves_ == 0) return;
  p_.restore();
  --saves_;
  pen_.reset();  // the pen went back with the rest of the state
}

void QtPainter::replace_clip(const std::optional<Rect>& clip) {
  // Qt keeps the paint event's own area apart from this clip and applies both.
  if (clip)
    p_.setClipRect(to_qrect(*clip), Qt::ReplaceClip);
  else
    p_.setClipping(false);
}

void QtPainter::push_translation(Vector v) {
  p_.save();
  ++saves_;
  p_.translate(v.x, v.y);
}

void QtPainter::pop_translation() {
  pop_clip();
}

void QtPainter::draw_picture(const PictureHandle& picture, const Rect& r, std::optional<Color> tint,
                             float opacity) {
  const qreal dpr = p_.device() ? p_.device()->devicePixelRatioF() : 1;
  QSize px(int(std::ceil(r.width * dpr)), int(std::ceil(r.height * dpr)));
  QImage img = render_picture(*picture, px, tint);
  if (img.isNull()) return;
  img.setDevicePixelRatio(dpr);
  const qreal before = p_.opacity();
  p_.setOpacity(before * std::clamp(opacity, 0.0f, 1.0f));
  p_.drawImage(QRectF(r.x, r.y, r.width, r.height), img);
  p_.setOpacity(before);
}

}  // namespace toolkit::qt

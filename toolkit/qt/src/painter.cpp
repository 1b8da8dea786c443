#include "toolkit/qt/src/painter.hpp"

#include "platform/src/utf8.hpp"
#include "toolkit/qt/src/blend.hpp"
#include "toolkit/qt/src/pictures.hpp"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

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

QtPainter::QtPainter(QPainter& p, const QtTextMeasurer& m) : p_(&p), m_(m) {
  p_->setRenderHint(QPainter::Antialiasing, true);
  p_->setRenderHint(QPainter::TextAntialiasing, true);
  // A widget's painter draws into its window's backing picture; the engine knows which.
  QPaintEngine* engine = p_->paintEngine();
  QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
  if (device != nullptr && device->devType() == QInternal::Image) {
    take_target(*static_cast<QImage*>(device));
    if (target_ != nullptr) system_clip_ = engine->systemClip();
  }
  // A clip the caller set before holds until the first clip of ours replaces it.
  if (target_ != nullptr && p_->hasClipping()) {
    const QRegion set = p_->clipRegion();
    if (set.rectCount() == 1)
      clip_ = {true, p_->deviceTransform().mapRect(set.boundingRect())};
    else
      target_ = nullptr;
  }
}

QtPainter::QtPainter(QPaintDevice& device, QImage& target, const QRegion& area,
                     const QtTextMeasurer& m)
    : m_(m), lazy_device_(&device) {
  take_target(target);
  system_clip_ = area;
  if (target_ != nullptr) return;
  // A picture this painter cannot write into (a scaled one) gets Qt's painter from the start,
  // used as one the caller opened: Qt keeps the clips and moves, in the picture's own pixels.
  lazy_device_ = nullptr;
  p_ = &lazy_.emplace(&device);
  p_->setRenderHint(QPainter::Antialiasing, true);
  p_->setRenderHint(QPainter::TextAntialiasing, true);
}

void QtPainter::take_target(QImage& image) {
  const bool format = image.format() == QImage::Format_RGB32 ||
                      image.format() == QImage::Format_ARGB32_Premultiplied;
  // Writing into a shared picture would first copy it away from the painter's engine.
  if (!format || !image.isDetached() || image.devicePixelRatio() != 1) return;
  target_ = &image;
  target_bits_ = image.bits();
  target_stride_ = image.bytesPerLine();
  opaque_ = image.format() == QImage::Format_RGB32 ? 0xff000000u : 0;
}

QPainter& QtPainter::painter() {
  if (p_ != nullptr) return *p_;
  // Opened on the window in the middle of its paint: Qt keeps it to the paint's area.
  p_ = &lazy_.emplace(lazy_device_);
  p_->setRenderHint(QPainter::Antialiasing, true);
  p_->setRenderHint(QPainter::TextAntialiasing, true);
  apply_state();
  return *p_;
}

void QtPainter::apply_state() {
  if (p_ == nullptr || lazy_device_ == nullptr) return;
  p_->setTransform(QTransform::fromTranslate(offset_.x(), offset_.y()));
  if (clip_.on)
    p_->setClipRect(QRectF(clip_.rect).translated(-offset_), Qt::ReplaceClip);
  else
    p_->setClipping(false);
}

QPointF QtPainter::origin() const {
  if (lazy_device_ != nullptr) return offset_;
  const QTransform t = p_->deviceTransform();
  return {t.dx(), t.dy()};
}

QtPainter::DeviceClip QtPainter::device_clip(const Rect& r) const {
  const QPointF o = origin();
  const QRectF d = to_qrect(r).translated(o);
  const int x1 = qRound(d.left()), y1 = qRound(d.top());
  const int x2 = qRound(d.right()), y2 = qRound(d.bottom());
  return {true, QRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1))};
}

bool QtPainter::direct() const {
  if (target_ == nullptr) return false;
  if (lazy_device_ != nullptr) return true;  // only this painter moves or clips the lazy one
  return p_->deviceTransform().type() <= QTransform::TxTranslate && p_->opacity() == 1 &&
         p_->compositionMode() == QPainter::CompositionMode_SourceOver;
}

namespace {

// `one` for each piece of `area` inside the paint's own area (all of it when that is empty).
template <class One>
void each_piece(const QRegion& paint_area, const QRect& area, const One& one) {
  if (paint_area.isEmpty()) {
    one(area);
    return;
  }
  for (const QRect& r : paint_area) {
    const QRect piece = area & r;
    if (!piece.isEmpty()) one(piece);
  }
}

// How much of the pixel [p, p + 1) the span [from, to) covers.
inline double covered(int p, double from, double to) {
  return std::clamp(std::min(to, double(p) + 1) - std::max(from, double(p)), 0.0, 1.0);
}

// A share of a pixel in [0, 1] as a coverage byte, rounded half up as std::lround rounds it,
// without the library call that a fill's every edge pixel would make.
inline unsigned coverage_of(double share) {
  const double v = share * 255;
  const unsigned whole = unsigned(v);
  return whole + (v - double(whole) >= 0.5 ? 1 : 0);
}

}  // namespace

void QtPainter::blit(const Face::Mask& mask, const std::uint8_t* coverage, int x, int y, QRgb pen) {
  if (mask.width <= 0) return;
  QRect area(x + mask.left, y + mask.top, mask.width, mask.height);
  area &= target_->rect();
  if (clip_.on) area &= clip_.rect;
  if (area.isEmpty()) return;
  uchar* bits = target_bits_;
  const qsizetype stride = target_stride_;
  const auto one = [&](const QRect& piece) {
    const std::uint8_t* cov = coverage + std::ptrdiff_t(piece.top() - y - mask.top) * mask.width +
                              (piece.left() - x - mask.left);
    blend::by_coverage(bits + stride * piece.top() + qsizetype(piece.left()) * 4, stride,
                       piece.width(), piece.height(), cov, mask.width, pen, opaque_);
  };
  each_piece(system_clip_, area, one);
}

namespace {

// One rounded corner of a fill, in the target's pixels: the square [x0, x1) x [y0, y1) it cuts
// from, and the centre and radius of its arc.
struct Corner {
  double x0, x1, y0, y1;
  double cx, cy, r;
};

// How much of the pixel (x, y) the corner cuts away: the part of the pixel inside the corner's
// square and outside its arc, summed over narrow columns across the pixel.
double cut_by(const Corner& k, int x, int y) {
  const double from = std::max(double(x), k.x0), to = std::min(double(x) + 1, k.x1);
  const double top = std::max(double(y), k.y0), bottom = std::min(double(y) + 1, k.y1);
  if (!(to > from && bottom > top)) return 0;
  // The part of the square in the pixel lies wholly inside the arc, or wholly outside it.
  const double near_x = std::abs(k.cx - std::clamp(k.cx, from, to));
  const double near_y = std::abs(k.cy - std::clamp(k.cy, top, bottom));
  const double far_x = std::max(std::abs(k.cx - from), std::abs(k.cx - to));
  const double far_y = std::max(std::abs(k.cy - top), std::abs(k.cy - bottom));
  if (far_x * far_x + far_y * far_y <= k.r * k.r) return 0;
  if (near_x * near_x + near_y * near_y >= k.r * k.r) return (to - from) * (bottom - top);
  constexpr int kColumns = 32;
  const double step = (to - from) / kColumns;
  const bool upper = k.cy > k.y0;  // the arc bounds the corner's square from below
  double cut = 0;
  for (int i = 0; i < kColumns; ++i) {
    const double d = k.cx - (from + (i + 0.5) * step);
    const double rise = std::sqrt(std::max(0.0, k.r * k.r - d * d));
    // The square's part outside the arc in this column, as a span of rows.
    const double a = upper ? k.y0 : k.cy + rise, b = upper ? k.cy - rise : k.y1;
    cut += std::max(0.0, std::min(b, bottom) - std::max(a, top));
  }
  return cut * step;
}

// A corner measured from the pixel its square starts in: the cuts of its pixels then depend on
// its radius, which of the four it is and where in that pixel it starts, not on where it lies.
struct PlacedCorner {
  Corner own;   // in the pixels from (x, y)
  int x, y;     // the pixel its square starts in
  int columns;  // the pixels its square reaches, across and down
  int rows;
  const std::vector<double>* cuts = nullptr;  // by row, then column; none: worked out per pixel
};

// The cuts of recent corners' pixels, kept from fill to fill: the rows of a list lay their
// rounded shades at the same places within their pixels, one frame after another, and a pixel
// on an arc costs some hundred steps to cut.
class CornerCuts {
 public:
  // The cuts of the corner's pixels, made now where none are kept; none for a corner too large
  // to keep (a clip would mostly leave it unpainted). `keep` marks the entries this fill holds,
  // which the corners after it must not replace.
  const std::vector<double>* of(const PlacedCorner& c, unsigned& keep) {
    if (c.own.r > kLargest) return nullptr;
    const bool right = c.own.cx == c.own.x0, lower = c.own.cy == c.own.y0;
    for (std::size_t i = 0; i < kEntries; ++i) {
      Entry& e = entries_[i];
      if (e.made && e.r == c.own.r && e.x0 == c.own.x0 && e.y0 == c.own.y0 && e.right == right &&
          e.lower == lower) {
        keep |= 1u << i;
        return &e.cuts;
      }
    }
    std::size_t i = next_;
    while (keep & (1u << i)) i = (i + 1) % kEntries;
    next_ = (i + 1) % kEntries;
    Entry& e = entries_[i];
    e = {true, c.own.r, c.own.x0, c.own.y0, right, lower, std::move(e.cuts)};
    e.cuts.resize(std::size_t(c.columns) * std::size_t(c.rows));
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.columns; ++x)
        e.cuts[std::size_t(y * c.columns + x)] = cut_by(c.own, x, y);
    keep |= 1u << i;
    return &e.cuts;
  }

 private:
  static constexpr double kLargest = 16;
  static constexpr std::size_t kEntries = 8;
  struct Entry {
    bool made = false;
    double r = 0, x0 = 0, y0 = 0;
    bool right = false, lower = false;
    std::vector<double> cuts;
  };
  Entry entries_[kEntries];
  std::size_t next_ = 0;
};

CornerCuts& corner_cuts() {
  // Painting happens on the window's thread; each thread keeps its own.
  static thread_local CornerCuts cuts;
  return cuts;
}

}  // namespace

void QtPainter::fill_direct(const Rect& r, const Radius& radius, Color color) {
  // Each pixel gets the share of it the shape covers, as Qt's antialiased fill gives it.
  const QPointF o = origin();
  const double left = double(r.x) + o.x(), top = double(r.y) + o.y();
  const double right = left + double(r.width), bottom = top + double(r.height);
  if (!(right > left && bottom > top)) return;
  QRect area(QPoint(int(std::floor(left)), int(std::floor(top))),
             QPoint(int(std::ceil(right)) - 1, int(std::ceil(bottom)) - 1));
  area &= target_->rect();
  if (clip_.on) area &= clip_.rect;
  if (area.isEmpty()) return;
  // Each radius is at most half the shorter side, as the shape Qt would fill has it.
  const double limit = std::min(double(r.width), double(r.height)) / 2;
  const auto radius_of = [&](float v) { return std::clamp(double(v), 0.0, limit); };
  const double tl = radius_of(radius.top_left), tr = radius_of(radius.top_right);
  const double br = radius_of(radius.bottom_right), bl = radius_of(radius.bottom_left);
  Corner corners[4];
  int corner_count = 0;
  const auto corner = [&](double rad, double x0, double y0, double cx, double cy) {
    if (rad > 0) corners[corner_count++] = {x0, x0 + rad, y0, y0 + rad, cx, cy, rad};
  };
  corner(tl, left, top, left + tl, top + tl);
  corner(tr, right - tr, top, right - tr, top + tr);
  corner(br, right - br, bottom - br, right - br, bottom - br);
  corner(bl, left, bottom - bl, left + bl, bottom - bl);
  PlacedCorner placed[4];
  unsigned kept = 0;
  for (int k = 0; k < corner_count; ++k) {
    const Corner& c = corners[k];
    PlacedCorner& p = placed[k];
    p.x = int(std::floor(c.x0));
    p.y = int(std::floor(c.y0));
    const double x0 = c.x0 - p.x, y0 = c.y0 - p.y;
    const bool right = c.cx == c.x0, lower = c.cy == c.y0;
    p.own = {x0, x0 + c.r, y0, y0 + c.r, right ? x0 : x0 + c.r, lower ? y0 : y0 + c.r, c.r};
    p.columns = int(std::ceil(p.own.x1));
    p.rows = int(std::ceil(p.own.y1));
    p.cuts = corner_cuts().of(p, kept);
  }
  const auto cut_of = [&](const PlacedCorner& p, int x, int y) {
    const int i = x - p.x, j = y - p.y;
    if (i < 0 || j < 0 || i >= p.columns || j >= p.rows) return 0.0;
    return p.cuts ? (*p.cuts)[std::size_t(j * p.columns + i)] : cut_by(p.own, i, j);
  };
  // The rows the corners reach: above `plain_from` and from `plain_to` on.
  const int plain_from = int(std::ceil(top + std::max(tl, tr)));
  const int plain_to = int(std::floor(bottom - std::max(bl, br)));
  const QRgb pen = to_qcolor(color).rgba64().premultiplied().toArgb32();
  const unsigned pen_alpha = qAlpha(pen);
  const int first_column = int(std::floor(left)), last_column = int(std::ceil(right)) - 1;
  const auto put = [&](QRgb& pixel, unsigned c) {
    if (c == 0) return;
    if (c == 255 && pen_alpha == 255) {
      pixel = pen;
      return;
    }
    pixel = blend::over(pen, c, pixel, opaque_);
  };
  const auto edge_of = [&](double down, int x) {
    return coverage_of(down * covered(x, left, right));
  };
  const auto one = [&](const QRect& piece) {
    // Whole rows of the pen are copied from the first one made: the copy runs wide.
    const QRgb* made = nullptr;
    for (int y = piece.top(); y <= piece.bottom(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(target_bits_ + target_stride_ * y);
      const double down = covered(y, top, bottom);
      int from = piece.left(), to = piece.right();
      if (corner_count > 0 && (y < plain_from || y >= plain_to)) {
        // A row the corners reach: the pixels under a corner by what it leaves of each, the
        // rest as any row.
        int left_end = first_column - 1, right_begin = last_column + 1;
        for (int k = 0; k < corner_count; ++k) {
          const Corner& c = corners[k];
          if (!(c.y1 > double(y) && c.y0 < double(y) + 1)) continue;
          if (c.x0 == left)
            left_end = std::max(left_end, int(std::ceil(c.x1)) - 1);
          else
            right_begin = std::min(right_begin, int(std::floor(c.x0)));
        }
        const auto by_pixel = [&](int a, int b) {
          for (int x = a; x <= b; ++x) {
            double c = down * covered(x, left, right);
            for (int k = 0; k < corner_count; ++k) c -= cut_of(placed[k], x, y);
            put(row[x], coverage_of(std::clamp(c, 0.0, 1.0)));
          }
        };
        by_pixel(from, std::min(to, left_end));
        by_pixel(std::max(from, right_begin), to);
        from = std::max(from, left_end + 1);
        to = std::min(to, right_begin - 1);
        if (from > to) continue;
        if (from == first_column) put(row[from++], edge_of(down, first_column));
        if (to == last_column && to >= from) put(row[to--], edge_of(down, last_column));
        const unsigned inner = coverage_of(down);
        if (inner == 255 && pen_alpha == 255)
          blend::fill(row + from, to - from + 1, pen);
        else
          blend::span(row + from, to - from + 1, pen, inner, opaque_);
        continue;
      }
      // The columns at the rectangle's two sides may be covered in part; those between whole.
      if (from == first_column) put(row[from++], edge_of(down, first_column));
      if (to == last_column && to >= from) put(row[to--], edge_of(down, last_column));
      if (from > to) continue;
      const unsigned inner = coverage_of(down);
      if (inner == 255 && pen_alpha == 255) {
        if (made != nullptr) {
          std::memcpy(row + from, made, std::size_t(to - from + 1) * sizeof(QRgb));
        } else {
          blend::fill(row + from, to - from + 1, pen);
          made = row + from;
        }
        continue;
      }
      blend::span(row + from, to - from + 1, pen, inner, opaque_);
    }
  };
  each_piece(system_clip_, area, one);
}

void QtPainter::fill_rect(const Rect& r, const Radius& radius, Color color) {
  // A large see-through fill is Qt's: its blend of a whole area runs wider than ours. Rounded
  // ones go straight into the picture too, so that a row's rounded background does not open
  // Qt's painter.
  if (direct() && (color.a >= 1 || double(r.width) * double(r.height) <= kDirectBlendArea)) {
    fill_direct(r, radius, color);
    return;
  }
  if (radius.is_zero()) {
    painter().fillRect(to_qrect(r), to_qcolor(color));
    return;
  }
  painter().fillPath(rounded(to_qrect(r), radius), to_qcolor(color));
}

void QtPainter::stroke_border(const Rect& r, const Radius& radius, float width, Color color) {
  // The border is the ring between the outer shape and the shape inset by its width, so a
  // 1-pixel border covers exactly one pixel inside the bounds.
  QRectF outer = to_qrect(r);
  QRectF inner = outer.adjusted(width, width, -width, -width);
  QPainterPath ring = rounded(outer, radius);
  if (inner.width() > 0 && inner.height() > 0)
    ring = ring.subtracted(rounded(inner, shrunk(radius, width)));
  painter().fillPath(ring, to_qcolor(color));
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

void QtPainter::make_run_masks(std::string_view text, std::size_t i, double x, double baseline_y,
                               const Font& font, float size, double origin_x) {
  // The ASCII glyphs of the rest of the text that the primary face draws, at the quarter steps
  // they fall on, as the drawing walk places them; made together before the first is drawn.
  const Face& primary = m_.primary(font);
  const double scale = double(size) / primary.units_per_em();
  run_masks_.clear();
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Past a character the face lacks (or one beyond ASCII), the walk's places are its own.
    if (c >= 0x80 || !primary.covers(c)) break;
    bool wanted = true;
    if (limit_) {
      if (const auto ink = primary.ink_units(c)) {
        const Rect box{float(x + ink->x * scale) - 1, float(baseline_y - ink->bottom() * scale) - 1,
                       float(ink->width * scale) + 2, float(ink->height * scale) + 2};
        wanted = box.intersects(*limit_);
      }
    }
    if (wanted) {
      const double at = x + origin_x;
      const double whole = std::floor(at);
      run_masks_.emplace_back(c,
                              std::min(Face::kQuarters - 1, int((at - whole) * Face::kQuarters)));
    }
    x += double(primary.advance_units(c)) * scale;
  }
  primary.make_ascii_masks(size, run_masks_);
}

void QtPainter::draw_text(Point baseline, std::string_view text, const Font& font, float size,
                          Color color) {
  // Glyphs are placed at the measured advances, so drawing matches layout exactly; runs
  // change face where the font lacks a character.
  const bool blitting = direct();
  if (!blitting && (!pen_ || !(*pen_ == color))) {
    painter().setPen(to_qcolor(color));
    pen_ = color;
  }
  const Face& primary = m_.primary(font);
  QPointF moved;  // where the painter's origin lies in the target's pixels
  QRgb premultiplied = 0;
  if (blitting) {
    moved = origin();
    premultiplied = to_qcolor(color).rgba64().premultiplied().toArgb32();
  }
  double x = baseline.x;
  std::size_t i = 0;
  while (i < text.size()) {
    // The lists keep their room from run to run: a run's copy of them is gone by the next.
    glyphs_.resize(0);
    positions_.resize(0);
    const Face* face = nullptr;
    float run_size = size;  // a glyph kept to its cell is drawn smaller, in a run of its own
    while (i < text.size()) {
      const platform::utf8::Decoded d = platform::utf8::decode(text, i);
      const char32_t c = d.code;
      const QtTextMeasurer::Setting set = c < 0x80 && primary.covers(c)
                                              ? QtTextMeasurer::Setting{&primary, size}
                                              : m_.setting(font, size, c);
      const Face* f = set.face;
      if (face != nullptr && (f != face || set.size != run_size)) break;
      face = f;
      run_size = set.size;
      const bool own_cell = set.size != size || set.dx != 0 || set.dy != 0;
      const double scale = double(size) / f->units_per_em();
      const double gx = x + set.dx;
      const double gy = baseline.y + set.dy;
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
      if (wanted && blitting) {
        const double at = gx + moved.x();
        const double whole = std::floor(at);
        const int quarter = std::min(Face::kQuarters - 1, int((at - whole) * Face::kQuarters));
        const Face::Mask* made = c < 0x80 ? f->made_mask(set.size, c, quarter) : nullptr;
        if (made == nullptr && c < 0x80)
          make_run_masks(text, i, x, baseline.y, font, size, moved.x());
        const Face::Mask& mask = made != nullptr ? *made : f->mask(set.size, c, quarter);
        blit(mask, f->coverage(mask), int(whole), qRound(gy + moved.y()), premultiplied);
      } else if (wanted) {
        glyphs_.push_back(f->glyph(c));
        positions_.push_back({gx, gy});
      }
      x += own_cell ? set.advance : double(f->advance_units(c)) * scale;
      i += d.length;
    }
    if (glyphs_.isEmpty()) continue;
    QGlyphRun run;
    run.setRawFont(face->at_size(run_size));
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    painter().drawGlyphRun(QPointF(0, 0), run);
  }
}

void QtPainter::push_clip(const Rect& r) {
  ++saves_;
  saved_.push_back({clip_, offset_});
  const DeviceClip d = device_clip(r);
  clip_ = {true, clip_.on ? (clip_.rect & d.rect) : d.rect};
  if (lazy_device_ != nullptr) {
    apply_state();
    return;
  }
  p_->save();
  p_->setClipRect(to_qrect(r), Qt::IntersectClip);
}

void QtPainter::pop_clip() {
  if (saves_ == 0) return;
  --saves_;
  clip_ = saved_.back().clip;
  offset_ = saved_.back().offset;
  saved_.pop_back();
  if (lazy_device_ != nullptr) {
    apply_state();
    return;
  }
  p_->restore();
  pen_.reset();  // the pen went back with the rest of the state
}

void QtPainter::replace_clip(const std::optional<Rect>& clip) {
  clip_ = clip ? device_clip(*clip) : DeviceClip{};
  if (lazy_device_ != nullptr) {
    apply_state();
    return;
  }
  // Qt keeps the paint event's own area apart from this clip and applies both.
  if (clip)
    p_->setClipRect(to_qrect(*clip), Qt::ReplaceClip);
  else
    p_->setClipping(false);
}

void QtPainter::push_translation(Vector v) {
  ++saves_;
  saved_.push_back({clip_, offset_});
  offset_ += QPointF(v.x, v.y);
  if (lazy_device_ != nullptr) {
    apply_state();
    return;
  }
  p_->save();
  p_->translate(v.x, v.y);
}

void QtPainter::pop_translation() {
  pop_clip();
}

void QtPainter::draw_picture(const PictureHandle& picture, const Rect& r, std::optional<Color> tint,
                             float opacity) {
  QPainter& qp = painter();
  const qreal dpr = qp.device() ? qp.device()->devicePixelRatioF() : 1;
  QSize px(int(std::ceil(r.width * dpr)), int(std::ceil(r.height * dpr)));
  QImage img = render_picture(*picture, px, tint);
  if (img.isNull()) return;
  img.setDevicePixelRatio(dpr);
  const qreal before = qp.opacity();
  qp.setOpacity(before * std::clamp(opacity, 0.0f, 1.0f));
  qp.drawImage(QRectF(r.x, r.y, r.width, r.height), img);
  qp.setOpacity(before);
}

}  // namespace toolkit::qt

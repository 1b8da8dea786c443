/*
 * Decodes picture bytes into shared handles and draws a handle as a premultiplied image of a
 * requested pixel size. install_pictures registers the decoder; render_picture later recovers the
 * decoded object behind a handle and asks it for the image. Each picture holds its own cache and
 * mutex, so renders of different pictures don't wait for each other.
 */
#include "toolkit/qt/src/pictures.hpp"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <mutex>
#include <tuple>

namespace toolkit::qt {

namespace {

class QtPicture final : public PictureData {
 public:
  QtPicture(PictureFormat f, const QByteArray& bytes) {
    if (f == PictureFormat::Svg)
      svg_ = std::make_unique<QSvgRenderer>(bytes);
    else
      image_ = QImage::fromData(bytes);
  }
  // A null svg_ marks a raster picture.
  bool valid() const { return svg_ ? svg_->isValid() : !image_.isNull(); }
  Size natural_size() const override {
    QSizeF s = svg_ ? QSizeF(svg_->defaultSize()) : QSizeF(image_.size());
    return {float(s.width()), float(s.height())};
  }
  QImage at(QSize size, std::optional<Color> tint) const {
    // Held through the render as well, so two threads can't use svg_ at once or draw the same
    // entry twice.
    std::lock_guard lock(mutex_);
    // The has_value flag keeps an untinted render apart from one tinted with all zeros.
    auto key =
        std::tuple{size.width(),       size.height(),      tint.has_value(),  tint ? tint->r : 0,
                   tint ? tint->g : 0, tint ? tint->b : 0, tint ? tint->a : 0};
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      // The inner scope ends the painter before img is shared with the cache.
      QPainter p(&img);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      if (svg_)
        svg_->render(&p, QRectF(0, 0, size.width(), size.height()));
      else
        p.drawImage(QRectF(0, 0, size.width(), size.height()), image_);
      if (tint) {
        // Keeps the picture's coverage and takes the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Alphas multiply: a half-covered pixel under a tint of alpha 0.5 ends at 0.25.
        p.fillRect(img.rect(), QColor::fromRgbF(tint->r, tint->g, tint->b, tint->a));
      }
    }
    // Checked before inserting, so the cache peaks at 33 images; copies already returned keep
    // their pixels.
    if (cache_.size() > 32) cache_.clear();
    cache_.emplace(key, img);
    return img;
  }

 private:
  std::unique_ptr<QSvgRenderer> svg_;
  QImage image_;
  mutable std::mutex mutex_;
  mutable std::map<std::tuple<int, int, bool, float, float, float, float>, QImage> cache_;
};

}  // namespace

void install_pictures() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_picture_decoder(
        [](PictureFormat f, std::span<const unsigned char> bytes) -> PictureHandle {
          // Copies the bytes, so the picture doesn't depend on the caller's buffer.
          QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
          auto p = std::make_shared<QtPicture>(f, data);
          if (!p->valid()) return nullptr;
          return p;
        });
  });
}

QImage render_picture(const PictureData& picture, QSize size, std::optional<Color> tint) {
  const auto* q = dynamic_cast<const QtPicture*>(&picture);
  // Another PictureData type, or a width or height of zero or less, yields a null image.
  if (q == nullptr || size.isEmpty()) return {};
  return q->at(size, tint);
}

}  // namespace toolkit::qt

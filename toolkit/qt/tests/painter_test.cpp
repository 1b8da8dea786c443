// Text the painter blits into a raster picture itself looks as Qt's own drawing of the same
// glyphs: the same coverage in the same pixels, cut by the same clips, blended the same way.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/qt/src/painter.hpp"
#include "toolkit/qt/testing/screen.hpp"

namespace toolkit::qt {
namespace {

// Glyph origins keep clear of the quarter-pixel steps, where Qt's rounding of a position to a
// step and ours may differ by a hair.
void draw_scene(Painter& painter) {
  const Font mono = Font::monospace();
  const Color ink = Color::rgb(0.9f, 0.85f, 0.3f);
  const char* words[] = {"lda", "#$0", "é;", "Wg"};
  const float fractions[] = {0, 0.3f, 0.55f, 0.8f};
  for (int i = 0; i < 4; ++i)
    painter.draw_text({10 + 40.0f * float(i) + fractions[i], 20.4f}, words[i], mono, 15, ink);
  // Faces of their own, a translucent pen and a larger size.
  painter.draw_text({10.3f, 44.6f}, "Bold", Font{"Hack", Weight::Bold, FontStyle::Normal}, 15,
                    Color::rgb(0.2f, 0.8f, 0.9f));
  painter.draw_text({70.55f, 44.6f}, "it", Font{"Hack", Weight::Normal, FontStyle::Italic}, 15,
                    Color::rgb(1, 1, 1).with_alpha(0.5f));
  painter.draw_text({100.8f, 50.4f}, "Ab", mono, 30, ink);
  // A clip with edges between pixels cuts glyphs through; a moved origin carries text and clip.
  painter.push_clip({12.4f, 56.3f, 37.6f, 10.2f});
  painter.draw_text({10.3f, 68.4f}, "clip", mono, 15, ink);
  painter.pop_clip();
  painter.push_translation({63, 2});
  painter.push_clip({0, 54, 40, 30});
  painter.draw_text({0.3f, 70.4f}, "moved", mono, 15, ink);
  painter.pop_clip();
  painter.pop_translation();
  painter.replace_clip(Rect{150.4f, 55, 20.3f, 30});
  painter.draw_text({145.55f, 72.4f}, "cut", mono, 15, ink);
  painter.replace_clip(std::nullopt);
}

// A format the painter draws into itself, or one it leaves to Qt; `clipped`, a clip the
// caller sets on the QPainter before, which holds until the scene's first clip of its own.
QImage paint_scene(QImage::Format format, bool clipped) {
  QImage image(200, 90, format);
  image.fill(QColor(20, 24, 30));
  {
    QPainter p(&image);
    if (clipped) p.setClipRect(QRect(20, 0, 100, 90));
    QtPainter painter(p, measurer());
    draw_scene(painter);
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

TEST(QtPainterText, BlittedGlyphsMatchQtsOwnDrawing) {
  testing::ensure_gui();
  const QColor background(20, 24, 30);
  for (const auto& [format, clipped] : {std::pair{QImage::Format_RGB32, false},
                                        std::pair{QImage::Format_ARGB32_Premultiplied, false},
                                        std::pair{QImage::Format_RGB32, true}}) {
    SCOPED_TRACE(std::to_string(int(format)) + (clipped ? " clipped" : ""));
    const QImage by_qt = paint_scene(QImage::Format_ARGB32, clipped);
    const QImage blitted = paint_scene(format, clipped);
    int inked = 0, worst = 0;
    for (int y = 0; y < by_qt.height(); ++y) {
      for (int x = 0; x < by_qt.width(); ++x) {
        const QRgb a = by_qt.pixel(x, y), b = blitted.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
        if (b != background.rgb()) ++inked;
      }
    }
    // Qt rounds its blend a little differently; a misplaced or unclipped glyph is far more.
    EXPECT_LE(worst, 2);
    EXPECT_GT(inked, clipped ? 150 : 400);
    testing::save_if_failed(blitted);
  }
}

}  // namespace
}  // namespace toolkit::qt

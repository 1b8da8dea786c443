// Fills and text the painter puts into a raster picture itself look as Qt's own drawing of
// them: the same coverage in the same pixels, cut by the same clips, blended the same way; and
// what it leaves to Qt, in the middle of its own drawing, lands where Qt alone puts it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/qt/src/blend.hpp"
#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/qt/src/painter.hpp"
#include "toolkit/qt/testing/screen.hpp"

#ifndef TOOLKIT_FALLBACK_PNG
#define TOOLKIT_FALLBACK_PNG "fallback.png"
#endif

namespace toolkit::qt {
namespace {

// Glyph origins keep clear of the quarter-pixel steps, where Qt's rounding of a position to a
// step and ours may differ by a hair.
void draw_scene(Painter& painter) {
  const Font mono = Font::monospace();
  const Color ink = Color::rgb(0.9f, 0.85f, 0.3f);
  // Fills with edges between pixels, opaque and translucent, under the text and over it.
  painter.fill_rect({5.3f, 3.7f, 60.4f, 22.2f}, {}, Color::rgb(0.1f, 0.2f, 0.6f));
  painter.fill_rect({30.8f, 6.1f, 9.03f, 17.46f}, {},
                    Color::rgb(0.9f, 0.3f, 0.2f).with_alpha(0.4f));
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
  painter.fill_rect({-2.5f, 57.25f, 30.5f, 4.5f}, {}, Color::rgb(0.3f, 0.7f, 0.3f));
  painter.draw_text({0.3f, 70.4f}, "moved", mono, 15, ink);
  // A rounded fill and a border are Qt's to draw, moved and clipped as the rest.
  painter.fill_rect({20.5f, 60.5f, 30, 12}, Radius::all(4), Color::rgb(0.8f, 0.8f, 0.8f));
  painter.stroke_border({1.5f, 72.5f, 30, 9}, {}, 1, Color::rgb(1, 0.5f, 0));
  painter.draw_text({24.3f, 82.4f}, "on", mono, 15, ink);
  painter.pop_clip();
  painter.pop_translation();
  painter.fill_rect({180.2f, 3.5f, 14.6f, 40.25f}, {}, Color::rgb(0.7f, 0.2f, 0.7f));
  // Rounded fills with edges between pixels: corners of their own sizes, see-through over the
  // text, radii past half the shorter side, and one cut by a clip through its corner.
  painter.fill_rect({150.3f, 4.6f, 25.7f, 18.2f}, {1.5f, 6.25f, 0, 9.4f},
                    Color::rgb(0.2f, 0.6f, 0.9f));
  painter.fill_rect({8.6f, 8.2f, 52.3f, 15.1f}, Radius::all(3.3f),
                    Color::rgb(0.95f, 0.9f, 0.4f).with_alpha(0.35f));
  painter.fill_rect({120.4f, 30.7f, 22.5f, 7.3f}, Radius::all(12), Color::rgb(0.8f, 0.3f, 0.3f));
  painter.push_clip({122.6f, 60.3f, 8.1f, 6.4f});
  painter.fill_rect({120.3f, 58.6f, 20, 20}, Radius::all(5.5f), Color::rgb(0.4f, 0.9f, 0.5f));
  painter.pop_clip();
  painter.replace_clip(Rect{150.4f, 55, 20.3f, 30});
  painter.draw_text({145.55f, 72.4f}, "cut", mono, 15, ink);
  painter.replace_clip(std::nullopt);
}

// How the scene is painted: over a QPainter the caller opened on a picture of `format`, with
// a clip of the caller's own (which holds until the scene's first clip) or without; or over the
// picture alone, with Qt's painter opened only where the scene needs it (from the start for a
// picture the painter cannot write into).
struct Way {
  QImage::Format format;
  bool clipped = false;
  bool late = false;
};

QImage paint_scene(const Way& way) {
  QImage image(200, 90, way.format);
  image.fill(QColor(20, 24, 30));
  if (way.late) {
    QtPainter painter(image, image, QRegion(), measurer());
    draw_scene(painter);
  } else {
    QPainter p(&image);
    if (way.clipped) p.setClipRect(QRect(20, 0, 100, 90));
    QtPainter painter(p, measurer());
    draw_scene(painter);
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

// Whether the pixel lies among the arcs of the scene's rounded fills: inside a corner's square,
// widened by a pixel for the edge's antialiasing.
bool on_arc(int x, int y) {
  struct Rounded {
    Rect r;
    float radius;  // the largest of its corners, limited to half the shorter side
  };
  static const Rounded fills[] = {{{150.3f, 4.6f, 25.7f, 18.2f}, 9.1f},
                                  {{8.6f, 8.2f, 52.3f, 15.1f}, 3.3f},
                                  {{120.4f, 30.7f, 22.5f, 7.3f}, 3.65f},
                                  {{120.3f, 58.6f, 20, 20}, 5.5f},
                                  {{83.5f, 62.5f, 30, 12}, 4}};
  const float px = float(x) + 0.5f, py = float(y) + 0.5f;
  for (const Rounded& f : fills) {
    const float reach = f.radius + 1.5f;
    const bool across = px < f.r.x + reach || px > f.r.right() - reach;
    const bool down = py < f.r.y + reach || py > f.r.bottom() - reach;
    if (across && down && f.r.expanded(1.5f).contains({px, py})) return true;
  }
  return false;
}

TEST(QtPainterPicture, DrawnIntoThePictureAsQtDrawsIt) {
  testing::ensure_gui();
  const QColor background(20, 24, 30);
  for (const Way& way :
       {Way{QImage::Format_RGB32}, Way{QImage::Format_ARGB32_Premultiplied},
        Way{QImage::Format_RGB32}, Way{QImage::Format_RGB32},
        Way{QImage::Format_ARGB32_Premultiplied}, Way{QImage::Format_ARGB32, false, true}}) {
    SCOPED_TRACE(std::to_string(int(way.format)) + (way.clipped ? " clipped" : "") +
                 (way.late ? " late" : ""));
    // A picture format the painter leaves to Qt: Qt draws everything.
    const QImage by_qt = paint_scene({QImage::Format_ARGB32, way.clipped});
    const QImage blitted = paint_scene(way);
    const bool clipped = way.clipped;
    int inked = 0, worst = 0, worst_on_arcs = 0;
    for (int y = 0; y < by_qt.height(); ++y) {
      for (int x = 0; x < by_qt.width(); ++x) {
        const QRgb a = by_qt.pixel(x, y), b = blitted.pixel(x, y);
        const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
        int& bound = on_arc(x, y) ? worst_on_arcs : worst;
        bound = std::max(bound, off);
        if (b != background.rgb()) ++inked;
      }
    }
    // Qt rounds its blend a little differently; a misplaced or unclipped glyph is far more.
    EXPECT_LE(worst, 2);
    // An arc's pixels get their exact share, which Qt's rasteriser gives a little less (up to a
    // sixteenth); a corner a pixel off is a quarter and more.
    EXPECT_LE(worst_on_arcs, 20);
    EXPECT_GT(inked, clipped ? 150 : 400);
    testing::save_if_failed(blitted);
  }
}

// Characters that neither Hack nor the system face has (CJK, emoji) come from an installed
// face that fontconfig finds for them, not as Hack's missing-glyph box.
TEST(GlyphFallback, CjkAndEmojiAreDrawnFromAnInstalledFace) {
  testing::ensure_gui();
  const Font mono = Font::monospace();
  const auto drawn = [&](std::string_view text, int width = 40) {
    QImage image(width, 36, QImage::Format_RGB32);
    image.fill(Qt::black);
    QtPainter painter(image, image, QRegion(), measurer());
    painter.draw_text({4, 27}, text, mono, 24, Color::rgb(1, 1, 1));
    return image;
  };
  const auto inked = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) > 96;
    return n;
  };
  const QImage box = drawn("\U0010FFFD");  // no face has it
  struct Case {
    const char* what;
    const char* text;
    char32_t code;
    bool installed;  // from an installed face; the system face has the rest
  };
  const Case cases[] = {
      {"a Han ideograph", "\u4e2d", 0x4e2d, true},
      {"hiragana", "\u304b", 0x304b, true},
      {"katakana", "\u30ab", 0x30ab, true},
      {"a Hangul syllable", "\ud55c", 0xd55c, true},
      {"a rocket", "\U0001F680", 0x1f680, true},
      {"a party popper", "\U0001F389", 0x1f389, true},
      {"thumbs up", "\U0001F44D", 0x1f44d, true},
      {"a grinning face", "\U0001F600", 0x1f600, false},
      {"a heart", "\u2764", 0x2764, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Face& face = measurer().face_for(mono, c.code);
    EXPECT_TRUE(face.covers(c.code));
    // Set in Hack, a glyph of an installed face keeps to one cell, as the font's own do; set
    // outside a grid of cells, it keeps its face's own advance.
    if (c.installed) {
      EXPECT_FLOAT_EQ(measurer().advance(mono, 24, c.text), measurer().advance(mono, 24, "M"));
      Font own = mono;
      own.cells = false;
      EXPECT_FLOAT_EQ(measurer().advance(own, 24, c.text),
                      float(face.advance_units(c.code)) / face.units_per_em() * 24);
    }
    const QImage image = drawn(c.text);
    EXPECT_NE(image, box);
    EXPECT_GT(inked(image), 12);
    testing::save_if_failed(image);
  }
  // The whole set on one line, for the eye.
  EXPECT_TRUE(drawn("中文 日本語 かな 한국어 "
                    "🚀🎉👍😀❤",
                    460)
                  .save(TOOLKIT_FALLBACK_PNG, "PNG"));
}

// Idle warming makes, a slice at a time, every printable character of each size drawn so far,
// and stops when nothing is left. The faces are the test's own: the program's measurer keeps
// what every test before drew and warmed, this test in an earlier repetition included.
TEST(GlyphMasks, WarmingMakesThePrintableCharactersOfTheSizesDrawn) {
  testing::ensure_gui();
  const QtTextMeasurer own;
  const Face& face = own.primary(Font::monospace());
  static_cast<void>(face.mask(17.25f, 'a', 1));
  static_cast<void>(face.mask(9.5f, 'b', 0));
  std::size_t budget = 8;
  EXPECT_GT(face.warm_masks(budget), 0u);
  EXPECT_EQ(budget, 0u);
  // Enough slices for both sizes: warming makes them all.
  for (int slice = 0; slice < 100; ++slice) {
    budget = 8;
    if (face.warm_masks(budget) == 0) break;
  }
  budget = 8;
  EXPECT_EQ(face.warm_masks(budget), 0u);
  EXPECT_EQ(budget, 8u);
  // Made means made at every quarter step: `~` has ink at each.
  for (int quarter = 0; quarter < Face::kQuarters; ++quarter)
    EXPECT_GT(face.mask(17.25f, '~', quarter).width, 0);
}

// Masks made many in one drawing (a line's worth, wrapping onto further rows of cells) are the
// masks made one at a time: the same place, size and coverage.
TEST(GlyphMasks, MadeTogetherTheyAreTheMasksMadeAlone) {
  testing::ensure_gui();
  const QtTextMeasurer alone, together;
  const Face& one = alone.primary(Font::monospace());
  const Face& many = together.primary(Font::monospace());
  for (const float size : {9.5f, 14.0f, 23.75f}) {
    SCOPED_TRACE(size);
    std::vector<std::pair<char32_t, int>> wanted;
    for (char32_t c = 0x20; c < 0x7f; ++c) wanted.emplace_back(c, int(c) % Face::kQuarters);
    wanted.emplace_back('W', 3);  // asked for twice, and another step of one asked before
    wanted.emplace_back('W', 3);
    wanted.emplace_back('g', 0);
    many.make_ascii_masks(size, wanted);
    for (const auto& [c, quarter] : wanted) {
      const Face::Mask* made = many.made_mask(size, c, quarter);
      ASSERT_NE(made, nullptr) << char(c);
      const Face::Mask& single = one.mask(size, c, quarter);
      EXPECT_EQ(made->left, single.left) << char(c);
      EXPECT_EQ(made->top, single.top) << char(c);
      ASSERT_EQ(made->width, single.width) << char(c);
      ASSERT_EQ(made->height, single.height) << char(c);
      const std::size_t bytes = std::size_t(std::max(0, single.width * single.height));
      EXPECT_TRUE(
          std::equal(many.coverage(*made), many.coverage(*made) + bytes, one.coverage(single)))
          << char(c);
    }
    EXPECT_EQ(many.made_mask(size, 'g', 1), nullptr);  // not asked for
  }
}

// A glyph's block blended several pixels at a time comes out as each pixel blended alone, for
// any width (the wide steps and what is left after them), opaque and see-through pens, and
// pictures with and without alpha.
TEST(GlyphBlend, ABlockBlendsAsItsPixelsOneByOne) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  const QRgb pens[] = {qPremultiply(qRgba(230, 217, 77, 255)),
                       qPremultiply(qRgba(255, 255, 255, 128)), qPremultiply(qRgba(12, 200, 99, 3)),
                       qRgba(0, 0, 0, 255)};
  for (const QRgb opaque : {QRgb(0xff000000), QRgb(0)}) {
    for (const QRgb pen : pens) {
      for (int width = 1; width <= 13; ++width) {
        SCOPED_TRACE("pen " + std::to_string(pen) + " width " + std::to_string(width));
        constexpr int kHeight = 5, kStride = 16;
        // Coverage with the edges a glyph has: runs of nothing and of full ink among the rest.
        std::vector<std::uint8_t> coverage(std::size_t(kHeight * width));
        for (auto& c : coverage) {
          const int pick = byte(random);
          c = std::uint8_t(pick < 80 ? 0 : pick < 140 ? 255 : byte(random));
        }
        std::vector<QRgb> picture(kHeight * kStride);
        for (auto& p : picture) {
          const int alpha = opaque != 0 ? 255 : byte(random);
          p = qPremultiply(qRgba(byte(random), byte(random), byte(random), alpha)) | opaque;
        }
        std::vector<QRgb> one_by_one = picture;
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < width; ++x) {
            const unsigned c = coverage[std::size_t(y * width + x)];
            QRgb& p = one_by_one[std::size_t(y * kStride + x)];
            if (c != 0) p = blend::over(pen, c, p, opaque);
          }
        }
        std::vector<QRgb> spans = picture;
        blend::by_coverage(reinterpret_cast<uchar*>(picture.data()), kStride * 4, width, kHeight,
                           coverage.data(), width, pen, opaque);
        EXPECT_EQ(picture, one_by_one);
        // A fill's rows: one coverage along each, as each of its pixels takes it.
        std::vector<QRgb> pixels = spans;
        for (int y = 0; y < kHeight; ++y) {
          const unsigned c = coverage[std::size_t(y * width)];
          for (int x = 0; x < width; ++x) {
            QRgb& p = pixels[std::size_t(y * kStride + x)];
            if (c != 0) p = blend::over(pen, c, p, opaque);
          }
          blend::span(spans.data() + y * kStride, width, pen, c, opaque);
        }
        EXPECT_EQ(spans, pixels);
      }
    }
  }
}

// A fill's row over one colour is blended once for all its pixels; one pixel of another colour
// anywhere in it (where the wide comparison steps begin and end, or in what is left after them)
// is still blended as itself.
TEST(GlyphBlend, ARowOverOneColourBlendsAsItsPixelsOneByOne) {
  const QRgb pen = qPremultiply(qRgba(255, 255, 255, 56));
  const QRgb ground = 0xff202428, odd = 0xff2a2e33;
  for (const QRgb opaque : {QRgb(0xff000000), QRgb(0)}) {
    for (const int width : {7, 8, 9, 16, 23, 345}) {
      for (const int at : {-1, 0, 3, 7, 8, width / 2, width - 1}) {
        if (at >= width) continue;
        SCOPED_TRACE("width " + std::to_string(width) + " odd pixel " + std::to_string(at));
        std::vector<QRgb> row(std::size_t(width), ground);
        if (at >= 0) row[std::size_t(at)] = odd;
        std::vector<QRgb> one_by_one = row;
        for (QRgb& p : one_by_one) p = blend::over(pen, 200, p, opaque);
        blend::span(row.data(), width, pen, 200, opaque);
        EXPECT_EQ(row, one_by_one);
      }
    }
  }
}

// A rounded fill's corners are cut the same wherever it lies, moved by whole pixels, and
// whether their cuts were kept from an earlier fill or worked out afresh after other corners
// (more than are kept) came between; a radius too large to keep is worked out every time.
TEST(QtPainterPicture, ARoundedFillMovedByWholePixelsIsCutAlike) {
  testing::ensure_gui();
  const Color pen = Color::rgb(0.3f, 0.5f, 0.9f).with_alpha(0.6f);
  const auto drawn = [&](Rect r, Radius radius) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(20, 24, 30));
    QtPainter painter(image, image, QRegion(), measurer());
    painter.fill_rect(r, radius, pen);
    return image;
  };
  const auto others = [&] {
    // Corners of other sizes and places within their pixels, enough to replace every kept one.
    for (int i = 0; i < 12; ++i)
      drawn({5.1f + 0.07f * float(i), 4.2f, 40, 30}, Radius::all(2.5f + 0.5f * float(i)));
  };
  const Radius radii[] = {Radius::all(3),
                          Radius::all(3.3f),
                          {1.5f, 6.25f, 0, 9.4f},
                          Radius::all(15.5f),
                          Radius::all(24)};
  for (const Radius& radius : radii) {
    SCOPED_TRACE(std::to_string(radius.top_left) + " " + std::to_string(radius.top_right));
    // Places within a pixel that a whole move keeps exactly.
    const Rect at{8.25f, 6.625f, 60.375f, 50.5f};
    const QImage first = drawn(at, radius);
    const QImage moved = drawn(at.translated({71, 53}), radius);
    others();
    const QImage again = drawn(at, radius);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.copy(0, 0, 80, 62), moved.copy(71, 53, 80, 62));
  }
}

// A fill sets exactly its pixels, whatever its width leaves after the wide steps: the pixels
// around it keep theirs.
TEST(GlyphBlend, AFillSetsItsPixelsAndNoOthers) {
  const QRgb ground = 0xff202428, pen = 0xff5078fa;
  for (int width = 0; width <= 37; ++width) {
    for (const int at : {0, 1, 3}) {
      SCOPED_TRACE("width " + std::to_string(width) + " from " + std::to_string(at));
      std::vector<QRgb> row(std::size_t(width + at + 5), ground);
      blend::fill(row.data() + at, width, pen);
      for (int x = 0; x < int(row.size()); ++x)
        EXPECT_EQ(row[std::size_t(x)], x >= at && x < at + width ? pen : ground) << x;
    }
  }
}

}  // namespace
}  // namespace toolkit::qt

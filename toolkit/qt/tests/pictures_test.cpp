/*
 * Loads a vector and a raster picture from memory, renders each in a 60x60 test screen and
 * compares single pixels with expected colours. Both pictures are parsed once, and their handles
 * are shared by the cases in the table. Each case builds a fresh widget and screen, so tint and
 * opacity set for one cannot reach the next. The last check leaves the size out and reads the
 * laid-out node instead of pixels.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string_view>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/picture.hpp"

namespace toolkit {
namespace pictures_test {

// The span only views the characters of s, so they must outlive its use.
std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// A 10x10 picture: its left half black, its right half empty.
constexpr std::string_view kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
    R"(<rect x="0" y="0" width="5" height="10" fill="#000"/></svg>)";

TEST(ToolkitPictures, SvgAndRasterAreParsedOnceAndDrawnSizedTintedAndFaded) {
  testing::ensure_gui();
  PictureHandle svg = svg_from_bytes(bytes(kSvg));
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->natural_size(), (Size{10, 10}));
  // Malformed input yields an empty handle, which tests as false.
  EXPECT_FALSE(svg_from_bytes(bytes("<not svg")));
  EXPECT_FALSE(image_from_bytes(bytes("not a png")));

  QImage red(4, 2, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(red.save(&buf, "PNG"));
  PictureHandle raster = image_from_bytes(
      {reinterpret_cast<const unsigned char*>(png.data()), std::size_t(png.size())});
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->natural_size(), (Size{4, 2}));

  struct M {};
  struct Case {
    const char* what;
    PictureHandle handle;
    std::optional<Color> tint;
    float opacity;
    QPoint probe;
    QColor expected;
  };
  // At 40x40 the 10x10 drawing is scaled by 4, so its black half covers x from 0 to 20: a probe at
  // x 10 hits it and one at x 30 sees the white behind. The 4x2 raster must fill both axes, since
  // keeping its proportions would give 40x20 and the probe at 35, 35 would miss it.
  const Case cases[] = {
      {"untinted svg, drawn part", svg, std::nullopt, 1, {10, 20}, QColor(0, 0, 0)},
      {"untinted svg, empty part shows the background",
       svg,
       std::nullopt,
       1,
       {30, 20},
       QColor(255, 255, 255)},
      {"tinted svg takes the colour", svg, Color::rgb(0, 0, 1), 1, {10, 20}, QColor(0, 0, 255)},
      {"tint leaves the empty part empty",
       svg,
       Color::rgb(0, 0, 1),
       1,
       {30, 20},
       QColor(255, 255, 255)},
      {"half opacity over white", svg, std::nullopt, 0.5f, {10, 20}, QColor(128, 128, 128)},
      {"raster scaled to the fixed size", raster, std::nullopt, 1, {35, 35}, QColor(255, 0, 0)},
  };
  for (const auto& c : cases) {
    auto p = picture(c.handle).size(40, 40).opacity(c.opacity);
    if (c.tint) p.tint(*c.tint);
    testing::Screen<M> screen(Element<M>(column(std::move(p))), {60, 60});
    QColor got = screen.image().pixelColor(c.probe);
    // The tolerance absorbs rounding: black at half opacity over white is 127.5, which no channel
    // holds exactly.
    EXPECT_NEAR(got.red(), c.expected.red(), 3) << c.what;
    EXPECT_NEAR(got.green(), c.expected.green(), 3) << c.what;
    EXPECT_NEAR(got.blue(), c.expected.blue(), 3) << c.what;
  }
  // Without a size the picture takes its own.
  testing::Screen<M> natural(Element<M>(column(picture(svg))), {60, 60});
  EXPECT_EQ(natural.ui().root_node().child(0).size(), (Size{10, 10}));
}

}  // namespace pictures_test
}  // namespace toolkit

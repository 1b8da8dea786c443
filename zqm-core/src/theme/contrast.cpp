/*
 * Computes contrast from the gamma-decoded luminance of two colours and picks a text colour by
 * trying candidates in order, after laying a translucent background over the theme's own, since
 * luminance ignores alpha.
 */
#include "zqm-core/src/theme/contrast.hpp"

#include <algorithm>
#include <cmath>

namespace theme {
namespace {

float linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float luminance(Color c) {
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

Color over(Color top, Color below) {
  const auto mix = [&](float t, float b) { return t * top.a + b * (1 - top.a); };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 1};
}

}  // namespace

float contrast_ratio(Color a, Color b) {
  const float la = luminance(a);
  const float lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color readable_on(Color preferred, Color background, const ResolvedTheme& theme) {
  const Color under = background.a < 1 ? over(background, theme.bg) : background;
  for (const Color c : {preferred, theme.bg, theme.fg}) {
    if (contrast_ratio(c, under) >= kReadableContrast) return c;
  }
  // For luminance L the two ratios are (L + 0.05) / 0.05 and 1.05 / (L + 0.05). Their product is
  // 21, so the larger is at least 4.58, above the 4.5 asked for.
  const Color black{0, 0, 0, 1};
  const Color white{1, 1, 1, 1};
  return contrast_ratio(black, under) >= contrast_ratio(white, under) ? black : white;
}

}  // namespace theme

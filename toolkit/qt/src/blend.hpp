#pragma once

// A pen laid over a picture's pixels by a coverage, rounded exactly as Qt's raster engine
// rounds it. Included by the painter and its tests only.

#include <QRgb>
#include <QtGlobal>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace toolkit::qt::blend {

// (x * a + y * b) / 255 for each byte of two pixels at once, rounded as Qt rounds it.
inline QRgb interpolate_255(QRgb x, unsigned a, QRgb y, unsigned b) {
  unsigned t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
  t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  unsigned u = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
  u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return u | t;
}

// The premultiplied pen over one pixel by coverage `c` (0 leaves the pixel, 255 of an opaque
// pen is the pen). `opaque` is or-ed in: a picture without alpha keeps its alpha byte set.
inline QRgb over(QRgb pen, unsigned c, QRgb pixel, QRgb opaque) {
  const unsigned pen_alpha = qAlpha(pen);
  const unsigned a = (pen_alpha * c + 128 + ((pen_alpha * c + 128) >> 8)) >> 8;
  return interpolate_255(pen, c, pixel, 255 - a) | opaque;
}

#if defined(__SSE2__)
namespace detail {

// `over` for the pixels in `d` (two, as 16-bit channels) by their coverages `c` and the
// shares `b` the pixels keep, each already spread over its pixel's four channels.
inline __m128i over_wide(__m128i pen16, __m128i d, __m128i c, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(pen16, c), _mm_mullo_epi16(d, b));
  // Every sum stays below 65536: the pen's channels are at most its alpha, so x*c + y*b is at
  // most 255*255 + 127, and the rounding below adds at most 382.
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)),
                        8);
}

// The share of each pixel that stays under the pen, 255 - pen_alpha * c / 255 rounded, for
// the coverages in the 16-bit lanes of `c`.
inline __m128i kept(__m128i c, __m128i pen_alpha) {
  __m128i a = _mm_add_epi16(_mm_mullo_epi16(c, pen_alpha), _mm_set1_epi16(128));
  a = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_epi16(a, 8)), 8);
  return _mm_sub_epi16(_mm_set1_epi16(255), a);
}

}  // namespace detail
#endif

// `over` for a `width` x `height` block of a picture (rows `stride` bytes apart) by a glyph's
// coverage, which starts at `coverage` and runs `pitch` bytes a row.
inline void by_coverage(uchar* __restrict bits, qsizetype stride, int width, int height,
                        const std::uint8_t* __restrict coverage, int pitch, QRgb pen, QRgb opaque) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i pen16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(pen)), zero);
  const __m128i pen_alpha = _mm_set1_epi16(short(qAlpha(pen)));
  const __m128i opaque4 = _mm_set1_epi32(int(opaque));
#endif
  for (int y = 0; y < height; ++y) {
    auto* __restrict row = reinterpret_cast<QRgb*>(bits + stride * y);
    const std::uint8_t* __restrict cov = coverage + std::ptrdiff_t(y) * pitch;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, with no branch on the coverage: 0 and 255 come out of the same
    // arithmetic as the pixel left and the pen.
    for (; x + 4 <= width; x += 4) {
      std::uint32_t four;
      __builtin_memcpy(&four, cov + x, 4);
      if (four == 0) continue;
      const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero);
      const __m128i b = detail::kept(c, pen_alpha);
      // Each pixel's two factors spread over its four channels.
      const __m128i c2 = _mm_unpacklo_epi16(c, c), b2 = _mm_unpacklo_epi16(b, b);
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      const __m128i lo = detail::over_wide(pen16, _mm_unpacklo_epi8(d, zero),
                                           _mm_unpacklo_epi32(c2, c2), _mm_unpacklo_epi32(b2, b2));
      const __m128i hi = detail::over_wide(pen16, _mm_unpackhi_epi8(d, zero),
                                           _mm_unpackhi_epi32(c2, c2), _mm_unpackhi_epi32(b2, b2));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                       _mm_or_si128(_mm_packus_epi16(lo, hi), opaque4));
    }
#endif
    for (; x < width; ++x) {
      if (cov[x] != 0) row[x] = over(pen, cov[x], row[x], opaque);
    }
  }
}

// Whether the `width` pixels from `row` all hold `value`.
inline bool all_of(const QRgb* __restrict row, int width, QRgb value) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(int(value));
  const auto off = [&](int at) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), v);
  };
  // Sixteen pixels a step, their differences from the value or-ed together and looked at once.
  for (; x + 16 <= width; x += 16) {
    const __m128i any =
        _mm_or_si128(_mm_or_si128(off(x), off(x + 4)), _mm_or_si128(off(x + 8), off(x + 12)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xffff) return false;
  }
  for (; x + 8 <= width; x += 8) {
    const __m128i any = _mm_or_si128(off(x), off(x + 4));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xffff) return false;
  }
#endif
  for (; x < width; ++x)
    if (row[x] != value) return false;
  return true;
}

// The `width` pixels from `row` set to `value`, eight at a time where they can: a fill's rows
// are hundreds of pixels wide.
inline void fill(QRgb* __restrict row, int width, QRgb value) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(int(value));
  for (; x + 8 <= width; x += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), v);
  }
  if (x + 4 <= width) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), v);
    x += 4;
  }
#endif
  for (; x < width; ++x) row[x] = value;
}

// `over` for `width` pixels of a row by one coverage, as a fill's rows between its edges take it.
inline void span(QRgb* __restrict row, int width, QRgb pen, unsigned coverage, QRgb opaque) {
  if (coverage == 0) return;
  // A see-through fill mostly lies over one colour (a row's shade over a list's background):
  // the pixels then all come out as the first, blended once.
  if (width >= 8 && all_of(row, width, row[0])) {
    fill(row, width, over(pen, coverage, row[0], opaque));
    return;
  }
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i pen16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(pen)), zero);
  const __m128i c = _mm_set1_epi16(short(coverage));
  const __m128i b = detail::kept(c, _mm_set1_epi16(short(qAlpha(pen))));
  const __m128i opaque4 = _mm_set1_epi32(int(opaque));
  for (; x + 4 <= width; x += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i lo = detail::over_wide(pen16, _mm_unpacklo_epi8(d, zero), c, b);
    const __m128i hi = detail::over_wide(pen16, _mm_unpackhi_epi8(d, zero), c, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                     _mm_or_si128(_mm_packus_epi16(lo, hi), opaque4));
  }
#endif
  for (; x < width; ++x) row[x] = over(pen, coverage, row[x], opaque);
}

}  // namespace toolkit::qt::blend

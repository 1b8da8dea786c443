// Geometry and colour values of the GUI layer, in fractional logical pixels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace toolkit {

// An offset rather than a place: adding one moves a Point, and subtracting two Points yields one.
// No operator adds two Points.
struct Vector {
  float x = 0;
  float y = 0;
  friend Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y}; }
  friend Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y}; }
  friend Vector operator-(Vector a) { return {-a.x, -a.y}; }
  friend bool operator==(const Vector&, const Vector&) = default;
};

struct Point {
  float x = 0;
  float y = 0;
  friend Point operator+(Point p, Vector v) { return {p.x + v.x, p.y + v.y}; }
  friend Point operator-(Point p, Vector v) { return {p.x - v.x, p.y - v.y}; }
  friend Vector operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Stored as origin and size, with the far edges derived. A rectangle whose width or height is zero
// or negative contains no point.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  static Rect at(Point p, Size s) { return {p.x, p.y, s.width, s.height}; }
  Point position() const { return {x, y}; }
  Size size() const { return {width, height}; }
  float right() const { return x + width; }
  float bottom() const { return y + height; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  // Half-open on the far edges, so adjacent rectangles never both contain a point.
  bool contains(Point p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  // Strict comparisons mean that rectangles sharing only an edge do not intersect: spans 0 to 10
  // and 10 to 20 give false.
  bool intersects(const Rect& o) const {
    return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  // Without an overlap the extent is held at zero instead of going negative, though the origin is
  // still the larger of the two: {0, 0, 10, 10} with {20, 0, 5, 5} gives {20, 0, 0, 5}. Test the
  // size, not the position, for emptiness.
  Rect intersection(const Rect& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
  }
  Rect translated(Vector v) const { return {x + v.x, y + v.y, width, height}; }
  // Grows on all four sides, so each dimension gains twice the amount: {10, 10, 20, 20} by 2
  // becomes {8, 8, 24, 24}. A negative amount shrinks it, with no stop at zero.
  Rect expanded(float by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Fields run clockwise from the top, and the brace initialisers below depend on that order.
struct Padding {
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;

  static Padding all(float p) { return {p, p, p, p}; }
  // The vertical amount comes first; each amount applies to both of its sides, so vertical()
  // returns twice the argument.
  static Padding symmetric(float vertical, float horizontal) {
    return {vertical, horizontal, vertical, horizontal};
  }
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
  friend bool operator==(const Padding&, const Padding&) = default;
};

// Four float channels from 0 to 1, straight (not premultiplied) alpha.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  static constexpr Color rgb(float r, float g, float b) { return {r, g, b, 1}; }
  // Maps 0 to 0 and 255 to exactly 1; the result is opaque.
  static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
  }
  // Replaces the alpha instead of multiplying it; the colour channels need no change because they
  // are not premultiplied.
  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  static constexpr Color transparent() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// Corner radii, clockwise from the top left.
struct Radius {
  float top_left = 0;
  float top_right = 0;
  float bottom_right = 0;
  float bottom_left = 0;

  static Radius all(float r) { return {r, r, r, r}; }
  // True only when all four corners are square; one rounded corner is enough to make it false.
  bool is_zero() const {
    return top_left == 0 && top_right == 0 && bottom_right == 0 && bottom_left == 0;
  }
  friend bool operator==(const Radius&, const Radius&) = default;
};

}  // namespace toolkit

// How the toolkit's tests print a rectangle in a failed expectation.
#pragma once

#include <ostream>

#include "toolkit/src/geometry.hpp"

namespace toolkit {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

}  // namespace toolkit

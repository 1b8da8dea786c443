// The partner of the bracket at a byte offset, for the pane view's bracket highlight. The
// search looks at a bounded window around the origin so its cost does not grow with the
// document.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace brackets {

// Bytes looked at on either side of the origin.
inline constexpr std::size_t kWindow = 20000;

// Whether a candidate bracket at the first offset may pair with the origin at the second
// (the view compares their syntax contexts).
using Predicate = std::function<bool(std::size_t candidate, std::size_t origin)>;

// The offset of the matching bracket, or nothing.
std::optional<std::size_t> find_match(const char* text, std::size_t length, std::size_t origin,
                                      const Predicate& accepts);

}  // namespace brackets

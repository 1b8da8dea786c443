// The partner of the bracket at a byte offset, for the pane view's bracket highlight. The
// search looks at a bounded window around the origin so its cost does not grow with the
// document. The window counts characters, as the pane view's own window does, so text outside
// the ASCII range does not shorten it; offsets in and out are bytes of the UTF-8 text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace brackets {

// Characters looked at on either side of the origin.
inline constexpr std::size_t kWindow = 20000;

// Whether a candidate bracket at the first offset may pair with the origin at the second
// (the view compares their syntax contexts).
using Predicate = std::function<bool(std::size_t candidate, std::size_t origin)>;

// The offset of the matching bracket, or nothing.
std::optional<std::size_t> find_match(const char* text, std::size_t length, std::size_t origin,
                                      const Predicate& accepts);

}  // namespace brackets

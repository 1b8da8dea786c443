// What the strict JSON reader's targets share.
#pragma once

#include <algorithm>
#include <string_view>

namespace fuzz {

// known fault: the strict JSON reader's objects find each new key by a search through the keys
// before it, so one object with many keys costs work quadratic in them. Every key is followed
// by a colon, so fewer colons than this bound the keys of any object.
inline bool many_keys(std::string_view text) {
  return std::count(text.begin(), text.end(), ':') > 1000;
}

}  // namespace fuzz

// What the parts of a view kept between frames put in their keys: the bytes of plain values
// and strings, and the theme as a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "zqm-core/src/theme/resolved.hpp"

namespace editor_render {

// Appends a kept part's inputs to its key.
class KeyWriter {
 public:
  template <class T>
  KeyWriter& put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    key_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  // With its length, so that two strings never read as other two.
  KeyWriter& text(std::string_view s) {
    put(s.size());
    key_.append(s);
    return *this;
  }
  KeyWriter& color(const theme::Color& c) { return put(c.r).put(c.g).put(c.b).put(c.a); }
  std::string take() { return std::move(key_); }

 private:
  std::string key_;
};

// A number that changes whenever the theme does, and only then: equal numbers stand for
// equal themes, so it can stand for the theme in a key.
std::uint64_t theme_serial(const theme::ResolvedTheme& theme);

}  // namespace editor_render

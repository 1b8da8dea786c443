// What the parts of the File Manager's views kept between frames put in their keys: the bytes
// of plain values, strings with their length, and the theme's colours.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "zqm-core/src/theme/resolved.hpp"

namespace view {

// A key takes the bytes of plain values, and strings with their length, so that two strings
// never read as other two.
template <class T>
void put(std::string& key, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void put_text(std::string& key, std::string_view text) {
  put(key, text.size());
  key.append(text);
}

// Every colour of the theme the views draw with, in one append.
inline void put_colours(std::string& key, const theme::ResolvedTheme& th) {
  const theme::Color colours[] = {
      th.bg,    th.surface, th.surface_2, th.border,      th.fg,           th.muted,
      th.scrim, th.accent,  th.accent_2,  th.accent_3,    th.danger,       th.attention,
      th.ok,    th.cursor,  th.selection, th.boundary_ok, th.boundary_err, th.boundary_neutral};
  static_assert(std::is_trivially_copyable_v<theme::Color>);
  key.append(reinterpret_cast<const char*>(colours), sizeof colours);
}

}  // namespace view

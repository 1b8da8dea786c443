// The built-in line icons, by number, and the icon that stands for a file name. The
// pictures are parsed once, on first use, and every icon element shares its parsed picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/src/picture.hpp"
#include "zqm-core/src/theme/hex.hpp"

namespace icons {

// 0 to 49, numbered as the table in icons.cpp.
using Icon = std::uint8_t;
constexpr std::size_t kIconCount = 50;

// A picture fixed to size × size, drawn in the colour's opaque RGB at the colour's alpha as
// opacity. The host must have installed its picture decoder before the first call; a number
// of 50 or more gives an empty picture.
toolkit::Picture icon(Icon number, float size, theme::Color color);

// The parsed picture of a number (shared by every element of it); null past the table.
toolkit::PictureHandle icon_handle(Icon number);

// By the extension of the last path component, ASCII case ignored; 38 (plain file) when
// there is none or it is not one of the known kinds.
Icon file_icon(std::string_view path);

}  // namespace icons

// The host's pictures: SVG parsed once by QSvgRenderer, raster images decoded by Qt, and
// the rendering of either at a size with a tint, cached per size and tint.
#pragma once

#include <QImage>

#include "toolkit/src/picture.hpp"

namespace toolkit::qt {

// Installs the decoder for svg_from_bytes and image_from_bytes (once).
void install_pictures();

// The picture rendered at a device size with an optional tint.
QImage render_picture(const PictureData& picture, QSize size, std::optional<Color> tint);

}  // namespace toolkit::qt

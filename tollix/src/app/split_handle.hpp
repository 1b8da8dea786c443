// The drag bars between the window's regions: the one right of the sidebar (axis 0) runs down
// the window, every other axis gives a bar across it, as the bottom panel's.
#pragma once

#include <cstdint>

#include "tollix/src/app/view.hpp"
#include "toolkit/src/style.hpp"

namespace ui {

// A bar 2 thick painted by `bar` inside a 6-pixel band; a press starts a drag of the split,
// a double click resets it.
[[nodiscard]] tollix_app::Element split_handle(std::uint8_t axis, toolkit::ContainerStyle bar);

}  // namespace ui

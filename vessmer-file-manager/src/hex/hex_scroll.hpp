// The hex viewer's dump as the keys and the view measure it: the row height, the height of the
// scroll area, a page and the greatest offset; and the scroll of the dump's area that answers
// with the viewport it left, so the state learns where a scroll the keys asked for ended.
#pragma once

#include <cstdint>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/task.hpp"

namespace hex {

inline constexpr const char* kScrollId = "fm-hex-scroll";
inline constexpr std::uint64_t kBytesPerRow = 16;

// round(text size × 1.4).
[[nodiscard]] float row_height(float text_size);
// The File Manager's height less 240, kept between 160 and 640.
[[nodiscard]] float area_height(float window_height);
// Rows of a dump of n bytes, the last one partial.
[[nodiscard]] std::uint64_t row_count(std::uint64_t bytes);
// Whole rows of the area, at least one, in pixels.
[[nodiscard]] float page_height(float row, float area);
// The offset that shows the last page: never below 0.
[[nodiscard]] float greatest_offset(std::uint64_t bytes, float row, float page);

// Scrolls the area with the id to the vertical offset, the sideways one kept; its value is the
// viewport the area shows afterwards. No value when the area is not drawn.
[[nodiscard]] std::unique_ptr<toolkit::Operation> scroll_reporting(toolkit::WidgetId id, float y);
[[nodiscard]] toolkit::Task<toolkit::ScrollViewport> scroll_reporting_task(toolkit::WidgetId id,
                                                                           float y);

}  // namespace hex

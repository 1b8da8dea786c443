// The Go-to picker: a filter field over the bookmarks and recent folders that match it, the
// highlighted row kept in view by the keys that move it, Return or a click going there.
#pragma once

#include <cstdint>
#include <string_view>

#include "vessmer-file-manager/src/views/blocks.hpp"

namespace view {

// The list's height for a window height: 240 less, between 160 and 320.
[[nodiscard]] float picker_list_height(float window_height);
Element go_to_picker(const app::FileManager& fm, std::string_view filter, std::uint64_t selected);

}  // namespace view

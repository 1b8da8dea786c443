// Project-wide search: Search in Files and Go to Definition.
#pragma once

#include <string_view>

namespace tollix_app {
struct Workbench;
}

namespace search {

// Starts looking for the word's definition; the answer arrives later.
void go_to_definition(tollix_app::Workbench& wb, std::string_view word);

}  // namespace search

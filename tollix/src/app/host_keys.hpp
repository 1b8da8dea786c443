// The keys of the tabs the workbench owns in the editor's tab strip.
#pragma once

#include <string_view>

namespace tollix_app {

inline constexpr std::string_view kFileManagerKey = "tollix-file-manager";

}  // namespace tollix_app

// The tools the workbench installed itself, as entries the shared setup records.
#pragma once

#include <span>
#include <vector>

#include "tollix/src/manifest/tool_pin.hpp"
#include "tollix/src/settings/shared_setup.hpp"

namespace shared_setup {

// One entry per pin whose installed copy is on disk, in table order.
[[nodiscard]] std::vector<InstalledTool> builtin_tools(std::span<const manifest::ToolPin> pins);

}  // namespace shared_setup

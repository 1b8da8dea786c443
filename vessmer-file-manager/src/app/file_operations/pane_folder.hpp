// Whether a host path lies directly in the host folder a pane shows: how the update decides,
// after a file operation made something, that the pane on that side shows its new item.
#pragma once

#include <filesystem>
#include <optional>

#include "vessmer-file-manager/src/app/state.hpp"

namespace app {

// The path when the side's pane shows a folder of the local provider that is the path's
// parent, compared component by component; none otherwise, or without a path.
[[nodiscard]] std::optional<std::filesystem::path> path_in_pane_folder(
    const std::optional<std::filesystem::path>& path, const FileManager& fm, Side side);

}  // namespace app

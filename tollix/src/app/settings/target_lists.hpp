// The picked answers of the Target page's two row lists: the files and the folder for the
// distribution contents, the folder for one include search path. A path is stored relative to
// the project folder when it lies inside it; a name that is no valid text is refused with the
// form's note; a cancelled picker changes nothing.
#pragma once

#include "tollix/src/app/message.hpp"

namespace tollix_app {
struct Workbench;
}

namespace distribution_inputs {

// One File row per picked file, its on-disk name the file's own name, or one Folder contents
// row; each with a fresh row id.
[[nodiscard]] tollix_app::Task append_picked(tollix_app::Workbench& wb, DistributionFilesPicked& m);
[[nodiscard]] tollix_app::Task append_picked(tollix_app::Workbench& wb,
                                             DistributionFolderPicked& m);

}  // namespace distribution_inputs

namespace include_paths {

// Replaces the row's text with the picked folder.
[[nodiscard]] tollix_app::Task add_picked_folder(tollix_app::Workbench& wb, IncludeFolderPicked& m);

}  // namespace include_paths

// The Connections dialog: a section list (SSHFS, C64 Ultimate, Apollo, MEGA65) beside the
// chosen section, which lists the connected and saved machines of its kind and the form that
// connects one. A pure view of the File Manager; every control sends a message.
#pragma once

#include "vessmer-file-manager/src/views/blocks.hpp"

namespace view {

// The height of the section list and of the section's scroll area for a window height.
[[nodiscard]] float connections_body_height(float window_height);

Element connections_dialog(const app::FileManager& fm);

}  // namespace view

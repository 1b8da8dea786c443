// The row context menu's messages: opening it on a row (and reading the file's first bytes to
// tell what it is), the read's answer, hover, close and choose, "Open with Default App" for a
// side's cursor file and the opener's outcome.
#pragma once

#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

[[nodiscard]] Task context_menu_message(FileManager& fm, context::ContextAction& action);

}  // namespace app

// The build the editor bridge starts once the saves a build waited for are done; the other
// build commands are in tollix/src/app/build/build_commands.hpp.
#pragma once

#include "tollix/src/app/task.hpp"

namespace tollix_app {
struct Workbench;
}

namespace build {

[[nodiscard]] tollix_app::Task start_active_target(tollix_app::Workbench& wb);

}  // namespace build

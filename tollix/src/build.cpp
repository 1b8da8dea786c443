#include "tollix/src/build.hpp"

#include <signal.h>

#include "tollix/src/app/status.hpp"

namespace build {

bool kill_running(RunningProcessSlot& slot) {
  const pid_t group = slot.group.exchange(0);
  if (group <= 0) return false;
  ::killpg(group, SIGKILL);
  return true;
}

toolkit::Task<tollix_app::WorkbenchMessage> start_active_target(tollix_app::Workbench& wb) {
  tollix_app::set_status(wb, "building is not built yet", tollix_app::kError);
  return toolkit::Task<tollix_app::WorkbenchMessage>::none();
}

}  // namespace build

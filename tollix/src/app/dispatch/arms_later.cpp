// Messages whose work arrives with the subsystems that own it: each says so and changes
// nothing else.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/status/status.hpp"

namespace tollix_app::arms {
namespace {

Task not_built(Workbench& wb, const char* what) {
  set_status(wb, std::string(what) + ": not built yet", kWarning);
  return Task::none();
}

}  // namespace

Task handle(Workbench& wb, message::OpenFileManager&) {
  return not_built(wb, "Open file manager");
}

}  // namespace tollix_app::arms

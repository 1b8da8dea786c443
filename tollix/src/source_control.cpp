#include "tollix/src/source_control.hpp"

namespace source_control {

// The repository is looked for once the panel's git jobs exist; until then only the folder is
// kept, and with it the repository the panel shows is none.
void set_folder(SourceControl& control, std::optional<std::filesystem::path> folder) {
  if (control.folder == folder) return;
  control = SourceControl{std::move(folder), std::nullopt};
}

}  // namespace source_control

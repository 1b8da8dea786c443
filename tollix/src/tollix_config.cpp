#include "tollix/src/tollix_config.hpp"

namespace tollix_config {

// The file's format is read and written by its own module once that exists; until then the
// workbench starts from the defaults and says so when asked to store anything.
ConfigRead read_config_file(const std::filesystem::path&) {
  return {};
}

TollixConfig load(std::string_view) {
  return {};
}

std::optional<std::string> save_project_session(const tollix_app::Workbench&) {
  return "the settings file is not written yet";
}

}  // namespace tollix_config

#include "vessmer-run/src/setup/setup_store.hpp"

#include "zqm-core/src/config.hpp"

namespace setup_store {

std::filesystem::path default_path() {
  return config::config_file_path_in(config::home_dir().value_or(std::filesystem::path(".")),
                                     "vessmer-labs");
}

std::expected<SetupDocument, SetupError> load(const std::filesystem::path&) {
  return std::unexpected(SetupError{"the shared setup is not read yet"});
}

const std::vector<SetupMachine>& machines(const SetupDocument& document) {
  return document.machines;
}

}  // namespace setup_store

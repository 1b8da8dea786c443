#include "tollix/src/machines/machine_settings.hpp"

#include <system_error>

namespace machine_settings {

std::string canonical_path_text(const std::filesystem::path& path) {
  std::error_code error;
  const auto canonical = std::filesystem::canonical(path, error);
  return error ? path.string() : canonical.string();
}

}  // namespace machine_settings

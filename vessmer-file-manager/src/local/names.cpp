/*
 * Tests a name on its text alone, and for a rename turns both paths into checked strings before
 * handing them to the platform call, whose error becomes a provider error.
 */
#include "vessmer-file-manager/src/local/names.hpp"

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/host_path/host_path.hpp"

namespace local {

using provider::ProviderErrorKind;

provider::ProviderResult<void> check_new_name(std::string_view name) {
  // Only the exact texts "." and ".." are refused, so "..." and ".profile" pass.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return provider::refuse(ProviderErrorKind::InvalidInput, std::string(kNameRefusal));
  }
  return {};
}

provider::ProviderResult<std::string> to_wide_path(const std::filesystem::path& path) {
  return host_path::to_string(path);
}

provider::ProviderResult<void> rename_no_replace(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) {
  // Both paths are converted before anything moves, so a NUL in either one is refused with the
  // disk untouched.
  auto old_path = to_wide_path(from);
  if (!old_path) return std::unexpected(old_path.error());
  auto new_path = to_wide_path(to);
  if (!new_path) return std::unexpected(new_path.error());
  if (auto moved = platform::files::rename_no_replace(*old_path, *new_path); !moved) {
    return std::unexpected(provider::error_from_io(moved.error()));
  }
  return {};
}

}  // namespace local

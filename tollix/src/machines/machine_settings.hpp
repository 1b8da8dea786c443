// Keys of the per-project records: a folder by its canonical path text.
#pragma once

#include <filesystem>
#include <string>

namespace machine_settings {

// The canonical form as text, or the path as given when it cannot be made canonical.
[[nodiscard]] std::string canonical_path_text(const std::filesystem::path& path);

}  // namespace machine_settings

// Names and paths of the host-folder provider: the check of a typed or copied name, the
// system's form of a path, and the rename that never replaces.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace local {

inline constexpr std::string_view kNameRefusal = "Name must be one non-empty path component";

// One path component: not empty, not "." or "..", no "/" and no NUL. ":" and "\" separate
// nothing here, so a:b and a\b are names like any other.
[[nodiscard]] provider::ProviderResult<void> check_new_name(std::string_view name);

// The path as the system calls take it: its bytes, which hold no NUL, so that their c_str()
// is the whole path. A NUL anywhere (at the end too) is refused, "Path contains a NUL: {}".
[[nodiscard]] provider::ProviderResult<std::string> to_wide_path(const std::filesystem::path& path);

// Moves `from` to `to`; an existing `to` is never replaced (Conflict), and a move to another
// volume is not attempted (CrossDevice).
[[nodiscard]] provider::ProviderResult<void> rename_no_replace(const std::filesystem::path& from,
                                                               const std::filesystem::path& to);

}  // namespace local

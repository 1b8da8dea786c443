// Plain forms of Windows verbatim paths ("\\?\C:\x", "\\?\UNC\server\share\x"), given only
// where the plain form names the same file: never for long paths, forward slashes, components
// ending in a space or full stop, or device names, which the plain form would reinterpret.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace paths {

// The plain form of a verbatim drive or share path, or nothing when the path is not one or
// its plain form would not be safe. Pure text: the file system is never asked.
[[nodiscard]] std::optional<std::string> simplify_verbatim(std::string_view path);

}  // namespace paths

// Whether a name an archive gives a member may become a path under the destination. Archives
// come from outside: a name must not climb out of the destination or name a root, a drive or a
// share, and a link must not point out of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tool_install {

// The member's path relative to the destination, backslashes read as separators and "."
// components dropped; nothing when the name is empty, begins with a separator, holds a ".."
// component or a drive prefix, or names no file at all.
[[nodiscard]] std::optional<std::string> safe_member_path(std::string_view name);

// Whether a symbolic link at `member` (a safe relative path) whose target is `target` points
// at something inside the destination, read lexically: a relative target whose ".."
// components never climb above the destination.
[[nodiscard]] bool link_stays_inside(std::string_view member, std::string_view target);

}  // namespace tool_install

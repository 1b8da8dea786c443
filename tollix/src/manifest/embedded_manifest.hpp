// The built-in tool tables printed as a manifest document: the shape of the hosted manifest,
// so that a publication can start from it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "tollix/src/manifest/tool_pin.hpp"

namespace manifest::hosted {

using PlatformTable = std::pair<std::string_view, std::span<const ToolPin>>;

// The manifest entries of the published platforms, as a JSON array: tables whose platform word
// is "macos" or "windows" (others are skipped whole), and only their rows with the archive
// plan, in table order.
[[nodiscard]] nlohmann::json published_entries(std::span<const PlatformTable> tables);

// The macOS and then the Windows table as a pretty document with sorted keys, schema 1,
// sequence 0, published "embedded", and one final line feed.
[[nodiscard]] std::string embedded_manifest_json();

}  // namespace manifest::hosted

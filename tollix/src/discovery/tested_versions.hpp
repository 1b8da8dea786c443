// The version of each tool whose output handling was captured, so that a found tool can be
// named as that version or as a different one. A different version is never refused; the one
// version limit that refuses is Java's minimum major version.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace manifest {

inline constexpr std::uint32_t MIN_JAVA_MAJOR = 21;

// The tested version of exactly that setting (byte for byte), or none.
[[nodiscard]] std::optional<std::string_view> tested_version(std::string_view adapter_id,
                                                             std::string_view field_key);

}  // namespace manifest

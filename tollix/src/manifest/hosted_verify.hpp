// Accepting a hosted tool manifest: its detached Ed25519 signature over the exact document
// bytes, then the document's own checks, stopping at the first fault.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tollix/src/manifest/hosted_status.hpp"
#include "tollix/src/manifest/manifest_records.hpp"

namespace manifest {

using PublicKey = std::array<unsigned char, 32>;

namespace hosted {

// The longest version an entry may give: a version names an install folder and shows in the
// status line, and the longest real one is a dozen characters.
inline constexpr std::size_t kVersionLimit = 64;

// The key this build trusts, a build setting.
[[nodiscard]] const PublicKey& compiled_key();
// The maker's download server, a build setting: a host name with an optional ":port".
[[nodiscard]] std::string_view download_host();
// 64 hex digits as a key; any other text gives a key of zeros, which is no Ed25519 key.
[[nodiscard]] PublicKey key_from_hex(std::string_view hex);
// "entry {position} ({adapter_id}.{field_key}): {reason}".
[[nodiscard]] std::string entry_error(std::size_t position, const Entry& entry,
                                      std::string_view reason);
// The order of tool versions: runs of digits by value, other runs byte by byte, a digit run
// below another run, and a version that runs out first is the older.
[[nodiscard]] std::strong_ordering compare_pin_versions(std::string_view a, std::string_view b);
// The document read and checked once its signature has verified.
[[nodiscard]] std::expected<Manifest, Rejection> check_document(std::string_view document);

}  // namespace hosted

[[nodiscard]] std::expected<Manifest, hosted::Rejection> verify_hosted_manifest(
    std::string_view document, std::span<const unsigned char> signature,
    const PublicKey& key = hosted::compiled_key());

}  // namespace manifest

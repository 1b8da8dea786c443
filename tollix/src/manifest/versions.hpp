// Semantic versions as the update feed names the workbench's releases: reading a version text,
// their order, and the checks a feed passes before the manifest that carries it is accepted.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tollix/src/manifest/manifest_records.hpp"

namespace updates {

// A prerelease identifier: numeric (digits only, no leading zero) or alphanumeric text.
using Identifier = std::variant<std::uint64_t, std::string>;

// Build metadata is checked when read and then dropped, so it plays no part in the order.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<Identifier> pre;  // empty: a release, higher than any of its prereleases
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// The precedence of Semantic Versioning 2.0.0: a total order.
[[nodiscard]] std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);

[[nodiscard]] std::optional<std::uint64_t> parse_version_number(std::string_view text);
[[nodiscard]] std::optional<std::vector<Identifier>> parse_prerelease(std::string_view text);
[[nodiscard]] std::optional<SemanticVersion> parse_version(std::string_view text);

// The first fault of the stable and then the beta release, as "stable: ..." or "beta: ...".
[[nodiscard]] std::optional<std::string> validate_releases(const manifest::Releases& releases);

}  // namespace updates

namespace manifest {

// Whether a text starts with "https://" or "http://", in lower case.
[[nodiscard]] bool is_http_address(std::string_view text);
// Exactly 64 characters of 0-9 and a-f.
[[nodiscard]] bool is_sha256_hex(std::string_view text);

}  // namespace manifest

#include "tollix/src/discovery/java/java.hpp"

#include <algorithm>
#include <vector>

namespace java {
namespace {

// The run of ASCII digits at the start, as an unsigned 32-bit number.
std::optional<std::uint32_t> leading_number(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFF'FFFFu) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool usable(const discovery::ToolState& state) {
  const auto* found = std::get_if<discovery::tool_state::Ok>(&state);
  if (found == nullptr || !found->version) return false;
  const std::optional<std::uint32_t> major = parse_major_version(*found->version);
  return major && *major >= kMinimumMajor;
}

// Whether the candidate is a file probed already: the same path, or another name of the same file
// (Debian's java-1.17.0-openjdk-amd64 is a link to java-17-openjdk-amd64, and /usr/bin/java leads
// to one of them), which would answer the same and cost another start of a Java runtime.
bool probed_already(const std::vector<std::filesystem::path>& probed,
                    const std::filesystem::path& candidate) {
  return std::ranges::any_of(probed, [&](const std::filesystem::path& done) {
    std::error_code ec;
    return done == candidate || std::filesystem::equivalent(done, candidate, ec);
  });
}

}  // namespace

std::optional<std::uint32_t> parse_major_version(std::string_view version) {
  const std::size_t dot = version.find('.');
  const std::optional<std::uint32_t> first = leading_number(version.substr(0, dot));
  if (!first || *first != 1) return first;
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view rest = version.substr(dot + 1);
  return leading_number(rest.substr(0, rest.find('.')));
}

discovery::ToolState require_min_version(discovery::ToolState state) {
  auto* found = std::get_if<discovery::tool_state::Ok>(&state);
  if (found == nullptr || usable(state)) return state;
  return discovery::tool_state::TooOld{std::move(found->path), std::move(found->version)};
}

discovery::ToolState find_runtime(const std::filesystem::path& first,
                                  discovery::ProbeCandidates& rest, const Probe& probe) {
  discovery::ToolState fallback = probe(first);
  if (usable(fallback)) return fallback;
  fallback = require_min_version(std::move(fallback));
  std::vector<std::filesystem::path> probed{first};
  while (std::optional<std::filesystem::path> candidate = discovery::first_probe_hit(rest)) {
    if (probed_already(probed, *candidate)) continue;
    discovery::ToolState state = probe(*candidate);
    if (usable(state)) return state;
    probed.push_back(std::move(*candidate));
  }
  return fallback;
}

std::string too_old_text(const std::optional<std::string>& version) {
  const std::string m = std::to_string(kMinimumMajor);
  if (!version)
    return "Tollix cannot tell which Java this is, and it is tested with Java " + m + " or newer";
  if (const auto major = parse_major_version(*version)) {
    return "Java " + std::to_string(*major) + " is older than Java " + m +
           ", the version Tollix is tested with";
  }
  return "Tollix cannot tell which Java “" + *version + "” is, and it is tested with Java " + m +
         " or newer";
}

}  // namespace java

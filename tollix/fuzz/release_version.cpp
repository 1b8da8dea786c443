// A release version from the update feed, read as a semantic version: any text either reads or
// not, the same way every time; what reads orders equal to itself and to itself with build
// metadata added, and below itself once its prerelease is dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "tollix/src/manifest/versions.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto version = updates::parse_version(text);
  fuzz::expect(version == updates::parse_version(text), "reading keeps no state");
  if (!version) return 0;
  fuzz::expect((*version <=> *version) == 0, "a version equals itself");
  if (text.find('+') == std::string_view::npos) {
    const auto built = updates::parse_version(std::string(text) + "+build.7");
    fuzz::expect(built && *built == *version, "build metadata plays no part");
  }
  if (!version->pre.empty()) {
    updates::SemanticVersion release = *version;
    release.pre.clear();
    fuzz::expect(*version < release && release > *version, "a prerelease is below its release");
  }
  const std::size_t cut = std::min(text.find('-'), text.find('+'));
  fuzz::expect(updates::parse_version(text.substr(0, cut)).has_value(), "its core reads alone");
  return 0;
}

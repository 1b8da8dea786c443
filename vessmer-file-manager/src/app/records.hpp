// Small records of the File Manager's state and messages: which pane, the modifier bits the
// state keeps, what a navigation or connect job answers, and a connected retro machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace toolkit {
struct Modifiers;
}  // namespace toolkit

namespace app {

enum class Side : std::uint8_t { Left = 0, Right = 1 };

[[nodiscard]] inline Side other(Side side) {
  return side == Side::Left ? Side::Right : Side::Left;
}
[[nodiscard]] inline std::size_t index_of(Side side) {
  return static_cast<std::size_t>(side);
}

// The keyboard modifiers as the state keeps them.
inline constexpr std::uint32_t kShift = 1u << 2;
inline constexpr std::uint32_t kCtrl = 1u << 5;
inline constexpr std::uint32_t kAlt = 1u << 8;
inline constexpr std::uint32_t kLogo = 1u << 11;
[[nodiscard]] std::uint32_t modifier_bits(const toolkit::Modifiers& modifiers);

// A location a job moved to, with its rows.
struct ListedLocation {
  provider::ProviderLocation location;
  std::vector<provider::ProviderEntry> entries;
};

// A retro machine connected as a provider: the key is its provider id, the name the address it
// was connected with, the detail its title as the connect job named it.
struct ConnectedTarget {
  std::string provider_id;
  std::string name;
  std::string detail;
  provider::ProviderLocation root;
  friend bool operator==(const ConnectedTarget&, const ConnectedTarget&) = default;
};

}  // namespace app

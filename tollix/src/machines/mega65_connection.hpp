// Finding a MEGA65 on the local network: it announces itself with the six bytes "mega65" in a
// UDP datagram to the IPv6 all-nodes group, port 4510. The listener only hears; it sends nothing
// and saves nothing, so what it reports (announcements carry no proof of who sent them) is for
// the user to pick from.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct if_nameindex;

namespace mega65_connection {

inline constexpr std::uint16_t kAnnouncementPort = 4510;

// A named network interface of this computer.
struct NetworkInterface {
  std::uint32_t index = 0;
  std::string name;
  friend bool operator==(const NetworkInterface&, const NetworkInterface&) = default;
};

// One announcing machine: its IPv6 address and the scope id of the link it was heard on, what
// its text is made of; ordered by address (its groups in order), then scope id. A machine that
// sends from many ports is still one machine.
struct HeardSender {
  std::array<std::uint8_t, 16> address{};
  std::uint32_t scope_id = 0;
  friend auto operator<=>(const HeardSender&, const HeardSender&) = default;
};

using HeardSet = std::set<HeardSender>;

// The texts heard ("fe80::4%eth0", possibly none), or why nobody could listen.
using ListenResult = std::expected<std::vector<std::string>, std::string>;

// Listens for three seconds from its start on every interface; blocks the calling thread.
[[nodiscard]] ListenResult listen_for_mega65();

// One row of the system's interface table; nothing when it has no name.
[[nodiscard]] std::optional<NetworkInterface> interface_name(const struct ::if_nameindex& row);
// The named rows, in table order; the table ends at the row whose index is 0.
[[nodiscard]] std::vector<NetworkInterface> interface_names(const struct ::if_nameindex* rows);

// Whether a datagram of that length and bytes, from a sender of that address family, is an
// announcement: exactly "mega65", from IPv6.
[[nodiscard]] bool is_announcement(std::string_view bytes, int family);

// Each sender's address (RFC 5952: lower case, the longest run of zero groups as "::"), "%"
// and the name of the interface its scope id names; a sender of no listed interface is left
// out.
[[nodiscard]] std::vector<std::string> sender_texts(const HeardSet& heard,
                                                    std::span<const NetworkInterface> interfaces);

}  // namespace mega65_connection

/*
 * Listens on one UDP socket for a fixed window and turns the matching datagrams into address
 * texts. The socket is bound first, then joined to the multicast group on each listed interface,
 * and only then does the receive loop start. Senders gather in a set, which drops repeats and
 * fixes the order of the result. The interface list used for joining also supplies the names after
 * the "%".
 */
#include "tollix/src/machines/mega65_connection.hpp"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cerrno>
#include <chrono>
#include <memory>

#include "platform/src/fd.hpp"
#include "platform/src/net.hpp"

namespace mega65_connection {

namespace {

constexpr std::chrono::seconds kWindow{3};
// One byte more than an announcement, so a longer datagram shows as longer (the kernel cuts it
// to the buffer) and is skipped.
constexpr std::size_t kBuffer = 7;

std::string system_text(int errnum) {
  return platform::net::cause_of(errnum).text;
}

std::string finish_failure(const std::string& text) {
  return "Could not finish listening for the MEGA65: " + text;
}

// The table comes from if_nameindex and has to be released by its own function, not by delete.
struct FreeTable {
  void operator()(struct ::if_nameindex* table) const { ::if_freenameindex(table); }
};

std::string address_text(const std::array<std::uint8_t, 16>& address) {
  in6_addr raw{};
  static_assert(sizeof raw.s6_addr == 16);
  std::copy(address.begin(), address.end(), raw.s6_addr);
  // INET6_ADDRSTRLEN has room for the longest IPv6 text and its ending zero.
  char text[INET6_ADDRSTRLEN] = {};
  // glibc writes RFC 5952's form: lower case, the first longest run of two or more zero
  // groups as "::".
  if (::inet_ntop(AF_INET6, &raw, text, sizeof text) == nullptr) return {};
  return text;
}

// The all-nodes group joined on every interface that takes it; how many did.
int join_all_nodes(int fd, std::span<const NetworkInterface> interfaces) {
  ipv6_mreq request{};
  ::inet_pton(AF_INET6, "ff02::1", &request.ipv6mr_multiaddr);
  int joined = 0;
  // An interface that refuses the group is merely not counted, so one without IPv6 does not spoil
  // the others.
  for (const NetworkInterface& interface : interfaces) {
    request.ipv6mr_interface = interface.index;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) == 0) ++joined;
  }
  return joined;
}

}  // namespace

bool is_announcement(std::string_view bytes, int family) {
  // The view carries its length, so seven received bytes that start with "mega65" do not match.
  return family == AF_INET6 && bytes == "mega65";
}

std::optional<NetworkInterface> interface_name(const struct ::if_nameindex& row) {
  // A nameless row is skipped by interface_names without ending its walk; only index 0 ends it.
  if (row.if_name == nullptr || row.if_name[0] == '\0') return std::nullopt;
  return NetworkInterface{row.if_index, row.if_name};
}

std::vector<NetworkInterface> interface_names(const struct ::if_nameindex* rows) {
  std::vector<NetworkInterface> named;
  // The null test lets a null table give an empty list.
  for (const struct ::if_nameindex* row = rows; row != nullptr && row->if_index != 0; ++row) {
    if (auto interface = interface_name(*row)) named.push_back(std::move(*interface));
  }
  return named;
}

std::vector<std::string> sender_texts(const HeardSet& heard,
                                      std::span<const NetworkInterface> interfaces) {
  std::vector<std::string> texts;
  for (const HeardSender& sender : heard) {
    for (const NetworkInterface& interface : interfaces) {
      // Scope id 2 with the interface {2, "eth0"} gives a text such as "fe80::4%eth0".
      if (interface.index != sender.scope_id) continue;
      texts.push_back(address_text(sender.address) + "%" + interface.name);
      // Stops at the first match, so a sender yields at most one text.
      break;
    }
  }
  return texts;
}

ListenResult listen_for_mega65() {
  // UniqueFd closes the socket on every return below, and SOCK_CLOEXEC keeps it out of programs
  // this process starts.
  platform::UniqueFd socket(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // Takes the error number by value at the call, before building the text can change errno.
  const auto bind_failure = [](int errnum) {
    return std::unexpected("Could not listen for the MEGA65: " + system_text(errnum) +
                           ". Close any other Ethernet transfer tool and try again.");
  };
  if (!socket) return bind_failure(errno);
  // IPv6 only: an IPv4 sender would otherwise arrive as a mapped address.
  const int only = 1;
  // This has to come before bind: Linux refuses to change the option once the socket is bound.
  if (::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0)
    return bind_failure(errno);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  any.sin6_port = htons(kAnnouncementPort);
  // Fails when another program already holds the port, hence the advice in the message.
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
    return bind_failure(errno);

  // Read once, so an interface that appears during the window is not listened on.
  const std::unique_ptr<struct ::if_nameindex, FreeTable> table(::if_nameindex());
  if (!table) return std::unexpected("Could not list network interfaces: " + system_text(errno));
  const std::vector<NetworkInterface> interfaces = interface_names(table.get());
  // One joined interface is enough to go on; only none at all is an error.
  if (join_all_nodes(socket.get(), interfaces) == 0) {
    return std::unexpected(std::string(
        "No network interface could listen for IPv6 announcements. Check this PC's network "
        "connection and firewall permissions."));
  }

  HeardSet heard;
  // The window counts from here; every receive waits only for what is left of it, so a stream of
  // other datagrams cannot stretch it.
  const auto deadline = std::chrono::steady_clock::now() + kWindow;
  while (true) {
    const auto left = deadline - std::chrono::steady_clock::now();
    // Must come before the timeout is set: a socket receive timeout of zero means waiting without
    // end.
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    if (auto set = platform::net::set_receive_timeout(socket.get(), left); !set)
      return std::unexpected(finish_failure(set.error().text));
    char buffer[kBuffer];
    // Large enough for any address family, since the family is known only after the receive.
    sockaddr_storage from{};
    socklen_t from_length = sizeof from;
    const ssize_t got = ::recvfrom(socket.get(), buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got < 0) {
      // A signal interrupted the wait; the loop works out the remaining time afresh, so the window
      // does not grow.
      if (errno == EINTR) continue;
      // The timeout ran out, which is the normal end of listening, even with nothing heard.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return std::unexpected(finish_failure(system_text(errno)));
    }
    // The family test also guards the cast below, which is valid only for an IPv6 sender. An empty
    // datagram fails the match and is skipped.
    if (!is_announcement({buffer, static_cast<std::size_t>(got)}, from.ss_family)) continue;
    const auto& six = reinterpret_cast<const sockaddr_in6&>(from);
    HeardSender sender;
    std::copy(std::begin(six.sin6_addr.s6_addr), std::end(six.sin6_addr.s6_addr),
              sender.address.begin());
    sender.scope_id = six.sin6_scope_id;
    // The sender's port is not copied, so repeated announcements from one address and scope
    // collapse into one entry.
    heard.insert(sender);
  }
  return sender_texts(heard, interfaces);
}

}  // namespace mega65_connection

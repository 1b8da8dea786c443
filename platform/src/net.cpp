/*
 * Resolves, connects and drives TCP sockets, returning failures as a NetCause. resolve turns text
 * into addresses, and connect tries one of them and hands back a blocking socket. The deadline
 * forms of send and receive wait in poll before the system call, against a fixed point in time.
 * send_all instead leans on the socket's own send time-out, so set_send_timeout has to come first
 * if a stalled peer must not hold it up for ever.
 */
#include "platform/src/net.hpp"

#include "platform/src/os_error.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace platform::net {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds to wait in poll until the deadline, rounded up so a wait never ends early.
int poll_wait(Clock::time_point deadline) {
  // With 0.3 ms left this returns 1. Rounding down would give 0, and wait_for would report a
  // time-out before the deadline.
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Waits until fd is ready for `events` or the deadline passes (ETIMEDOUT).
NetResult<void> wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, poll_wait(deadline));
    // poll also reports a socket as ready when it has an error or was hung up; the caller's next
    // system call on it then shows what happened.
    if (ready > 0) return {};
    if (ready == 0) return std::unexpected(cause_of(ETIMEDOUT));
    // After a signal the wait is worked out again from the same deadline, so signals cannot
    // stretch it.
    if (errno != EINTR) return std::unexpected(cause_of(errno));
  }
}

NetResult<void> set_timeout(int fd, int option, std::chrono::nanoseconds timeout) {
  if (timeout <= std::chrono::nanoseconds::zero())
    return std::unexpected(NetCause{EINVAL, "a time-out of zero would wait for ever"});
  // Rounding up matters for tiny values: 1 ns cut down to 0 µs would turn the time-out off. For
  // 1.5 s, 1,500,000 µs splits into 1 second and 500,000 µs.
  const auto us = std::chrono::ceil<std::chrono::microseconds>(timeout).count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(us / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
  if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0)
    return std::unexpected(cause_of(errno));
  return {};
}

NetResult<void> set_blocking(int fd, bool blocking) {
  // F_SETFL replaces the status flags as a set, so the present ones are read first and only
  // O_NONBLOCK is changed.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return std::unexpected(cause_of(errno));
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  if (::fcntl(fd, F_SETFL, wanted) != 0) return std::unexpected(cause_of(errno));
  return {};
}

}  // namespace

bool NetCause::refused() const noexcept {
  return errnum == ECONNREFUSED;
}
bool NetCause::timed_out() const noexcept {
  // EAGAIN and EWOULDBLOCK belong here because a blocking socket reports them when its send or
  // receive time-out runs out.
  return errnum == ETIMEDOUT || errnum == EAGAIN || errnum == EWOULDBLOCK;
}

NetCause cause_of(int errnum) {
  return NetCause{errnum, system_text(errnum)};
}

SocketAddress::SocketAddress(const sockaddr* address, socklen_t length) {
  // The cut to the size of storage_ keeps the copy inside it whatever length is passed in.
  length_ = std::min<socklen_t>(length, sizeof storage_);
  std::memcpy(&storage_, address, length_);
}

unsigned SocketAddress::port() const noexcept {
  // The port is kept in network byte order inside the address and converted on the way out;
  // with_port does the reverse.
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
  if (family() == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
  return 0;
}

SocketAddress SocketAddress::with_port(unsigned port) const noexcept {
  SocketAddress out = *this;
  // The port must fit in 16 bits, since the cast keeps just the low ones: 65616 would become 80.
  const auto network = htons(static_cast<std::uint16_t>(port));
  if (family() == AF_INET) reinterpret_cast<sockaddr_in*>(&out.storage_)->sin_port = network;
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&out.storage_)->sin6_port = network;
  return out;
}

std::string SocketAddress::text() const {
  char host[INET6_ADDRSTRLEN] = {};
  if (family() == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage_);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(port());
  }
  if (family() == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage_);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    std::string out = "[";
    out += host;
    // A link-local IPv6 address means little without its interface, so the scope's number is shown
    // after "%".
    if (v6->sin6_scope_id != 0) out += "%" + std::to_string(v6->sin6_scope_id);
    return out + "]:" + std::to_string(port());
  }
  return "(no address)";
}

NetResult<std::vector<SocketAddress>> resolve(std::string_view target) {
  // The last colon is the separator because an IPv6 literal has colons of its own: "[::1]:6510"
  // splits into "[::1]" and "6510".
  const auto colon = target.rfind(':');
  if (colon == std::string_view::npos)
    return std::unexpected(NetCause{EINVAL, "invalid socket address"});
  std::string_view host = target.substr(0, colon);
  const std::string_view port_text = target.substr(colon + 1);
  unsigned port = 0;
  const auto [end, ec] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // Comparing `end` with the end of the text refuses "80x", which from_chars alone would read as
  // 80; 65536 parses but fails the range check.
  if (port_text.empty() || ec != std::errc{} || end != port_text.data() + port_text.size() ||
      port > 65535)
    return std::unexpected(NetCause{EINVAL, "invalid port value"});
  // getaddrinfo takes an IPv6 literal without its brackets.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // getaddrinfo needs a terminating null, which a view into `target` does not have.
  const std::string host_z(host);
  const std::string port_z = std::to_string(port);
  const int rc = ::getaddrinfo(host_z.c_str(), port_z.c_str(), &hints, &found);
  // EAI_SYSTEM alone puts its reason in errno. Other resolver codes have a numbering of their own,
  // so they travel as text with errnum 0 and match neither refused() nor timed_out().
  if (rc == EAI_SYSTEM) return std::unexpected(cause_of(errno));
  if (rc != 0) return std::unexpected(NetCause{0, ::gai_strerror(rc)});
  std::vector<SocketAddress> out;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
    if (a->ai_family == AF_INET || a->ai_family == AF_INET6)
      out.emplace_back(a->ai_addr, a->ai_addrlen);
  ::freeaddrinfo(found);
  return out;
}

NetResult<UniqueFd> connect(const SocketAddress& address, std::chrono::nanoseconds timeout) {
  // The deadline is set before the socket is made, so the whole attempt counts against it.
  const auto deadline = Clock::now() + std::chrono::ceil<Clock::duration>(timeout);
  UniqueFd fd(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(cause_of(errno));
  if (::connect(fd.get(), address.get(), address.length()) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(cause_of(errno));
    if (auto waited = wait_for(fd.get(), POLLOUT, deadline); !waited)
      return std::unexpected(waited.error());
    // Ready for writing only means that the attempt has ended. SO_ERROR tells how: 0 for
    // connected, otherwise an errno such as ECONNREFUSED.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      return std::unexpected(cause_of(errno));
    if (error != 0) return std::unexpected(cause_of(error));
  }
  // send_all and the socket time-outs count on a blocking socket; with O_NONBLOCK left on, a full
  // send buffer would at once look like a time-out.
  if (auto blocking = set_blocking(fd.get(), true); !blocking)
    return std::unexpected(blocking.error());
  return fd;
}

NetResult<void> set_send_timeout(int fd, std::chrono::nanoseconds timeout) {
  return set_timeout(fd, SO_SNDTIMEO, timeout);
}

NetResult<void> set_receive_timeout(int fd, std::chrono::nanoseconds timeout) {
  return set_timeout(fd, SO_RCVTIMEO, timeout);
}

// Turns off the delay that gathers small writes into larger packets, so short messages leave at
// once.
NetResult<void> set_no_delay(int fd) {
  const int on = 1;
  if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
    return std::unexpected(cause_of(errno));
  return {};
}

NetResult<SocketAddress> peer_address(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return std::unexpected(cause_of(errno));
  return SocketAddress(reinterpret_cast<const sockaddr*>(&storage), length);
}

// The time-out applies to each send call, so a slow peer that keeps taking bytes can make the
// whole take longer. After an error the caller does not learn how many bytes went out.
NetResult<void> send_all(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      // The send time-out shows as EAGAIN; say what it is.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return std::unexpected(cause_of(ETIMEDOUT));
      return std::unexpected(cause_of(errno));
    }
    // A send may take part of the bytes: if 10 of 100 went out, the next round offers the other
    // 90.
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return {};
}

NetResult<std::size_t> send(int fd, std::span<const char> bytes, Clock::time_point deadline) {
  for (;;) {
    if (auto waited = wait_for(fd, POLLOUT, deadline); !waited)
      return std::unexpected(waited.error());
    // poll promises some room, not room for all the bytes. MSG_DONTWAIT makes a blocking socket
    // take what fits now instead of waiting past the deadline.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    // Room that another sender took first: wait again.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    return std::unexpected(cause_of(errno));
  }
}

NetResult<std::size_t> receive(int fd, std::span<char> into, Clock::time_point deadline) {
  for (;;) {
    if (auto waited = wait_for(fd, POLLIN, deadline); !waited)
      return std::unexpected(waited.error());
    // `into` must not be empty: a receive into no space also returns 0, which callers read as a
    // closed connection.
    const ssize_t got = ::recv(fd, into.data(), into.size(), 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // On a blocking socket this is its own receive time-out running out, reported the same way as
    // a missed deadline.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::unexpected(cause_of(ETIMEDOUT));
    return std::unexpected(cause_of(errno));
  }
}

}  // namespace platform::net

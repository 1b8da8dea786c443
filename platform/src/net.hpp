// TCP client sockets: the system resolver, a connect with a time-out per attempt, send and
// receive time-outs, no-delay, and receives bounded by a deadline. Every socket is
// close-on-exec. Failures keep the errno, so a caller tells a refused connection or a
// time-out from other failures while still showing the system's own text.
#pragma once

#include "platform/src/fd.hpp"

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// Why a network step failed: the errno (0 for failures that have none, such as a resolver
// code or bytes that break a protocol) and the text to show.
struct NetCause {
  int errnum = 0;
  std::string text;

  [[nodiscard]] bool refused() const noexcept;
  [[nodiscard]] bool timed_out() const noexcept;
  friend bool operator==(const NetCause&, const NetCause&) = default;
};

// The cause for an errno, with the system's text ("Connection refused").
[[nodiscard]] NetCause cause_of(int errnum);

template <class T>
using NetResult = std::expected<T, NetCause>;

// An IPv4 or IPv6 socket address as the resolver or the kernel gave it.
class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(const sockaddr* address, socklen_t length);

  [[nodiscard]] const sockaddr* get() const noexcept {
    return reinterpret_cast<const sockaddr*>(&storage_);
  }
  [[nodiscard]] socklen_t length() const noexcept { return length_; }
  [[nodiscard]] int family() const noexcept { return storage_.ss_family; }
  [[nodiscard]] unsigned port() const noexcept;
  // The same IP address with another port.
  [[nodiscard]] SocketAddress with_port(unsigned port) const noexcept;
  // "10.0.0.5:80", "[::1]:6510", "[fe80::1%2]:80".
  [[nodiscard]] std::string text() const;

 private:
  sockaddr_storage storage_{};
  socklen_t length_ = 0;
};

// Resolves "host:port": the port is the text after the last colon, in decimal; a host in
// square brackets is an IPv6 literal. The addresses come in the resolver's order, possibly
// none. A host that holds a colon outside brackets is no name and fails to resolve.
[[nodiscard]] NetResult<std::vector<SocketAddress>> resolve(std::string_view target);

// One connection attempt, bounded by the time-out; the socket is blocking again afterwards.
[[nodiscard]] NetResult<UniqueFd> connect(const SocketAddress& address,
                                          std::chrono::nanoseconds timeout);

// Socket options. A zero time-out is refused: the kernel would read it as "wait for ever".
[[nodiscard]] NetResult<void> set_send_timeout(int fd, std::chrono::nanoseconds timeout);
[[nodiscard]] NetResult<void> set_receive_timeout(int fd, std::chrono::nanoseconds timeout);
[[nodiscard]] NetResult<void> set_no_delay(int fd);

[[nodiscard]] NetResult<SocketAddress> peer_address(int fd);

// Sends every byte (a broken connection is an error, never a SIGPIPE); a send that stalls
// past the socket's send time-out fails with ETIMEDOUT.
[[nodiscard]] NetResult<void> send_all(int fd, std::span<const char> bytes);

// One send of as many bytes as the socket takes, waiting for room no later than the deadline;
// past it the send fails with ETIMEDOUT. A broken connection is an error, never a SIGPIPE.
[[nodiscard]] NetResult<std::size_t> send(int fd, std::span<const char> bytes,
                                          std::chrono::steady_clock::time_point deadline);

// One receive of at most into.size() bytes, waiting no later than the deadline; 0 means the
// peer closed. Past the deadline it fails with ETIMEDOUT.
[[nodiscard]] NetResult<std::size_t> receive(int fd, std::span<char> into,
                                             std::chrono::steady_clock::time_point deadline);

}  // namespace platform::net

// A blocking HTTP/1.1 client just large enough for one kind of device on the local network:
// one request per fresh TCP connection, plain TCP, no keep-alive, redirects, retries or
// proxies. Callers run it on worker threads and tell its error variants apart.
//
// A body ends where the reply says and nowhere else: at its Content-Length, at the last of its
// chunks, or, with neither, when the peer closes. A Content-Length that is no number, a
// transfer coding other than chunked, or both framings at once make the reply malformed; a body
// that would pass the limit, announced or not, fails as implausibly large rather than being
// cut there and taken for whole.
//
// Every wait is bounded: each connection attempt by the connect time-out, each send by the
// write time-out, each receive by the read time-out, and besides that the whole head and the
// whole body by one read time-out each, so a peer that trickles a byte at a time cannot hold
// a worker for ever.
#pragma once

#include "platform/src/net.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace http_client {

using Cause = platform::net::NetCause;

struct HttpTimeouts {
  std::chrono::nanoseconds connect;
  std::chrono::nanoseconds write;
  std::chrono::nanoseconds read;
};

// Views into the caller's texts: a header value may be a password held in a secret, and the
// request buffer that copies it is wiped once written.
struct ExtraHeader {
  std::string_view name;
  std::string_view value;
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;
};

// Name resolution failed (with a cause) or gave no address (without).
struct Resolve {
  std::string target;
  std::optional<Cause> cause;
};
// Every address failed; the last one tried and its error.
struct Connect {
  std::string address;
  Cause cause;
};
// A socket option could not be set, the request could not be written, or a read failed after
// the status line had arrived.
struct ConnectionFailed {
  Cause cause;
};
// The status line never arrived: closed before any byte (no cause), or reading failed.
struct NoAnswer {
  std::optional<Cause> cause;
};
struct InvalidResponse {
  std::string reason;
};
// A request field holds a control character, which would split the request; nothing was sent.
// Names the field, never its value (a header value may be a password).
struct InvalidRequest {
  std::string field;
};

using HttpError =
    std::variant<Resolve, Connect, ConnectionFailed, NoAnswer, InvalidResponse, InvalidRequest>;

template <class T>
using HttpResult = std::expected<T, HttpError>;

inline constexpr std::size_t kHeadLimit = 16'384;
inline constexpr std::size_t kLineLimit = 16'384;
inline constexpr std::size_t kBodyLimit = 4'194'304;
// All the bytes of a chunked body that are not its data: sizes, extensions, line ends and
// trailers. Room for a full body sent in chunks of 1 KiB.
inline constexpr std::size_t kChunkFramingLimit = 65'536;

// `host` is a name or address, optionally followed by a colon and a port (port 80 without
// one); an IPv6 address needs square brackets and a port. Any status is a success here. A body
// announced above `body_limit` is refused unread; one that runs past it is refused there.
[[nodiscard]] HttpResult<HttpResponse> send_request(std::string_view host, std::string_view method,
                                                    std::string_view path,
                                                    std::span<const ExtraHeader> headers,
                                                    std::span<const char> body,
                                                    const HttpTimeouts& timeouts,
                                                    std::size_t body_limit = kBodyLimit);

// Connects, reads the peer address of the connected socket and closes; nothing is sent.
[[nodiscard]] HttpResult<platform::net::SocketAddress> resolve_reachable(
    std::string_view host, std::chrono::nanoseconds connect_timeout);

[[nodiscard]] std::string fmt_error(const HttpError& error);

// Where an answer's bytes come from. `begin_part` starts the head's and then the body's
// deadline; reads fail with a time-out cause once it has passed.
class ResponseSource {
 public:
  virtual ~ResponseSource() = default;
  // At most into.size() bytes; 0 when the peer closed.
  virtual std::expected<std::size_t, Cause> read(std::span<char> into) = 0;
  virtual void begin_part() {}
};

// Reads a status line, head lines and a body from the source, within the limits above.
[[nodiscard]] HttpResult<HttpResponse> parse_response(ResponseSource& source,
                                                      std::size_t body_limit = kBodyLimit);

}  // namespace http_client

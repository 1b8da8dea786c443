#include "vessmer-transfer/src/http_client.hpp"

#include "platform/src/ascii_case.hpp"
#include "platform/src/decimal.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"

#include <string.h>

#include <algorithm>

namespace http_client {

namespace {

using Clock = std::chrono::steady_clock;
namespace net = platform::net;

constexpr std::size_t kReadBuffer = 8'192;

template <class E>
std::unexpected<HttpError> fail(E error) {
  return std::unexpected<HttpError>(std::move(error));
}

std::unexpected<HttpError> invalid(std::string_view reason) {
  return fail(InvalidResponse{std::string(reason)});
}

Cause not_utf8() {
  return Cause{0, "stream did not contain valid UTF-8"};
}

// The host text with ":80" unless it names a port (any colon counts).
std::string target_of(std::string_view host) {
  std::string target(host);
  if (target.find(':') == std::string::npos) target += ":80";
  return target;
}

bool has_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// CR or LF in any field would let it write lines of its own into the request.
std::optional<std::string> field_with_control(std::string_view target, std::string_view method,
                                              std::string_view path,
                                              std::span<const ExtraHeader> headers) {
  if (has_control(method)) return "method";
  if (has_control(path)) return "path";
  if (has_control(target)) return "host";
  for (const ExtraHeader& h : headers) {
    if (has_control(h.name)) return "name of a header";
    if (has_control(h.value)) return std::string(h.name) + " header";
  }
  return std::nullopt;
}

// Fields of a line split at runs of white space: the first two are all the status line needs.
std::vector<std::string_view> first_fields(std::string_view line, std::size_t count) {
  std::vector<std::string_view> out;
  std::size_t at = unicode_text::skip_white_space(line, 0);
  while (at < line.size() && out.size() < count) {
    std::size_t end = at;
    while (end < line.size() && unicode_text::skip_white_space(line, end) == end) ++end;
    out.push_back(line.substr(at, end - at));
    at = unicode_text::skip_white_space(line, end);
  }
  return out;
}

// The 8 KiB buffer between the source and the line reads.
class Buffered {
 public:
  explicit Buffered(ResponseSource& source) : source_(source), buffer_(kReadBuffer) {}

  // Bytes up to and including the next LF, at most kLineLimit of them; empty when the peer
  // closed first.
  std::expected<std::string, Cause> line_read() {
    std::string line;
    while (line.size() < kLineLimit) {
      if (pos_ == filled_) {
        auto got = fill();
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
      }
      const std::size_t room = kLineLimit - line.size();
      const std::size_t span = std::min(room, filled_ - pos_);
      const char* begin = buffer_.data() + pos_;
      const char* lf = static_cast<const char*>(::memchr(begin, '\n', span));
      const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - begin) + 1 : span;
      line.append(begin, take);
      pos_ += take;
      if (lf != nullptr) break;
    }
    if (!platform::utf8::valid(line)) return std::unexpected(not_utf8());
    return line;
  }

  // Moves up to `max` buffered bytes to the end of `out`; reads nothing.
  std::size_t drain_into(std::string& out, std::size_t max) {
    const std::size_t take = std::min(max, filled_ - pos_);
    out.append(buffer_.data() + pos_, take);
    pos_ += take;
    return take;
  }

  ResponseSource& source() { return source_; }

 private:
  std::expected<std::size_t, Cause> fill() {
    auto got = source_.read(std::span<char>(buffer_.data(), buffer_.size()));
    if (!got) return got;
    pos_ = 0;
    filled_ = std::min(*got, buffer_.size());
    return filled_;
  }

  ResponseSource& source_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
};

// Reads until body holds `limit` bytes or the peer closes. The string is grown (and zeroed)
// geometrically, never per read, and is already of full size when the length was announced.
std::expected<void, Cause> read_body(Buffered& in, std::string& body, std::size_t limit) {
  if (body.size() < limit) in.drain_into(body, limit - body.size());
  std::size_t have = body.size();
  body.resize(std::min(limit, std::max({body.capacity(), have * 2, std::size_t{65'536}})));
  while (have < limit) {
    if (have == body.size()) body.resize(std::min(limit, body.size() * 2));
    auto got = in.source().read(std::span<char>(body.data() + have, body.size() - have));
    if (!got) {
      body.resize(have);
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    have += std::min(*got, body.size() - have);
  }
  body.resize(have);
  return {};
}

class SocketSource final : public ResponseSource {
 public:
  SocketSource(int fd, std::chrono::nanoseconds read) : fd_(fd), read_(read) {}

  std::expected<std::size_t, Cause> read(std::span<char> into) override {
    const auto now = Clock::now();
    if (now >= part_deadline_) return std::unexpected(net::cause_of(ETIMEDOUT));
    return net::receive(fd_, into, std::min(part_deadline_, now + per_read()));
  }

  void begin_part() override { part_deadline_ = Clock::now() + per_read(); }

 private:
  Clock::duration per_read() const { return std::chrono::ceil<Clock::duration>(read_); }

  int fd_;
  std::chrono::nanoseconds read_;
  Clock::time_point part_deadline_ = Clock::time_point::max();
};

// A chunk's size: hexadecimal digits, at most as many as 64 bits hold, before any extension.
std::optional<std::uint64_t> chunk_size(std::string_view line) {
  line = unicode_text::trim(line.substr(0, line.find(';')));
  if (line.size() > 16) return std::nullopt;
  return platform::parse_hex(line);
}

// A line of the chunk framing without its line end; its bytes count against `framing`.
std::expected<std::string, HttpError> framing_line(Buffered& in, std::size_t& framing) {
  auto line = in.line_read();
  if (!line) return fail(ConnectionFailed{std::move(line.error())});
  if (line->empty()) return invalid("the chunked body ended early");
  framing += line->size();
  if (framing > kChunkFramingLimit) return invalid("the chunk framing is implausibly large");
  if (line->back() != '\n') {
    return invalid(line->size() >= kLineLimit ? "the chunk framing is implausibly large"
                                              : "the chunked body ended early");
  }
  while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
  return std::move(*line);
}

// A chunked body, decoded: the data within the body limit, the sizes, extensions, line ends and
// trailers within the framing limit. A size past the body limit is refused before its data.
std::expected<void, HttpError> read_chunked(Buffered& in, std::string& body,
                                            std::size_t body_limit) {
  std::size_t framing = 0;
  for (;;) {
    auto line = framing_line(in, framing);
    if (!line) return std::unexpected(std::move(line.error()));
    const std::optional<std::uint64_t> size = chunk_size(*line);
    if (!size) return invalid("a chunk size is not a hexadecimal number");
    if (*size == 0) break;
    if (*size > body_limit - body.size()) return invalid("the response body is implausibly large");
    const std::size_t end = body.size() + static_cast<std::size_t>(*size);
    if (auto read = read_body(in, body, end); !read)
      return fail(ConnectionFailed{std::move(read.error())});
    if (body.size() < end) return invalid("the chunked body ended early");
    auto after = framing_line(in, framing);
    if (!after) return std::unexpected(std::move(after.error()));
    if (!after->empty()) return invalid("a chunk is longer than its size");
  }
  // The trailer lines, up to the blank line that ends them; their fields are not kept.
  for (;;) {
    auto trailer = framing_line(in, framing);
    if (!trailer) return std::unexpected(std::move(trailer.error()));
    if (trailer->empty()) return {};
  }
}

// The first address that connects; the errors of earlier attempts are dropped.
HttpResult<platform::UniqueFd> connect_target(const std::string& target,
                                              std::chrono::nanoseconds timeout) {
  auto addresses = net::resolve(target);
  if (!addresses) return fail(Resolve{target, addresses.error()});
  if (addresses->empty()) return fail(Resolve{target, std::nullopt});
  std::optional<Connect> last;
  for (const net::SocketAddress& address : *addresses) {
    auto fd = net::connect(address, timeout);
    if (fd) return std::move(*fd);
    last = Connect{address.text(), std::move(fd.error())};
  }
  return fail(std::move(*last));
}

// A buffer that may hold a password: wiped before its memory is given back.
struct WipedBuffer {
  std::string bytes;
  ~WipedBuffer() { ::explicit_bzero(bytes.data(), bytes.capacity()); }
};

}  // namespace

HttpResult<HttpResponse> parse_response(ResponseSource& source, std::size_t body_limit) {
  Buffered in(source);
  source.begin_part();

  auto status_line = in.line_read();
  if (!status_line) return fail(NoAnswer{std::move(status_line.error())});
  if (status_line->empty()) return fail(NoAnswer{std::nullopt});
  const auto fields = first_fields(*status_line, 2);
  if (fields.empty() || fields[0].size() < 5 || !fields[0].starts_with("HTTP/"))
    return invalid("the first line is not a status line");
  const auto status =
      fields.size() < 2 ? std::nullopt : platform::parse_decimal_as<std::uint16_t>(fields[1]);
  if (!status) return invalid("the status code is not a number");

  std::size_t head_total = status_line->size();
  std::optional<std::uint64_t> content_length;
  bool chunked = false;
  for (;;) {
    auto line = in.line_read();
    if (!line) return fail(ConnectionFailed{std::move(line.error())});
    if (line->empty()) return invalid("the headers were never terminated");
    head_total += line->size();
    if (head_total > kHeadLimit) return invalid("the response head is implausibly large");
    std::string_view text = *line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    if (text.empty()) break;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = unicode_text::trim(text.substr(0, colon));
    const std::string_view value = unicode_text::trim(text.substr(colon + 1));
    if (platform::equal_ignoring_ascii_case(name, "Content-Length")) {
      // A length that is no number would leave the body's end to the peer.
      content_length = platform::parse_decimal(value);
      if (!content_length) return invalid("the Content-Length is not a number");
    } else if (platform::equal_ignoring_ascii_case(name, "Transfer-Encoding")) {
      if (!platform::equal_ignoring_ascii_case(value, "chunked"))
        return invalid("the body is sent in a transfer coding other than chunked");
      chunked = true;
    }
  }
  // Two framings of one body would let the peer choose which one is believed.
  if (chunked && content_length)
    return invalid("the body is announced both by length and in chunks");

  HttpResponse response{*status, {}};
  if (content_length && *content_length > body_limit)
    return invalid("the response body is implausibly large");
  source.begin_part();
  if (chunked) {
    if (auto read = read_chunked(in, response.body, body_limit); !read)
      return std::unexpected(std::move(read.error()));
  } else if (content_length) {
    // Sized from the announced length only now that it is known to be within the limit.
    const auto length = static_cast<std::size_t>(*content_length);
    response.body.reserve(length);
    if (auto read = read_body(in, response.body, length); !read)
      return fail(ConnectionFailed{std::move(read.error())});
    if (response.body.size() < length) return invalid("the body was shorter than Content-Length");
  } else {
    // One byte past the limit tells a body that ends there from one that was cut.
    if (auto read = read_body(in, response.body, body_limit + 1); !read)
      return fail(ConnectionFailed{std::move(read.error())});
    if (response.body.size() > body_limit) return invalid("the response body is implausibly large");
  }
  return response;
}

HttpResult<HttpResponse> send_request(std::string_view host, std::string_view method,
                                      std::string_view path, std::span<const ExtraHeader> headers,
                                      std::span<const char> body, const HttpTimeouts& timeouts,
                                      std::size_t body_limit) {
  const std::string target = target_of(host);
  if (auto field = field_with_control(target, method, path, headers))
    return fail(InvalidRequest{std::move(*field)});

  auto fd = connect_target(target, timeouts.connect);
  if (!fd) return fail(std::move(fd.error()));
  const int s = fd->get();
  for (auto set : {net::set_send_timeout(s, timeouts.write),
                   net::set_receive_timeout(s, timeouts.read), net::set_no_delay(s)})
    if (!set) return fail(ConnectionFailed{std::move(set.error())});

  {
    WipedBuffer request;
    request.bytes.reserve(body.size() + 256);
    std::string& r = request.bytes;
    r.append(method).append(" ").append(path).append(" HTTP/1.1\r\n");
    r.append("Host: ").append(target).append("\r\n");
    r.append("Connection: close\r\n");
    for (const ExtraHeader& h : headers)
      r.append(h.name).append(": ").append(h.value).append("\r\n");
    r.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n\r\n");
    r.append(body.data(), body.size());
    if (auto sent = net::send_all(s, std::span<const char>(r.data(), r.size())); !sent)
      return fail(ConnectionFailed{std::move(sent.error())});
  }

  SocketSource source(s, timeouts.read);
  return parse_response(source, body_limit);
}

HttpResult<net::SocketAddress> resolve_reachable(std::string_view host,
                                                 std::chrono::nanoseconds connect_timeout) {
  auto fd = connect_target(target_of(host), connect_timeout);
  if (!fd) return fail(std::move(fd.error()));
  auto peer = net::peer_address(fd->get());
  if (!peer) return fail(ConnectionFailed{std::move(peer.error())});
  return *peer;
}

std::string fmt_error(const HttpError& error) {
  struct Text {
    std::string operator()(const Resolve& e) const {
      return "cannot resolve " + e.target + ": " +
             (e.cause ? e.cause->text : std::string("no addresses returned"));
    }
    std::string operator()(const Connect& e) const {
      return "cannot reach " + e.address + ": " + e.cause.text;
    }
    std::string operator()(const ConnectionFailed& e) const {
      return "connection failed: " + e.cause.text;
    }
    std::string operator()(const NoAnswer& e) const {
      if (!e.cause) return "the request was sent, but the connection closed without an answer";
      return "the request was sent, but no answer came back: " + e.cause->text;
    }
    std::string operator()(const InvalidResponse& e) const {
      return "not a valid HTTP response: " + e.reason;
    }
    std::string operator()(const InvalidRequest& e) const {
      return "cannot send the request: the " + e.field + " holds a control character";
    }
  };
  return std::visit(Text{}, error);
}

}  // namespace http_client

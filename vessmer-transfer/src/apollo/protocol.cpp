/*
 * Moves framed messages over a TCP connection and turns reply payloads into values or errors. A
 * frame is a header of three 4-byte big-endian fields (magic, type, total length) followed by the
 * payload. `connect` must come first, as it yields the session the senders and receivers work on;
 * `send_framed` writes the header, and `receive_frame` checks one before it makes room for the
 * payload. The parsers work on a message already in memory and check its type and smallest length
 * before they index into it. `fmt_error` turns the resulting errors into text.
 */
#include "vessmer-transfer/src/apollo/protocol.hpp"

#include "platform/src/utf8.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace apollo {

namespace {

using Clock = std::chrono::steady_clock;
namespace net = platform::net;

constexpr unsigned char kMagic[4] = {0xAA, 0xBB, 0xCC, 0xDD};
// The bytes ahead of the name in a volume record. The record's length counts them too, so a
// smaller length cannot lead to a next record.
constexpr std::size_t kVolumeRecordHead = 40;
// Record length, type and size, 4 bytes each, ahead of the name in a drawer record.
constexpr std::size_t kDirRecordHead = 12;

// The caller must know that both bytes exist. The unsigned casts stop a negative `char` from
// spreading its sign; 0x76 0x5E reads as 30302.
std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(std::uint8_t(bytes[at]) << 8 | std::uint8_t(bytes[at + 1]));
}

// Controls and the invisible format characters read as their code point.
bool unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

void append_escaped(std::string& out, char32_t c, std::string_view utf8, char quote) {
  // Tested before the switch, so the quote that encloses the text is escaped and the other kind
  // passes as it is.
  if (c == static_cast<unsigned char>(quote)) {
    out += '\\';
    out += quote;
    return;
  }
  switch (c) {
    case U'\\':
      out += "\\\\";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (unprintable(c)) {
    char code[16];
    std::snprintf(code, sizeof code, "\\u{%x}", static_cast<unsigned>(c));
    out += code;
  } else {
    out += utf8;
  }
}

Clock::time_point deadline_after(std::chrono::nanoseconds timeout) {
  return Clock::now() + std::chrono::ceil<Clock::duration>(timeout);
}

// Reads until the buffer is full or the deadline passes.
ApolloResult<void> read_until(ApolloSession& session, std::span<char> buffer, const char* doing,
                              Clock::time_point deadline) {
  while (!buffer.empty()) {
    // One call may bring only part of the bytes, so the loop goes on with the rest under the same
    // deadline. An empty buffer succeeds without a call, which is how a frame without payload
    // passes.
    auto got = net::receive(session.fd(), buffer, deadline);
    if (!got) {
      if (got.error().timed_out()) return fail(Stalled{doing});
      return fail(Socket{std::move(got.error())});
    }
    // Zero bytes means the peer has closed; without this check the loop would never fill the
    // buffer or end before the deadline.
    if (*got == 0) return fail(Socket{Cause{0, "the connection was closed"}});
    buffer = buffer.subspan(*got);
  }
  return {};
}

ApolloResult<void> set_options(int fd, const ApolloTimeouts& timeouts) {
  // All three calls are made before the first result is looked at; the first failure in this order
  // is the one reported.
  for (auto set : {net::set_receive_timeout(fd, timeouts.read),
                   net::set_send_timeout(fd, timeouts.write), net::set_no_delay(fd)})
    if (!set) return fail(Socket{std::move(set.error())});
  return {};
}

// "host:30302", with brackets around an IPv6 literal that has none.
std::string target_of(std::string_view host) {
  std::string target(host);
  // The host must come without a port, since a colon marks it as an IPv6 literal: "::1" becomes
  // "[::1]:30302".
  if (target.find(':') != std::string::npos && !target.starts_with('['))
    target = "[" + target + "]";
  return target + ":" + std::to_string(kPort);
}

}  // namespace

// The caller must know that 4 bytes exist from `at`. Each goes through an unsigned byte, or a
// value from 0x80 up would set the bits above it.
std::uint32_t be32_at(std::string_view bytes, std::size_t at) noexcept {
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Writes exactly 4 bytes, highest first, so the result does not depend on the machine's byte
// order.
void put_be32(char* at, std::uint32_t value) noexcept {
  at[0] = static_cast<char>(value >> 24);
  at[1] = static_cast<char>(value >> 16);
  at[2] = static_cast<char>(value >> 8);
  at[3] = static_cast<char>(value);
}

std::string amiga_text(std::string_view field) {
  // Text ends at the first zero byte; a field without one is taken whole.
  field = field.substr(0, field.find('\0'));
  std::string out;
  // The worst case, as a byte from 0x80 up becomes two.
  out.reserve(field.size() * 2);
  // Runs of ASCII go over as they are, a whole run at a time.
  while (!field.empty()) {
    const auto high = std::find_if(field.begin(), field.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    out.append(field.begin(), high);
    if (high == field.end()) break;
    const auto b = static_cast<unsigned char>(*high);
    // The top two bits go into the first byte and the low six into the second: 0xE9 gives 0xC3
    // 0xA9.
    out += static_cast<char>(0xC0 | b >> 6);
    out += static_cast<char>(0x80 | (b & 0x3F));
    field.remove_prefix(static_cast<std::size_t>(high - field.begin()) + 1);
  }
  return out;
}

ApolloResult<ApolloSession> connect(std::string_view host, const ApolloTimeouts& timeouts) {
  const std::string target = target_of(host);
  auto addresses = net::resolve(target);
  if (!addresses) return fail(Resolve{std::move(addresses.error()), std::string(host)});
  if (addresses->empty()) return fail(Resolve{std::nullopt, std::string(host)});

  std::optional<net::SocketAddress> used;
  platform::UniqueFd first;
  Cause last;
  // Addresses are tried in the order given until one answers. Its address is kept, because the
  // second connection goes to the same one.
  for (const net::SocketAddress& address : *addresses) {
    auto fd = net::connect(address, timeouts.connect);
    if (fd) {
      first = std::move(*fd);
      used = address;
      break;
    }
    // Each failure overwrites the one before, so the error names the cause from the last address
    // tried.
    last = std::move(fd.error());
  }
  if (!first)
    return fail(Connect{std::move(last), std::string(host) + ":" + std::to_string(kPort)});
  if (auto set = set_options(first.get(), timeouts); !set) return std::unexpected(set.error());

  // The first connection carries nothing but the port; it closes when this function returns.
  ApolloSession greeting(std::move(first), timeouts);
  auto port = receive_frame(greeting, "waiting for the reconnect port", kReplyLimit);
  if (!port) return std::unexpected(std::move(port.error()));
  if (port->type != std::uint32_t(MessageType::NewClientPort) || port->payload.size() < 2)
    return fail(Protocol{port->type, "NEW_CLIENT_PORT"});

  // The hand-over names a port only: the address stays the one that answered, so a server
  // cannot send the client anywhere else.
  const net::SocketAddress second = used->with_port(u16_at(port->payload, 0));
  auto fd = net::connect(second, timeouts.connect);
  if (!fd) return fail(Connect{std::move(fd.error()), second.text()});
  // Options belong to one socket, so the second connection needs its own time-outs and no-delay
  // setting.
  if (auto set = set_options(fd->get(), timeouts); !set) return std::unexpected(set.error());
  return ApolloSession(std::move(*fd), timeouts);
}

// The caller leaves the first `kHeaderSize` bytes of the frame free and puts the payload behind
// them; whatever stood there is overwritten. This lets `upload` reuse one buffer without copying a
// chunk again.
ApolloResult<void> send_framed(ApolloSession& session, std::uint8_t type, std::span<char> frame) {
  std::memcpy(frame.data(), kMagic, 4);
  put_be32(frame.data() + 4, type);
  // The length covers the header as well, the same meaning `read_header` gives it on the way in.
  put_be32(frame.data() + 8, static_cast<std::uint32_t>(frame.size()));
  if (auto sent = net::send_all(session.fd(), frame); !sent)
    return fail(Socket{std::move(sent.error())});
  return {};
}

ApolloResult<void> send_frame(ApolloSession& session, std::uint8_t type,
                              std::span<const char> payload) {
  std::string frame(kHeaderSize + payload.size(), '\0');
  std::copy(payload.begin(), payload.end(), frame.begin() + kHeaderSize);
  return send_framed(session, type, frame);
}

ApolloResult<std::uint32_t> read_header(std::span<const char, kHeaderSize> header,
                                        std::uint32_t limit) {
  const std::string_view bytes(header.data(), header.size());
  if (std::memcmp(bytes.data(), kMagic, 4) != 0)
    return fail(Protocol{be32_at(bytes, 0), "the magic token"});
  const std::uint32_t total = be32_at(bytes, 8);
  // The lower bound keeps `receive_frame` from wrapping when it subtracts the header, and the
  // upper one limits how much memory an announced length can claim. A length of exactly
  // `kHeaderSize` is a frame without payload.
  if (total < kHeaderSize || total > limit) return fail(Protocol{total, "a sane message length"});
  return total;
}

ApolloResult<ApolloMessage> receive_frame(ApolloSession& session, const char* doing,
                                          std::uint32_t limit) {
  // One deadline covers header and payload together, so a server that sends a byte now and then
  // cannot stretch the wait.
  const auto deadline = deadline_after(session.timeouts().read);
  char header[kHeaderSize];
  if (auto read = read_until(session, header, doing, deadline); !read)
    return std::unexpected(std::move(read.error()));
  auto total = read_header(std::span<const char, kHeaderSize>(header), limit);
  if (!total) return std::unexpected(std::move(total.error()));
  // The payload is allocated only now that the length has passed its check.
  ApolloMessage message{be32_at(std::string_view(header, kHeaderSize), 4),
                        std::string(*total - kHeaderSize, '\0')};
  if (auto read = read_until(session, message.payload, doing, deadline); !read)
    return std::unexpected(std::move(read.error()));
  return message;
}

ApolloResult<void> read_exact(ApolloSession& session, std::span<char> buffer, const char* doing) {
  // Reads raw bytes without a header, under a fresh deadline of its own.
  return read_until(session, buffer, doing, deadline_after(session.timeouts().read));
}

ApolloResult<void> read_ack(const ApolloMessage& message, std::string_view path,
                            const char* doing) {
  if (message.type != std::uint32_t(MessageType::Ack) || message.payload.empty())
    return fail(Protocol{message.type, "ACK"});
  // Only the first payload byte decides: 1 accepts, 2 and 3 say that a file or a drawer is already
  // there, and the rest, 0 included, is a plain refusal.
  switch (static_cast<unsigned char>(message.payload[0])) {
    case 1:
      return {};
    case 2:
      return fail(already_exists(path, false));
    case 3:
      return fail(already_exists(path, true));
    default:
      return fail(Refused{"the Apollo refused " + std::string(path) + " while " + doing});
  }
}

Refused already_exists(std::string_view path, bool drawer) {
  return Refused{"the Apollo refused " + std::string(path) + ": it already exists as a " +
                 (drawer ? "directory" : "file")};
}

ApolloResult<void> expect_ack(ApolloSession& session, std::string_view path, const char* doing) {
  auto message = receive_frame(session, doing, kReplyLimit);
  if (!message) return std::unexpected(std::move(message.error()));
  return read_ack(*message, path, doing);
}

ApolloResult<PathDeletedReport> read_path_deleted(const ApolloMessage& message) {
  if (message.type != std::uint32_t(MessageType::PathDeleted) || message.payload.size() < 8)
    return fail(Protocol{message.type, "PATH_DELETED"});
  const std::string_view p = message.payload;
  // The status is in bytes 4 and 5 and the path starts at byte 7, which the minimum of 8 bytes
  // makes readable. A zero there gives an empty path, for which the delete operations put in the
  // one they asked for.
  return PathDeletedReport{amiga_text(p.substr(7)), u16_at(p, 4), p[0] != 0, p[1] != 0};
}

ApolloResult<PathDeletedReport> receive_path_deleted(ApolloSession& session, const char* doing) {
  auto message = receive_frame(session, doing, kReplyLimit);
  if (!message) return std::unexpected(std::move(message.error()));
  return read_path_deleted(*message);
}

ApolloResult<std::vector<std::string>> read_volume_list(const ApolloMessage& message) {
  if (message.type != std::uint32_t(MessageType::VolumeListReply) || message.payload.size() < 4)
    return fail(Protocol{message.type, "VOLUME_LIST"});
  const std::string_view p = message.payload;
  const std::uint32_t count = be32_at(p, 0);
  std::vector<std::string> names;
  // Room from what the payload can hold, never from the announced count alone.
  names.reserve(std::min<std::size_t>(count, p.size() / kVolumeRecordHead));
  std::size_t start = 4;
  // `start` never passes the end of the payload, so the subtraction cannot wrap. A count larger
  // than the records present gives a shorter list, not an error.
  while (names.size() < count && p.size() - start >= kVolumeRecordHead) {
    const std::uint64_t length = be32_at(p, start);
    // A length too short for its own head, such as 0, would not lead to a next record, so this one
    // takes the rest of the payload and ends the walk.
    const bool last = length < kVolumeRecordHead;
    // The sum is made in 64 bits and cut to the payload: at start 4, a length of 52 ends at 56 and
    // leaves 12 bytes for the name.
    const std::size_t end = last ? p.size() : std::min<std::uint64_t>(start + length, p.size());
    names.push_back(
        amiga_text(p.substr(start + kVolumeRecordHead, end - start - kVolumeRecordHead)));
    if (last || end == p.size()) break;
    start = end;
  }
  return names;
}

ApolloResult<std::vector<ApolloEntry>> read_dir_list(const ApolloMessage& message,
                                                     std::string_view path) {
  if (message.type == std::uint32_t(MessageType::PathNotFound))
    return fail(Missing{std::string(path)});
  if (message.type != std::uint32_t(MessageType::DirListReply) || message.payload.size() < 4)
    return fail(Protocol{message.type, "DIR_LIST"});
  const std::string_view p = message.payload;
  const std::uint32_t count = be32_at(p, 0);
  std::vector<ApolloEntry> entries;
  entries.reserve(std::min<std::size_t>(count, p.size() / kDirRecordHead));
  // Counts records, not entries: the count includes the drawer's own record, so a count of 3 gives
  // at most 2 entries.
  std::uint64_t read = 0;
  std::size_t start = 4;
  while (read < count && p.size() - start >= kDirRecordHead) {
    const std::uint64_t length = be32_at(p, start);
    // A record that reaches or passes the end of the payload is also the last; its name is cut
    // there.
    const bool last = length < kDirRecordHead || start + length >= p.size();
    const std::size_t end = last ? p.size() : start + length;
    // The first record describes the drawer itself.
    if (read++ > 0) {
      // Read as signed, so that a file's negative type stays below the range 1 to 4 that marks a
      // drawer.
      const auto type = static_cast<std::int32_t>(be32_at(p, start + 4));
      std::string_view raw = p.substr(start + kDirRecordHead, end - start - kDirRecordHead);
      // Cut before it is stored, so the raw name kept beside the decoded one has no padding after
      // its zero byte.
      raw = raw.substr(0, raw.find('\0'));
      entries.push_back(ApolloEntry{amiga_text(raw), std::string(raw), be32_at(p, start + 8),
                                    type >= 1 && type <= 4});
    }
    if (last) break;
    start = end;
  }
  return entries;
}

std::string quoted_path(std::string_view path, char quote) {
  // Broken UTF-8 is replaced first, so the loop decodes valid text and the result can be shown.
  const std::string text = platform::utf8::lossy(path);
  std::string out(1, quote);
  for (std::size_t at = 0; at < text.size();) {
    const platform::utf8::Decoded c = platform::utf8::decode(text, at);
    append_escaped(out, c.code, std::string_view(text).substr(at, c.length), quote);
    at += c.length;
  }
  return out + quote;
}

std::string fmt_error(const ApolloError& error) {
  // One overload for each kind of error; `std::visit` does not compile when a kind has none that
  // accepts it.
  struct Text {
    std::string operator()(const Invalid& e) const { return e.text; }
    std::string operator()(const Resolve& e) const {
      return "cannot resolve " + e.host + ": " +
             (e.cause ? e.cause->text : std::string("the name has no addresses"));
    }
    std::string operator()(const Connect& e) const {
      return "cannot reach " + e.address + ": " + e.cause.text +
             " — is the machine on, and is ApolloExplorerSrv running on it?";
    }
    std::string operator()(const Stalled& e) const {
      return std::string("the Apollo stopped answering while ") + e.doing +
             " — if the machine is on, check its screen: a system requester blocks the server "
             "until it is answered";
    }
    std::string operator()(const Protocol& e) const {
      char type[16];
      // Two digits at least, so type 5 reads 05; a full 32-bit value takes eight and still fits.
      std::snprintf(type, sizeof type, "%02X", static_cast<unsigned>(e.type));
      return std::string("the server broke protocol: expected ") + e.expected +
             ", got message type 0x" + type;
    }
    std::string operator()(const Refused& e) const { return e.text; }
    std::string operator()(const ShortWrite& e) const {
      return "the Apollo confirmed only " + std::to_string(e.got) + " of " +
             std::to_string(e.total) + " bytes written — is the volume full?";
    }
    std::string operator()(const Missing& e) const {
      return "the Apollo has no " + quoted_path(e.path, '\'');
    }
    std::string operator()(const DeleteFailed& e) const {
      const char* reason =
          "the server did not say why — the usual cause is that it is no longer there";
      // A status outside 1 to 4, 0 included, keeps the general reason set above.
      switch (e.status) {
        case 1:
          reason = "the file is in use";
          break;
        case 2:
          reason = "the path was not found";
          break;
        case 3:
          reason = "a delete is already underway there";
          break;
        case 4:
          reason = "the path is not valid";
          break;
        default:
          break;
      }
      std::string text = "the Apollo could not delete " + quoted_path(e.path, '\'') + ": " + reason;
      // `more` counts the failures beside the one named, so 4 adds " (and 4 more)" and 0 adds
      // nothing.
      if (e.more > 0) text += " (and " + std::to_string(e.more) + " more)";
      return text;
    }
    std::string operator()(const Socket& e) const { return "socket error: " + e.cause.text; }
    std::string operator()(const Overran& e) const { return e.text; }
    std::string operator()(const Cancelled& e) const { return e.text; }
  };
  return std::visit(Text{}, error);
}

}  // namespace apollo

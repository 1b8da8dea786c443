// The wire side of the client of an Apollo Vampire's file server (ApolloExplorerSrv): the
// port hand-over that opens a session, the framing of every message, the size limits on what
// is received, the decoding of the server's replies and the error value every level returns.
//
// The server has no login, so everything it sends is read as hostile: the hand-over goes only
// to the IP address of the first connection, a length is checked against its limit before a
// byte is allocated for it, lists are sized from the payload they came in, and a whole frame,
// header and payload, must arrive within one read time-out, so a server that trickles a byte
// at a time cannot hold a worker longer than a silent one.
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

namespace apollo {

using Cause = platform::net::NetCause;

inline constexpr unsigned kPort = 30302;
inline constexpr std::size_t kHeaderSize = 12;
// The largest total length accepted for a reply, and for the reply to a drawer listing.
inline constexpr std::uint32_t kReplyLimit = 0x8800;
inline constexpr std::uint32_t kDirListLimit = 0x2A800;
// Data bytes in one uploaded chunk, after the chunk's 8-byte prefix.
inline constexpr std::size_t kChunkData = 0x8000;

enum class MessageType : std::uint8_t {
  NewClientPort = 1,
  VersionReply = 2,
  VersionRequest = 3,
  Ack = 5,
  PathNotFound = 7,
  StartOfSendFile = 16,
  FileChunk = 17,
  CreateDrawer = 19,
  DirListRequest = 20,
  DirListReply = 21,
  GetFile = 22,
  PutFile = 23,
  DeletePath = 24,
  VolumeListRequest = 25,
  VolumeListReply = 26,
  FileChunkConf = 28,
  FilePutConf = 29,
  PathDeleted = 30,
};

struct ApolloTimeouts {
  std::chrono::nanoseconds connect;
  std::chrono::nanoseconds write;
  std::chrono::nanoseconds read;
};

// What the callers pass: browsing in the File Manager, the deploy, the Settings test.
inline constexpr ApolloTimeouts kBrowseTimeouts{std::chrono::seconds(3), std::chrono::seconds(10),
                                                std::chrono::seconds(10)};
inline constexpr ApolloTimeouts kDeployTimeouts{std::chrono::seconds(3), std::chrono::seconds(10),
                                                std::chrono::seconds(10)};
inline constexpr ApolloTimeouts kConnectionTestTimeouts{
    std::chrono::seconds(3), std::chrono::seconds(3), std::chrono::seconds(5)};

// A request the client refuses to make; nothing was sent.
struct Invalid {
  std::string text;
};
// The lookup failed (with a cause) or gave no address (without).
struct Resolve {
  std::optional<Cause> cause;
  std::string host;
};
struct Connect {
  Cause cause;
  std::string address;
};
// The read time-out passed while the client was doing this.
struct Stalled {
  const char* doing;
};
struct Protocol {
  std::uint32_t type;
  const char* expected;
};
struct Refused {
  std::string text;
};
struct ShortWrite {
  std::uint64_t total;
  std::uint64_t got;
};
struct Missing {
  std::string path;
};
struct DeleteFailed {
  std::uint16_t status;
  std::string path;
  // Other failures standing beside this one, counted only when there were more than a drawer
  // delete keeps; 0 otherwise.
  std::uint64_t more = 0;
};
// The connection failed, or the local reader or writer did.
struct Socket {
  Cause cause;
};
// The server went past what the client allows an operation: a count that cannot match its size,
// or more time than the operation is given.
struct Overran {
  std::string text;
};
// The caller stopped the operation.
struct Cancelled {
  std::string text;
};

// The code of an error is its position here.
using ApolloError = std::variant<Invalid, Resolve, Connect, Stalled, Protocol, Refused, ShortWrite,
                                 Missing, DeleteFailed, Socket, Overran, Cancelled>;

template <class T>
using ApolloResult = std::expected<T, ApolloError>;

[[nodiscard]] std::string fmt_error(const ApolloError& error);

// A failed result holding one of the error kinds.
template <class E>
std::unexpected<ApolloError> fail(E error) {
  return std::unexpected<ApolloError>(std::move(error));
}

// In the given quotes with \<quote>, \\, \t, \r, \n, \0 and \u{…} for other unprintable
// characters, broken UTF-8 read as U+FFFD: always one line, whatever a server sent.
[[nodiscard]] std::string quoted_path(std::string_view path, char quote = '"');

// One listed entry. The raw name keeps the bytes as received, for whoever forms a host path
// from it to check first.
struct ApolloEntry {
  std::string name;
  std::string raw_name;
  std::uint64_t size = 0;
  bool is_drawer = false;
  friend bool operator==(const ApolloEntry&, const ApolloEntry&) = default;
};

struct ApolloMessage {
  std::uint32_t type = 0;
  std::string payload;
};

struct PathDeletedReport {
  std::string path;
  std::uint16_t status = 0;
  bool success = false;
  bool final = false;
};

// An open connection to the server, the second one of the hand-over. Dropping it closes the
// connection; there is no logout. Used by one thread at a time.
class ApolloSession {
 public:
  // Over a connected socket; `connect` sets its time-outs and no-delay first.
  ApolloSession(platform::UniqueFd socket, ApolloTimeouts timeouts)
      : socket_(std::move(socket)), timeouts_(timeouts) {}

  [[nodiscard]] int fd() const noexcept { return socket_.get(); }
  [[nodiscard]] const ApolloTimeouts& timeouts() const noexcept { return timeouts_; }

 private:
  platform::UniqueFd socket_;
  ApolloTimeouts timeouts_;
};

// `host` is a name or an IPv4 or IPv6 address (brackets optional), without a port.
[[nodiscard]] ApolloResult<ApolloSession> connect(std::string_view host,
                                                  const ApolloTimeouts& timeouts);

[[nodiscard]] ApolloResult<void> send_frame(ApolloSession& session, std::uint8_t type,
                                            std::span<const char> payload);
// Sends `frame`, whose first 12 bytes are room for the header, with one write and no copy.
[[nodiscard]] ApolloResult<void> send_framed(ApolloSession& session, std::uint8_t type,
                                             std::span<char> frame);

// The whole frame, header and payload, within one read time-out.
[[nodiscard]] ApolloResult<ApolloMessage> receive_frame(ApolloSession& session, const char* doing,
                                                        std::uint32_t limit);
// Fills the whole buffer within one read time-out.
[[nodiscard]] ApolloResult<void> read_exact(ApolloSession& session, std::span<char> buffer,
                                            const char* doing);
[[nodiscard]] ApolloResult<void> expect_ack(ApolloSession& session, std::string_view path,
                                            const char* doing);
[[nodiscard]] ApolloResult<PathDeletedReport> receive_path_deleted(ApolloSession& session,
                                                                   const char* doing);

// The readers of received messages, without a session.
// The total length of a frame from its header, within the limit.
[[nodiscard]] ApolloResult<std::uint32_t> read_header(std::span<const char, kHeaderSize> header,
                                                      std::uint32_t limit);
[[nodiscard]] ApolloResult<void> read_ack(const ApolloMessage& message, std::string_view path,
                                          const char* doing);
// The refusal of an ACK that found an entry at the path already: a file, or a drawer.
[[nodiscard]] Refused already_exists(std::string_view path, bool drawer);
[[nodiscard]] ApolloResult<PathDeletedReport> read_path_deleted(const ApolloMessage& message);
[[nodiscard]] ApolloResult<std::vector<std::string>> read_volume_list(const ApolloMessage& message);
// `path` is the caller's, for `Missing`.
[[nodiscard]] ApolloResult<std::vector<ApolloEntry>> read_dir_list(const ApolloMessage& message,
                                                                   std::string_view path);

// Big-endian numbers as every field of the protocol holds them.
[[nodiscard]] std::uint32_t be32_at(std::string_view bytes, std::size_t at) noexcept;
void put_be32(char* at, std::uint32_t value) noexcept;

// The bytes up to the first zero byte (or all of them), each the ISO-8859-1 character of its
// value, as UTF-8.
[[nodiscard]] std::string amiga_text(std::string_view field);

}  // namespace apollo

// The FTP client of a C64 Ultimate: anonymous control connections in image type, one command
// at a time, passive data connections, and a pool per device of idle control connections that
// operations lease one at a time. All calls block; a connection belongs to one thread at a
// time, the pool is shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/fd.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/ultimate/ftp/reply.hpp"

namespace ultimate_ftp {

inline constexpr std::chrono::seconds kConnectTimeout{5};
inline constexpr std::chrono::seconds kControlTimeout{15};
inline constexpr std::chrono::seconds kDataTimeout{30};
// The most idle connections a pool keeps.
inline constexpr std::size_t kIdleConnections = 2;

// One control connection. Closing it sends "QUIT" unless it is broken; a broken one never
// sends another command and never returns to a pool.
class FtpConnection {
 public:
  FtpConnection(std::string host, platform::UniqueFd socket, platform::UniqueFd reader_handle);
  ~FtpConnection();
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;

  std::string host;
  platform::UniqueFd writer;         // the socket
  platform::UniqueFd reader_handle;  // a duplicate of it, read through `reader`
  LineReader reader;
  bool broken = false;
};

struct Login {
  std::unique_ptr<FtpConnection> connection;
  std::string server_name;  // from the greeting
};

// Connects, reads the greeting and logs in as anonymous in image type.
[[nodiscard]] provider::ProviderResult<Login> ultimate_ftp_login(std::string_view host,
                                                                 std::uint16_t port);

// The verb, the argument and CR LF written whole, then the reply.
[[nodiscard]] provider::ProviderResult<FtpReply> command(FtpConnection& connection,
                                                         std::string_view verb,
                                                         std::string_view argument);
// A whole reply must arrive within the control time-out, from its first byte to its last
// line, however slowly its bytes come.
[[nodiscard]] provider::ProviderResult<FtpReply> read_reply(FtpConnection& connection);
[[nodiscard]] provider::ProviderResult<std::string> read_line(FtpConnection& connection);

// A data connection to the control connection's own peer at the port the 227 reply names.
[[nodiscard]] provider::ProviderResult<platform::UniqueFd> ultimate_ftp_pasv(
    FtpConnection& connection);

struct ConnectionPool {
  ConnectionPool(std::string host, std::uint16_t port) : host(std::move(host)), port(port) {}
  const std::string host;
  const std::uint16_t port;
  std::mutex lock;  // guards `idle` only, never held over the network
  std::vector<std::unique_ptr<FtpConnection>> idle;
};

// A control connection taken from a pool for one operation; given back when it ends.
class ConnectionLease {
 public:
  ConnectionLease(std::unique_ptr<FtpConnection> connection, std::shared_ptr<ConnectionPool> pool)
      : connection(std::move(connection)), pool(std::move(pool)) {}
  ConnectionLease(ConnectionLease&&) noexcept = default;
  ConnectionLease& operator=(ConnectionLease&&) noexcept;
  ConnectionLease(const ConnectionLease&) = delete;
  ConnectionLease& operator=(const ConnectionLease&) = delete;
  ~ConnectionLease();  // lease_drop

  std::unique_ptr<FtpConnection> connection;
  std::shared_ptr<ConnectionPool> pool;
};

// The most recently returned idle connection when it still answers NOOP, else a new login.
[[nodiscard]] provider::ProviderResult<ConnectionLease> lease(
    const std::shared_ptr<ConnectionPool>& pool);
void pool_give_back(ConnectionLease& lease);
void lease_drop(ConnectionLease& lease);

void send_quit(FtpConnection& connection);

// A data stream failed: the lease's connection is marked broken.
[[nodiscard]] provider::ProviderError connection_lost(ConnectionLease& lease,
                                                      std::string_view error);
// The end of a download: a lease still held (its completion reply pending) is ended with its
// connection broken; the data connection is closed.
void abandon_transfer(std::optional<ConnectionLease>& lease, platform::UniqueFd& data);
// The end of an upload's data: the data connection is shut down and closed, then the
// completion reply is read.
[[nodiscard]] provider::ProviderResult<void> finish_store(ConnectionLease& lease,
                                                          platform::UniqueFd& data);
// The end of an upload that will not be finished: the data connection is reset, so that no
// bytes still on their way wait for a device that reads slowly or not at all, and the
// completion reply is waited for no longer than `wait`; without it the connection is marked
// broken.
void abandon_store(ConnectionLease& lease, platform::UniqueFd& data,
                   std::chrono::milliseconds wait);
// Best effort: "DELE " and the staging path, its outcome ignored.
void delete_staged(std::optional<ConnectionLease>& lease, std::string_view staging_path);

}  // namespace ultimate_ftp

/*
 * Opens, logs in and recycles FTP control connections, and opens and ends the data connections
 * used beside them. Apart from the closing QUIT, each command is one send followed by one reply
 * read, and a failure of either marks the connection broken. That flag decides whether a
 * connection may send again, says QUIT on closing or returns to its pool. A reply left unread
 * would be taken for the answer to the next command, so a transfer has to end with its completion
 * reply read or its connection marked broken.
 */
#include "vessmer-file-manager/src/ultimate/ftp/ftp.hpp"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/src/net.hpp"
#include "zqm-core/src/unicode.hpp"

namespace ultimate_ftp {

namespace net = platform::net;
using provider::ProviderErrorKind;
using provider::refuse;

namespace {

constexpr std::string_view kPassword = "guestuser@";

// The control connection's bytes, each receive bounded by the reply's one deadline.
class ControlSource final : public ByteSource {
 public:
  ControlSource(int fd, std::chrono::steady_clock::time_point deadline)
      : fd_(fd), deadline_(deadline) {}
  // Zero bytes pass through as a success; LineReader takes them as the server having closed the
  // connection.
  std::expected<std::size_t, std::string> receive(std::span<char> into) override {
    auto got = net::receive(fd_, into, deadline_);
    if (!got) return std::unexpected(std::move(got.error().text));
    return *got;
  }

 private:
  int fd_;
  // A point in time, not a duration: if the first bytes of a reply take 10 of its 15 seconds, the
  // rest has 5 left, however many receives it needs.
  std::chrono::steady_clock::time_point deadline_;
};

// Marking and reporting go together, so no caller can return this error and leave the connection
// usable. A late reply on it could otherwise answer the wrong command.
std::unexpected<provider::ProviderError> lost(FtpConnection& connection, std::string_view why) {
  connection.broken = true;
  return refuse(
      ProviderErrorKind::Unavailable,
      provider::display_text(fill("Lost the connection to {}: {}", connection.host, why)));
}

// "host:port" for the resolver, an IPv6 literal in brackets.
std::string target_of(std::string_view host, std::uint16_t port) {
  // The colons of an IPv6 literal would run into the one before the port: "fe80::1" and 21 give
  // "[fe80::1]:21". A host that already has its brackets takes the plain form below.
  if (host.find(':') != std::string_view::npos && !host.starts_with('['))
    return fill("[{}]:{}", host, std::to_string(port));
  return fill("{}:{}", host, std::to_string(port));
}

provider::ProviderResult<FtpReply> read_reply_by(FtpConnection& connection,
                                                 std::chrono::steady_clock::time_point deadline) {
  // The source lasts for one reply, but the reader belongs to the connection: it may already hold
  // bytes that arrived behind the previous line.
  ControlSource source(connection.reader_handle.get(), deadline);
  auto reply = ultimate_ftp::read_reply(connection.reader, source);
  if (!reply) return lost(connection, reply.error());
  return std::move(*reply);
}

// Needs the greeting to have been read already. A server may accept the user name at once with 230
// or ask for a password with 331; both ways go on to the transfer type.
provider::ProviderResult<void> check_login(FtpConnection& connection) {
  const std::string& host = connection.host;
  auto user = command(connection, "USER anonymous", "");
  if (!user) return std::unexpected(std::move(user.error()));
  if (user->code == 331) {
    auto pass = command(connection, "PASS ", kPassword);
    if (!pass) return std::unexpected(std::move(pass.error()));
    if (pass->code == 530)
      return refuse(ProviderErrorKind::PermissionDenied,
                    fill("'{}' has an FTP password set; the file manager stores no "
                         "passwords and cannot log in.",
                         host));
    if (pass->code != 230)
      return refuse(
          ProviderErrorKind::Unavailable,
          provider::display_text(fill("'{}' refused the login: {}", host, pass->display())));
  } else if (user->code != 230) {
    return refuse(
        ProviderErrorKind::Unavailable,
        provider::display_text(fill("'{}' refused the login: {}", host, user->display())));
  }
  // The type holds for the life of the connection, so a pooled one is not asked again. In ASCII
  // type a server may convert line ends and so change a file's bytes.
  auto type = command(connection, "TYPE I", "");
  if (!type) return std::unexpected(std::move(type.error()));
  if (type->code != 200)
    return refuse(
        ProviderErrorKind::Unavailable,
        provider::display_text(fill("'{}' refused binary transfers: {}", host, type->display())));
  return {};
}

}  // namespace

FtpConnection::FtpConnection(std::string host, platform::UniqueFd socket,
                             platform::UniqueFd reader_handle)
    : host(std::move(host)), writer(std::move(socket)), reader_handle(std::move(reader_handle)) {}

// The shutdown acts on the socket itself, so it also ends the connection for the duplicate in
// `reader_handle`. The answer to QUIT is not waited for.
FtpConnection::~FtpConnection() {
  if (!writer) return;
  if (!broken) send_quit(*this);
  ::shutdown(writer.get(), SHUT_RDWR);
}

provider::ProviderResult<Login> ultimate_ftp_login(std::string_view host, std::uint16_t port) {
  auto addresses = net::resolve(target_of(host, port));
  if (!addresses)
    return refuse(ProviderErrorKind::Unavailable,
                  fill("Cannot resolve '{}': {}", host, addresses.error().text));
  if (addresses->empty())
    return refuse(ProviderErrorKind::Unavailable, fill("'{}' resolved to no address.", host));
  platform::UniqueFd socket;
  std::string last_error;
  // Addresses are tried in the resolver's order, each with its own time-out: three that do not
  // answer can take 15 seconds. The message carries only the last failure.
  for (const net::SocketAddress& address : *addresses) {
    auto connected = net::connect(address, kConnectTimeout);
    if (connected) {
      socket = std::move(*connected);
      break;
    }
    last_error = connected.error().text;
  }
  if (!socket)
    return refuse(ProviderErrorKind::Unavailable,
                  fill("Cannot reach '{}' on port {}: {}", host, std::to_string(port), last_error));
  // All three calls are made before the first result is looked at. The options belong to the
  // socket rather than the descriptor, so the duplicate made below shares them.
  for (auto set :
       {net::set_receive_timeout(socket.get(), kControlTimeout),
        net::set_send_timeout(socket.get(), kControlTimeout), net::set_no_delay(socket.get())}) {
    if (!set)
      return refuse(ProviderErrorKind::Unavailable,
                    fill("Cannot configure the connection: {}", set.error().text));
  }
  // Close-on-exec is set in the same step, so a process started meanwhile by another thread cannot
  // inherit the descriptor.
  platform::UniqueFd duplicate(::fcntl(socket.get(), F_DUPFD_CLOEXEC, 0));
  if (!duplicate)
    return refuse(ProviderErrorKind::Unavailable,
                  fill("Cannot clone the socket: {}", net::cause_of(errno).text));
  auto connection =
      std::make_unique<FtpConnection>(std::string(host), std::move(socket), std::move(duplicate));
  // The server speaks first. Left unread, the greeting would be taken for the answer to USER.
  auto greeting = read_reply(*connection);
  if (!greeting) return std::unexpected(std::move(greeting.error()));
  if (greeting->code != 220)
    return refuse(ProviderErrorKind::Unavailable,
                  provider::display_text(fill("'{}' is not an FTP server ready for us: {}", host,
                                              greeting->display())));
  // A parsed reply holds at least one line, so front() is valid. A first line "Box FTP: ready"
  // gives the name "Box"; without the marker the whole line is used.
  std::string_view name = greeting->lines.front();
  if (const std::size_t ftp = name.find(" FTP:"); ftp != std::string_view::npos)
    name = name.substr(0, ftp);
  std::string server_name(zqm::unicode::trim(name));
  if (auto logged_in = check_login(*connection); !logged_in)
    return std::unexpected(std::move(logged_in.error()));
  return Login{std::move(connection), std::move(server_name)};
}

provider::ProviderResult<FtpReply> command(FtpConnection& connection, std::string_view verb,
                                           std::string_view argument) {
  // Refused before a byte is sent, since an answer to an earlier command may still be on its way.
  if (connection.broken)
    return refuse(ProviderErrorKind::Unavailable,
                  fill("The connection to {} was lost.", connection.host));
  std::string line;
  line.reserve(verb.size() + argument.size() + 2);
  line.append(verb).append(argument).append("\r\n");
  // Part of the command may have gone out before the failure, so the connection cannot be used for
  // another one.
  if (auto sent = net::send_all(connection.writer.get(), line); !sent)
    return lost(connection, sent.error().text);
  return read_reply(connection);
}

provider::ProviderResult<FtpReply> read_reply(FtpConnection& connection) {
  return read_reply_by(connection, std::chrono::steady_clock::now() + kControlTimeout);
}

provider::ProviderResult<std::string> read_line(FtpConnection& connection) {
  // Uses the same reader as read_reply, so lines and replies can be read in turn without losing
  // buffered bytes. The deadline covers this one line.
  ControlSource source(connection.reader_handle.get(),
                       std::chrono::steady_clock::now() + kControlTimeout);
  auto line = connection.reader.next_line(source);
  if (!line) return lost(connection, line.error());
  return line_text(*line);
}

provider::ProviderResult<platform::UniqueFd> ultimate_ftp_pasv(FtpConnection& connection) {
  auto reply = command(connection, "PASV", "");
  if (!reply) return std::unexpected(std::move(reply.error()));
  // A refusal is a complete reply and leaves the connection usable, while a 227 without a readable
  // port counts as a lost connection.
  if (reply->code != 227)
    return std::unexpected(
        refusal_error(connection.host, *reply, "open a data connection for", ""));
  auto port = passive_port(*reply);
  if (!port) return lost(connection, port.error());
  // These failures do not mark the control connection broken: its PASV reply has been read in
  // full.
  auto data_error = [&](std::string_view why) {
    return refuse(ProviderErrorKind::Unavailable,
                  fill("Cannot open a data connection to {} on port {}: {}", connection.host,
                       std::to_string(*port), why));
  };
  // The address in the reply is not trusted: the data goes to whoever took the commands.
  auto peer = net::peer_address(connection.writer.get());
  if (!peer) return data_error(peer.error().text);
  // Only the port is replaced, so a device that reports an address not reachable from here is
  // still reached at the one already in use.
  auto data = net::connect(peer->with_port(*port), kConnectTimeout);
  if (!data) return data_error(data.error().text);
  for (auto set : {net::set_receive_timeout(data->get(), kDataTimeout),
                   net::set_send_timeout(data->get(), kDataTimeout)}) {
    if (!set)
      return refuse(ProviderErrorKind::Unavailable,
                    fill("Cannot configure the data connection: {}", set.error().text));
  }
  return std::move(*data);
}

// The lease held so far is given back first; a plain member move would close its connection
// instead of pooling it. The check for self-assignment keeps the lease from giving away its own
// connection.
ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) noexcept {
  if (this != &other) {
    lease_drop(*this);
    connection = std::move(other.connection);
    pool = std::move(other.pool);
  }
  return *this;
}

ConnectionLease::~ConnectionLease() {
  lease_drop(*this);
}

provider::ProviderResult<ConnectionLease> lease(const std::shared_ptr<ConnectionPool>& pool) {
  std::unique_ptr<FtpConnection> idle;
  {
    const std::lock_guard hold(pool->lock);
    if (!pool->idle.empty()) {
      idle = std::move(pool->idle.back());
      pool->idle.pop_back();
    }
  }
  if (idle) {
    // The server may have closed the connection while it lay idle, and NOOP finds that out before
    // an operation depends on it. Only one idle connection is tried before a new login.
    auto noop = command(*idle, "NOOP", "");
    if (noop && noop->code == 200) return ConnectionLease(std::move(idle), pool);
    // Closed before the login, so that the device need not hold both connections at once.
    idle.reset();
  }
  auto login = ultimate_ftp_login(pool->host, pool->port);
  if (!login) return std::unexpected(std::move(login.error()));
  return ConnectionLease(std::move(login->connection), pool);
}

void pool_give_back(ConnectionLease& lease) {
  // Taken out first, so the lease is empty whatever follows and a second call does nothing. A
  // connection that is not pooled is closed when this local goes.
  std::unique_ptr<FtpConnection> connection = std::move(lease.connection);
  if (!connection || connection->broken || !lease.pool) return;
  {
    const std::lock_guard hold(lease.pool->lock);
    if (lease.pool->idle.size() < kIdleConnections) {
      lease.pool->idle.push_back(std::move(connection));
      return;
    }
  }
  // Closed here, after the lock is released.
}

void lease_drop(ConnectionLease& lease) {
  pool_give_back(lease);
  // Comes after the giving back, which needs the pool's lock and list.
  lease.pool.reset();
}

void send_quit(FtpConnection& connection) {
  (void)net::send_all(connection.writer.get(), std::string_view("QUIT\r\n"));
}

provider::ProviderError connection_lost(ConnectionLease& lease, std::string_view error) {
  return lost(*lease.connection, error).error();
}

void abandon_transfer(std::optional<ConnectionLease>& lease, platform::UniqueFd& data) {
  // The completion reply may still arrive, so the mark must be set before the lease is reset, or
  // the connection would go back to the pool with that reply pending.
  if (lease && lease->connection) lease->connection->broken = true;
  data.reset();
  lease.reset();
}

provider::ProviderResult<void> finish_store(ConnectionLease& lease, platform::UniqueFd& data) {
  // The end of the data connection is what tells the server that the file is complete. Reading the
  // reply first would wait for an answer the server has no reason to send yet.
  if (data) ::shutdown(data.get(), SHUT_RDWR);
  data.reset();
  FtpConnection& connection = *lease.connection;
  auto reply = read_reply(connection);
  if (!reply) return std::unexpected(std::move(reply.error()));
  // Any other code is an error for the file only: the reply has been read, so the connection can
  // still be pooled.
  if (reply->code == 226) return {};
  const std::string text =
      reply->code == 452
          ? fill("{} could not store the file (full or write-protected): {}", connection.host,
                 reply->display())
          : fill("{} did not accept the upload: {}", connection.host, reply->display());
  return refuse(ProviderErrorKind::Other, provider::display_text(text));
}

void abandon_store(ConnectionLease& lease, platform::UniqueFd& data,
                   std::chrono::milliseconds wait) {
  if (data) {
    // Closed with a reset: what the device has not read yet is dropped, not sent on.
    const ::linger reset{1, 0};
    (void)::setsockopt(data.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  data.reset();
  // Without a connection that still works there is no reply to wait for. Otherwise the reply's
  // content does not matter, but a time-out marks the connection broken and so keeps it out of the
  // pool.
  if (!lease.connection || lease.connection->broken) return;
  (void)read_reply_by(*lease.connection, std::chrono::steady_clock::now() + wait);
}

// Belongs after abandon_store, which takes the upload's pending reply off the connection; before
// it, that reply would be read as the answer to DELE. On a broken connection nothing is sent.
void delete_staged(std::optional<ConnectionLease>& lease, std::string_view staging_path) {
  if (!lease || !lease->connection) return;
  (void)command(*lease->connection, "DELE ", staging_path);
}

}  // namespace ultimate_ftp

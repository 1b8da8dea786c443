// What an Apollo's file server may send on a session, read by the client's operations over a
// socket pair whose server end holds the input and is then closed, so no read ever waits.
// The first byte picks the operation.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "platform/src/net.hpp"
#include "vessmer-transfer/src/apollo/operations.hpp"

namespace {

using namespace std::chrono_literals;

class CountingWriter final : public apollo::ApolloWriter {
 public:
  std::expected<void, apollo::Cause> write(std::span<const char> bytes) override {
    written_ += bytes.size();
    return {};
  }
  std::uint64_t written_ = 0;
};

class ZeroReader final : public apollo::ApolloReader {
 public:
  std::expected<void, apollo::Cause> read(std::span<char> into) override {
    for (char& c : into) c = 0;
    read_ += into.size();
    return {};
  }
  std::uint64_t read_ = 0;
};

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view replies(reinterpret_cast<const char*>(data) + 1, size - 1);
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  platform::UniqueFd server(fds[1]);
  apollo::ApolloSession session{platform::UniqueFd(fds[0]), {1s, 1s, 1s}};
  // Room for the client's requests, so an upload's chunks never wait for a reader.
  const int room = 1 << 20;
  ::setsockopt(server.get(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  ::setsockopt(session.fd(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  ::setsockopt(server.get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  if (!platform::net::set_send_timeout(session.fd(), 1s) ||
      !platform::net::set_send_timeout(server.get(), 1s) ||
      !platform::net::send_all(server.get(), replies))
    return 0;
  ::shutdown(server.get(), SHUT_WR);

  // The error an operation ended with, if any.
  std::optional<apollo::ApolloError> error;
  switch (data[0] % 7) {
    case 0:
      if (auto r = apollo::version(session); !r) error = r.error();
      break;
    case 1:
      if (auto r = apollo::list_volumes(session); !r) error = r.error();
      break;
    case 2:
      if (auto r = apollo::list_drawer(session, "Work:d"); !r) error = r.error();
      break;
    case 3:
      if (auto r = apollo::delete_file(session, "Work:d/f"); !r) error = r.error();
      break;
    case 4:
      if (auto r = apollo::delete_drawer(session, "Work:d"); !r) error = r.error();
      break;
    case 5: {
      CountingWriter writer;
      const auto r = apollo::download(session, "Work:d/f", writer);
      if (r) {
        fuzz::expect(*r == writer.written_, "a download returns what it wrote");
      } else {
        error = r.error();
      }
      break;
    }
    default: {
      // Sizes around the chunk boundary, the largest one 2 chunks and a byte.
      const std::uint64_t length = 1 + (data[0] / 7) * 1800;
      ZeroReader reader;
      const auto r = apollo::upload(session, "Work:d/f", length, reader);
      fuzz::expect(reader.read_ <= length, "an upload reads no more than its size");
      if (r) {
        fuzz::expect(*r == length && reader.read_ == length, "an upload sends its whole size");
      } else {
        error = r.error();
      }
      break;
    }
  }
  if (!error) return 0;
  fuzz::expect(apollo::fmt_error(*error).find('\n') == std::string::npos, "an error is one line");
  // The server end is closed once the replies are in, so no read can time out. The kind of the
  // error says what the client did; its text may quote what the server sent.
  fuzz::expect(!std::holds_alternative<apollo::Stalled>(*error),
               "a closed server is never a stall");
  return 0;
}

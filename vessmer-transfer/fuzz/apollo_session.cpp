// What an Apollo's file server may send on a session, read by the client's operations over a
// socket pair whose server end holds the input and is then closed, so no read waits for long.
// The first byte picks the operation. For a drawer delete and a download it also says how many
// times the last frame of the input is sent again after it (8 for each 7 above the
// operation's number), so that a short input stands for a server that never stops talking:
// copies of a delete report each name a path of their own. Then the checks judge what the
// client did with the stream: the memory it held, and the frames it read.
#include <sanitizer/allocator_interface.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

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

// While armed, the bytes the allocator hands out and has not had back, and their peak, kept
// by its hooks. Frees of blocks from before make the count low, never high.
std::atomic<bool> g_armed{false};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void on_malloc(const volatile void*, std::size_t size) {
  if (!g_armed.load(std::memory_order_relaxed)) return;
  const std::int64_t now = g_live += static_cast<std::int64_t>(size);
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void on_free(const volatile void* block) {
  if (!g_armed.load(std::memory_order_relaxed)) return;
  g_live -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<void*>(block)));
}

// What the server end sends at most, copies included.
constexpr std::uint64_t kStreamLimit = std::uint64_t{1} << 20;
// What a drawer delete or a download may hold however long the server goes on. The failures a
// delete keeps (256 KiB of paths, 1024 entries) and the frames in flight came to 350 KB at
// most; a client that kept every path it was sent would hold more than the stream carries.
constexpr std::int64_t kHeldLimit = std::int64_t{768} << 10;

// The input as a stream of frames: where each frame of the input ends, as the client would find
// the ends, and the copies of the last one sent after it.
struct Stream {
  std::string_view head;
  std::vector<std::uint64_t> ends;
  std::uint64_t copies = 0;

  [[nodiscard]] std::string_view last() const {
    const std::uint64_t start = ends.size() > 1 ? ends[ends.size() - 2] : 0;
    return head.substr(start);
  }
  // The frames that lie wholly within the first `consumed` bytes: those the client read.
  [[nodiscard]] std::uint64_t frames_within(std::uint64_t consumed) const {
    const auto in_head = static_cast<std::uint64_t>(
        std::upper_bound(ends.begin(), ends.end(), consumed) - ends.begin());
    if (copies == 0 || consumed <= head.size()) return in_head;
    return in_head + std::min(copies, (consumed - head.size()) / last().size());
  }
  // The payload of frame `n`, which is a copy of the last one past the input.
  [[nodiscard]] std::string_view payload(std::uint64_t n) const {
    if (n >= ends.size()) return last().substr(apollo::kHeaderSize);
    const std::uint64_t start = n == 0 ? 0 : ends[n - 1];
    return head.substr(start + apollo::kHeaderSize, ends[n] - start - apollo::kHeaderSize);
  }
};

Stream stream_of(std::string_view replies, std::uint64_t copies) {
  Stream stream{replies, {}, 0};
  std::uint64_t at = 0;
  while (replies.size() - at >= apollo::kHeaderSize) {
    const std::uint32_t total = apollo::be32_at(replies, at + 8);
    if (total < apollo::kHeaderSize || total > replies.size() - at) break;
    at += total;
    stream.ends.push_back(at);
  }
  // Only a whole last frame is sent again, and only as much as the stream may hold.
  if (!stream.ends.empty() && at == replies.size() && replies.size() < kStreamLimit)
    stream.copies = std::min(copies, (kStreamLimit - replies.size()) / stream.last().size());
  return stream;
}

// Sends the copies of the last frame, as many to a write as fit in 64 KiB; a delete report's
// last four bytes become the copy's number in letters, so that no zero byte cuts its path short
// and every copy names its own. Returns the bytes sent; stops early when the client end is shut.
std::uint64_t send_copies(int fd, const Stream& stream) {
  const std::string_view frame = stream.last();
  const bool report =
      apollo::be32_at(frame, 4) == std::uint32_t(apollo::MessageType::PathDeleted) &&
      frame.size() >= apollo::kHeaderSize + 12;
  const std::uint64_t per_batch = std::max<std::uint64_t>(1, (64 << 10) / frame.size());
  std::string batch;
  batch.reserve(per_batch * frame.size());
  std::uint64_t sent = 0;
  for (std::uint64_t i = 0; i < stream.copies;) {
    batch.clear();
    for (std::uint64_t k = 0; k < per_batch && i < stream.copies; ++k, ++i) {
      batch += frame;
      if (!report) continue;
      std::uint64_t n = i;
      for (std::size_t at = batch.size() - 4; at < batch.size(); ++at, n /= 26)
        batch[at] = static_cast<char>('a' + n % 26);
    }
    std::string_view rest = batch;
    while (!rest.empty()) {
      const ssize_t put = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (put <= 0) return sent;
      sent += static_cast<std::uint64_t>(put);
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  return sent;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  const int op = data[0] % 7;
  const bool streamed = op == 4 || op == 5;
  const std::string_view replies(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Stream stream = stream_of(replies, streamed ? (data[0] / 7) * 8u : 0);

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
  // The copies go out while the client reads; the server end closes after the last one.
  std::uint64_t copied = 0;
  std::optional<std::thread> copier;
  if (stream.copies > 0) {
    copier.emplace([&] {
      copied = send_copies(server.get(), stream);
      ::shutdown(server.get(), SHUT_WR);
    });
  } else {
    ::shutdown(server.get(), SHUT_WR);
  }

  g_live = 0;
  g_peak = 0;
  g_armed = streamed;
  // The error an operation ended with, if any.
  std::optional<apollo::ApolloError> error;
  switch (op) {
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
  g_armed = false;
  const std::int64_t held = g_peak.load();

  // What the client read: all that was sent, less what still waits for it. Shutting its end
  // stops the copies at once.
  ::shutdown(session.fd(), SHUT_RD);
  if (copier) copier->join();
  int unread = 0;
  ::ioctl(session.fd(), FIONREAD, &unread);
  const std::uint64_t consumed = replies.size() + copied - static_cast<std::uint64_t>(unread);
  const std::uint64_t frames = stream.frames_within(consumed);

  if (streamed && hooked)
    fuzz::expect(held <= kHeldLimit, "the client holds little of what the server sends");
  // A download reads its ACK and its description, then at most one chunk for each byte of the
  // size (one for an empty file).
  if (op == 5 && frames > 2 && stream.payload(1).size() >= 8) {
    const std::uint64_t announced = apollo::be32_at(stream.payload(1), 0);
    fuzz::expect(frames - 2 <= std::max<std::uint64_t>(announced, 1),
                 "a download reads no more chunks than its size has bytes");
  }

  if (!error) return 0;
  fuzz::expect(apollo::fmt_error(*error).find('\n') == std::string::npos, "an error is one line");
  // The server end is closed once the replies are in, so no read can time out. The kind of the
  // error says what the client did; its text may quote what the server sent.
  fuzz::expect(!std::holds_alternative<apollo::Stalled>(*error),
               "a closed server is never a stall");
  return 0;
}

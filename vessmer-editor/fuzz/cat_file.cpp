// What the two long-lived "git cat-file" processes print while a scan reads its objects: the
// --batch-check process's header lines and the --batch process's headers and bodies, read by
// the object reader over pipes, one query after another until one fails.
//
// Input: one byte of flags, two bytes (little-endian) giving the length of the check stream,
// the check stream, then the batch stream. Flag 1 (2) makes the check (batch) stream go on
// after its bytes with bytes that never end a line, as a git that never stops printing.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/comparison/cat_file.hpp"

namespace {

using namespace comparison;
namespace process = platform::process;

// The handle a process is made with. The pipes, not a child, carry the conversation here, so
// every run gets a handle that owns no process: a moved-from one (its pid is -1, so dropping it
// kills and reaps nothing). Starting a real child per run would cost tens of milliseconds.
process::Child no_child() {
  static process::Child started = [] {
    process::Command command;
    command.program = "true";
    auto child = process::spawn(command);
    fuzz::expect(child.has_value(), "a child starts");
    return std::move(*child);
  }();
  static process::Child kept = std::move(started);  // the real one, reaped at exit
  return std::move(started);
}

// Writes the bytes and, when `endless`, filler after them until the reader closes its end.
// Bytes that fit the pipe are written at once, without a writer thread.
class Feeder {
 public:
  Feeder(std::string_view bytes, bool endless) {
    int ends[2];
    fuzz::expect(::pipe2(ends, O_CLOEXEC) == 0, "a pipe for the answers");
    read_end_ = platform::UniqueFd(ends[0]);
    const int room = ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    if (!endless && room > 0 && bytes.size() <= static_cast<std::size_t>(room)) {
      write_all(ends[1], bytes, false);
      return;
    }
    writer_ = std::thread(
        [fd = ends[1], bytes = std::string(bytes), endless] { write_all(fd, bytes, endless); });
  }
  ~Feeder() {
    if (writer_.joinable()) writer_.join();
  }
  platform::UniqueFd take() { return std::move(read_end_); }

 private:
  static void write_all(int fd, std::string_view bytes, bool endless) {
    const std::string filler(endless ? 65536 : 0, 'x');
    while (true) {
      if (bytes.empty()) {
        if (!endless) break;
        bytes = filler;
      }
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
  }

  platform::UniqueFd read_end_;
  std::thread writer_;
};

CatFileProcess process_reading(Feeder& feeder) {
  // Requests go nowhere: the answers are already decided.
  platform::UniqueFd requests(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  return CatFileProcess(no_child(), std::move(requests), feeder.take());
}

const ObjectQuery kQueries[] = {
    {"100644", "0123456789abcdef0123456789abcdef01234567"},
    {"100755", "HEAD:tools/build.sh"},
    {"120000", "HEAD:link"},
    {"100644", "HEAD:src/main.asm"},
};

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  // A reader that has gone must fail our writes, not end the process.
  static const bool ignored = (::signal(SIGPIPE, SIG_IGN), true);
  (void)ignored;
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t check_size = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
  const std::string_view check(reinterpret_cast<const char*>(data) + 3, check_size);
  const std::string_view batch(reinterpret_cast<const char*>(data) + 3 + check_size,
                               size - 3 - check_size);
  std::optional<Feeder> check_feed, batch_feed;
  check_feed.emplace(check, flags & 1);
  batch_feed.emplace(batch, flags & 2);
  {
    ObjectReader reader{process_reading(*check_feed), process_reading(*batch_feed), "/nowhere"};
    // Where the batch stream stands: a body comes after its header line, then one LF.
    std::size_t at = 0;
    for (const ObjectQuery& query : kQueries) {
      auto read = cat_file::read_object(reader, query);
      if (!read) {
        (void)read.error().display();
        break;
      }
      if (const auto* why = std::get_if<UnreadableReason>(&*read)) {
        (void)why->display();
        continue;
      }
      // The header line ended within the stream's own bytes: filler never ends a line.
      const std::size_t header_end = batch.find('\n', at);
      fuzz::expect(header_end != std::string_view::npos, "a body follows a whole header line");
      const std::string& body = std::get<std::string>(*read);
      const std::size_t terminator = header_end + 1 + body.size();
      const auto byte_at = [&](std::size_t i) { return i < batch.size() ? batch[i] : 'x'; };
      bool same = true;
      for (std::size_t i = 0; i < body.size(); ++i)
        same = same && body[i] == byte_at(header_end + 1 + i);
      fuzz::expect(same, "the body is the bytes after its header line");
      fuzz::expect(byte_at(terminator) == '\n', "a body is followed by its LF");
      at = terminator + 1;
    }
  }
  // The reader is gone and with it the pipes' read ends: the writers finish.
  check_feed.reset();
  batch_feed.reset();
  return 0;
}

// The helper process under a memory limit a little above what it holds once started: a claim
// or a body too large for the limit fails that frame with its own text, never the process with
// an abort, and a file's bytes that fit under it once are sent, since no copy of them is made.
#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/helper/helper.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace helper_memory_test {

using namespace fs_agent;
using fs_test::wp;

constexpr std::uint64_t kHeadroom = 64 << 20;
constexpr const char* kNoMemory = "Cannot allocate memory (os error 12)";

// The sanitizer's allocator ends the process itself when an allocation fails.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kThrowingAllocator = false;
#else
constexpr bool kThrowingAllocator = true;
#endif

std::uint64_t data_bytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmData:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// The helper's main in a forked child, its standard streams on pipes.
class LimitedHelper {
 public:
  LimitedHelper() {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      // Without an exec nothing closes on its own: the child must not hold its own input open.
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      // As in the real program, an exception that escapes the helper ends it (the test
      // framework would catch it otherwise).
      ::_exit([]() noexcept { return fs_helper::main(); }());
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = platform::UniqueFd(in[1]);
    output_ = platform::UniqueFd(out[0]);
    error_ = platform::UniqueFd(err[0]);
  }
  ~LimitedHelper() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Once a first answer shows every thread running, limits the helper's data to `headroom`
  // above what it then holds.
  void limit(std::uint64_t headroom) {
    ASSERT_GT(pid_, 0);
    send(HelperRequest{1, 0, {}, RequestBody::for_path(HelperRequestKind::Metadata, wp("/"))});
    ASSERT_TRUE(answer().outcome.has_value());
    const std::uint64_t held = data_bytes(pid_);
    ASSERT_GT(held, 0u);
    const rlimit limit{held + headroom, held + headroom};
    ASSERT_EQ(::prlimit(pid_, RLIMIT_DATA, &limit, nullptr), 0);
  }
  void send(const HelperRequest& request) {
    ASSERT_TRUE(frame::write_request(input_.get(), request));
  }
  // Fails part-way once the helper stops reading.
  void send_bytes(const std::string& bytes) {
    (void)frame::write_all(
        input_.get(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  HelperAnswer answer() {
    frame::FdInput input(output_.get());
    auto next = frame::read_answer(input, body_);
    if (!next || !std::holds_alternative<HelperAnswer>(*next)) {
      ADD_FAILURE() << "no answer: " << (next ? "end of output" : next.error().text());
      return {};
    }
    return std::get<HelperAnswer>(*next);
  }
  // Closes the input and waits: the status or the signal, and what the helper wrote to
  // standard error.
  using Ending = std::pair<std::string, std::string>;
  Ending finish() {
    input_.reset();
    const std::string errors = read_all(error_.get());
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    const std::string how = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    return {how, errors};
  }

 private:
  pid_t pid_ = -1;
  platform::UniqueFd input_, output_, error_;
  wire::Bytes body_;
};

using Ending = LimitedHelper::Ending;

std::string length_word(std::uint32_t n) {
  return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
          static_cast<char>(n >> 24)};
}

TEST(HelperUnderAMemoryLimit, NineBytesClaimingTheLargestBodyFailAsAFrameThatEndedPartWay) {
  if (!kThrowingAllocator) GTEST_SKIP() << "the sanitizer's allocator aborts on its own";
  LimitedHelper helper;
  helper.limit(kHeadroom);
  helper.send_bytes(length_word(frame::kMaxBody) + "\x01\x02\x03\x04\x05");
  EXPECT_EQ(
      helper.finish(),
      (Ending{"exit 65", "vessmer-editor: read helper stopped: the message ended part-way\n"}));
}

TEST(HelperUnderAMemoryLimit, FileBytesUnderTheLimitAreSentAndABodyBeyondItFailsTheReader) {
  if (!kThrowingAllocator) GTEST_SKIP() << "the sanitizer's allocator aborts on its own";
  // The helper stops reading part-way through the large body below.
  ::signal(SIGPIPE, SIG_IGN);
  auto folder = platform::files::make_private_folder("fs-memory-test");
  ASSERT_TRUE(folder);
  // A sparse file whose bytes fit under the limit once: their frame takes them without a copy.
  const std::string file = *folder + "/forty-mib";
  {
    platform::UniqueFd fd(::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::ftruncate(fd.get(), 40 << 20), 0);
  }
  LimitedHelper helper;
  helper.limit(kHeadroom);

  helper.send(HelperRequest{2, 0, {}, RequestBody::for_path(HelperRequestKind::Read, wp(file))});
  const HelperAnswer read = helper.answer();
  EXPECT_EQ(read.id, 2u);
  ASSERT_TRUE(read.outcome.has_value());
  EXPECT_EQ(std::get<HelperPayload::Read>(read.outcome->value).content,
            std::string(40 << 20, '\0'));

  // An honest body of 100 MiB: the reader cannot hold it and stops as after an I/O error.
  helper.send_bytes(length_word(100 << 20) + std::string(100 << 20, '\0'));
  EXPECT_EQ(
      helper.finish(),
      (Ending{"exit 0", std::string("vessmer-editor: read helper stopped: ") + kNoMemory + "\n"}));
  (void)platform::files::remove_tree(*folder);
}

}  // namespace helper_memory_test

// One turn at a time with a real emulator for all of this user's tests. A run looks for a
// running emulator by its program's name among every process of the user, so a test that starts
// FS-UAE sees the FS-UAE of any other test that runs beside it: the other file manager test of
// the same ctest run, or the same test of another checkout's run. The turn is a lock on a file
// in /tmp (not TMPDIR, which differs between runs), and the kernel gives it back when its
// holder ends, however it ends, so a killed test never leaves it taken.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"

namespace run_test {

class EmulatorTurn {
 public:
  // Waits for the turn; a holder that keeps it longer than `limit` is a test that hangs, and
  // waiting on it would only hide that (the exception fails the test that waited).
  explicit EmulatorTurn(std::string_view emulator,
                        std::chrono::seconds limit = std::chrono::seconds(120))
      : path_("/tmp/tollix-" + std::string(emulator) + "-" + std::to_string(::geteuid()) +
              ".turn") {
    fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd_)
      throw std::runtime_error("cannot open " + path_ + ": " + platform::system_text(errno));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        throw std::runtime_error("cannot lock " + path_ + ": " + platform::system_text(errno));
      }
      if (std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("another test has held " + path_ + " for " +
                                 std::to_string(limit.count()) + " s");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::string path_;
  platform::UniqueFd fd_;
};

}  // namespace run_test

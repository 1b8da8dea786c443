/*
 * Starts named threads that run on their own and writes whole lines to standard error.
 */
#include "vessmer-editor/src/fs_agent/threads.hpp"

#include "platform/src/os_error.hpp"

#include <pthread.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace fs_agent {

std::expected<void, std::string> start_thread(std::string name, std::function<void()> body) {
  if (name.size() > 15) name.resize(15);
  // Only a failure to create the thread is caught here; `body` runs on the new thread, where an
  // escaping exception ends the process.
  try {
    std::thread([name = std::move(name), body = std::move(body)] {
      ::pthread_setname_np(::pthread_self(), name.c_str());
      body();
    }).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(platform::system_text(error.code().value()));
  }
  return {};
}

void write_stderr_line(const std::string& line) {
  const std::string whole = line + "\n";
  // One write, so lines of several threads never mix.
  ssize_t ignored = ::write(2, whole.data(), whole.size());
  (void)ignored;
}

}  // namespace fs_agent

#include "tollix/src/jobs/jobs.hpp"

#include <system_error>
#include <thread>

namespace jobs {
namespace {

std::mutex refusal_mutex;
std::optional<std::string> refusal;

}  // namespace

std::optional<std::string> spawn(std::move_only_function<void()> body) {
  {
    const std::scoped_lock lock(refusal_mutex);
    if (refusal) return std::exchange(refusal, std::nullopt);
  }
  try {
    std::thread([body = std::move(body)]() mutable {
      try {
        body();
      } catch (...) {
        // The body's sender is gone with it: the collector sees the channel closed empty.
      }
    }).detach();
  } catch (const std::system_error& error) {
    return error.code().message();
  }
  return std::nullopt;
}

void refuse_next_spawn_for_tests(std::string reason) {
  const std::scoped_lock lock(refusal_mutex);
  refusal = std::move(reason);
}

}  // namespace jobs

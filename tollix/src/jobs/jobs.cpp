#include "tollix/src/jobs/jobs.hpp"

#include <atomic>
#include <condition_variable>
#include <system_error>
#include <thread>

namespace jobs {
namespace {

std::mutex refusal_mutex;
std::optional<std::string> refusal;

// The count of bodies still running. Never destroyed: a job's thread leaves it after the last
// static destructor may have run.
struct Running {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

Running& running() {
  static auto* const state = new Running;
  return *state;
}

void job_ended() {
  Running& state = running();
  const std::scoped_lock lock(state.mutex);
  --state.count;
  state.ended.notify_all();
}

std::atomic<std::ptrdiff_t>& waiting() {
  static auto* const count = new std::atomic<std::ptrdiff_t>(0);
  return *count;
}

}  // namespace

void detail::answers_sent(std::ptrdiff_t count) {
  waiting().fetch_add(count, std::memory_order_relaxed);
}

bool quiet() {
  Running& state = running();
  {
    const std::scoped_lock lock(state.mutex);
    if (state.count != 0) return false;
  }
  // A job sends before it ends, so with none running every answer it gave is counted here.
  return waiting().load(std::memory_order_relaxed) == 0;
}

std::optional<std::string> spawn(std::move_only_function<void()> body) {
  {
    const std::scoped_lock lock(refusal_mutex);
    if (refusal) return std::exchange(refusal, std::nullopt);
  }
  Running& state = running();
  {
    const std::scoped_lock lock(state.mutex);
    ++state.count;
  }
  try {
    std::thread([body = std::move(body)]() mutable {
      try {
        body();
      } catch (...) {
        // The body's sender is gone with it: the collector sees the channel closed empty.
      }
      body = nullptr;  // what it holds goes before the job counts as ended
      job_ended();
    }).detach();
  } catch (const std::system_error& error) {
    job_ended();
    return error.code().message();
  }
  return std::nullopt;
}

bool settle(std::chrono::milliseconds limit) {
  Running& state = running();
  std::unique_lock lock(state.mutex);
  return state.ended.wait_for(lock, limit, [&state] { return state.count == 0; });
}

void refuse_next_spawn_for_tests(std::string reason) {
  const std::scoped_lock lock(refusal_mutex);
  refusal = std::move(reason);
}

}  // namespace jobs

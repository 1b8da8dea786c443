// The frame every File Manager job that may block runs in: its provider work goes to the
// runtime's worker threads, a location inside a remote mount gets a time-out, and a work that
// throws or cannot start becomes an error like any provider's. The job answers exactly once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/src/task.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/router.hpp"

namespace app {

// How long a job waits for work on a location inside a remote mount.
inline constexpr std::chrono::nanoseconds REMOTE_MOUNT_TIMEOUT = std::chrono::seconds(5);

// A work that threw or never started (kind Other): "Filesystem worker failed: " and one sentence
// of the job's item (a phrase such as "listing 'Games'") and what went wrong, read from the
// runtime's description of the failure rather than shown as it is.
[[nodiscard]] provider::ProviderError worker_failed(std::string_view item,
                                                    std::string_view description);
// "Remote mount stopped responding after 5 seconds: {display}" (kind Unavailable).
[[nodiscard]] provider::ProviderError remote_mount_timed_out(std::chrono::nanoseconds limit,
                                                             std::string_view display);

namespace detail {

// Which of a work and its deadline answered first; both live on the loop's thread except the
// finished flag, which the work's thread sets.
struct Race {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  bool answered = false;  // loop's thread only
  void finish() {
    {
      std::scoped_lock lock(mutex);
      finished = true;
    }
    ended.notify_all();
  }
};

}  // namespace detail

// Runs `work` on a worker thread and answers its result. For a location inside a remote mount
// the answer comes at the latest after `limit`, as the time-out error naming `display`; the
// work then runs on to its end and its result is dropped. Every other kind waits for the work.
template <class T>
toolkit::Task<provider::ProviderResult<T>> provider_job(
    provider::LocationKind kind, std::string display,
    std::function<provider::ProviderResult<T>()> work,
    std::chrono::nanoseconds limit = REMOTE_MOUNT_TIMEOUT) {
  using Result = provider::ProviderResult<T>;
  auto failed = [item = "the job in '" + display + "'"](std::string why) -> Result {
    return std::unexpected(worker_failed(item, why));
  };
  if (kind != provider::LocationKind::Remote)
    return toolkit::Task<Result>::perform(std::move(work), std::move(failed));
  toolkit::Task<Result> task;
  task.push_start([work = std::move(work), display = std::move(display), limit, failed](
                      toolkit::TaskRunner& runner, const toolkit::ValueSink& sink) {
    auto race = std::make_shared<detail::Race>();
    // The first answer to reach the loop's thread is the job's; an empty one is no answer.
    auto first = [race, sink](std::any value) {
      if (!value.has_value() || race->answered) return;
      race->answered = true;
      sink(std::move(value));
    };
    runner.spawn_answering(
        [work, race]() -> std::any {
          struct Finished {
            detail::Race& race;
            ~Finished() { race.finish(); }
          } finished{*race};
          return work();
        },
        first, [failed](std::string why) { return std::any(failed(std::move(why))); });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    runner.spawn_answering(
        [race, deadline, limit, display]() -> std::any {
          std::unique_lock lock(race->mutex);
          // A work that has finished wins over a deadline that has passed as well.
          if (race->ended.wait_until(lock, deadline, [&] { return race->finished; })) return {};
          return Result(std::unexpected(remote_mount_timed_out(limit, display)));
        },
        first, [](std::string) { return std::any(); });
  });
  return task;
}

// As provider_job for a job given only an identifier: the location's kind and display text
// come from the router when the job starts, and when that fails its error is the answer at
// once, without any work.
template <class T>
toolkit::Task<provider::ProviderResult<T>> provider_job_at(
    std::shared_ptr<router::ProviderRouter> router, provider::LocationId location,
    std::function<provider::ProviderResult<T>()> work,
    std::chrono::nanoseconds limit = REMOTE_MOUNT_TIMEOUT) {
  using Result = provider::ProviderResult<T>;
  toolkit::Task<Result> task;
  task.push_start([router = std::move(router), location = std::move(location),
                   work = std::move(work),
                   limit](toolkit::TaskRunner& runner, const toolkit::ValueSink& sink) {
    auto title = router->location_title(location);
    if (!title) {
      sink(std::any(Result(std::unexpected(std::move(title.error())))));
      return;
    }
    provider_job<T>(title->first, std::move(title->second), work, limit).start(runner, sink);
  });
  return task;
}

}  // namespace app

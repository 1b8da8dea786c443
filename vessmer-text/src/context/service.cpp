#include "vessmer-text/src/context/service.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/src/invariant.hpp"
#include "vessmer-text/src/context/completion_cell.hpp"
#include "vessmer-text/src/context/syntax_result.hpp"

namespace vessmer_text {

// A bounded channel: the editor offers without waiting for room, the worker waits for work.
// An offer may leave the worker asleep; `wake` then rings it for what is queued.
class JobQueue {
 public:
  bool try_push(SyntaxJob&& job, bool wake) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (jobs_.size() >= kSyntaxQueueCapacity) drop_cancelled();
    if (jobs_.size() >= kSyntaxQueueCapacity) return false;
    jobs_.push_back(std::move(job));
    if (wake) {
      owed_ = 0;  // what waited goes with it
      ready_.notify_one();
    } else {
      ++owed_;
    }
    return true;
  }

  void wake() {
    std::lock_guard lock(mutex_);
    if (owed_ == 0) return;
    owed_ = 0;
    ready_.notify_one();
  }

  // The next job, or nothing once the queue is closed (jobs still queued then are dropped).
  std::optional<SyntaxJob> pop() {
    std::unique_lock lock(mutex_);
    // Work offered without a wake waits for it, even when the worker looks on its own; work
    // ahead of it was woken and does not wait behind it.
    ready_.wait(lock, [&] { return closed_ || jobs_.size() > owed_; });
    if (closed_) return std::nullopt;
    SyntaxJob job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    jobs_.clear();
    owed_ = 0;
    ready_.notify_all();
  }

 private:
  // A job cancelled before it started would only be skipped by the worker: it gives its room
  // back, so that a burst of edits faster than the worker (each cancelling the job before it)
  // never fills the queue with work nobody wants. Only the editor's thread sets the flags, and
  // it is the one offering here, so they cannot change while the queue is looked through.
  void drop_cancelled() {
    const std::size_t woken = jobs_.size() - owed_;
    std::size_t index = 0;
    std::size_t still_owed = 0;
    for (const SyntaxJob& queued : jobs_)
      if (index++ >= woken && !queued.cancel->load(std::memory_order_seq_cst)) ++still_owed;
    std::erase_if(jobs_, [](const SyntaxJob& queued) {
      return queued.cancel->load(std::memory_order_seq_cst);
    });
    owed_ = still_owed;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<SyntaxJob> jobs_;
  bool closed_ = false;
  std::size_t owed_ = 0;  // the jobs at the back queued without a wake
};

namespace {

constexpr std::string_view kTooMuch =
    "syntax request exceeds the bounded range count/viewport size";
constexpr std::string_view kOutside = "syntax request range is outside the document";
constexpr std::string_view kQueueFull = "bounded syntax worker queue is full";

class RealEngines final : public SyntaxEngines {
 public:
  std::expected<SyntaxResult, std::string> run(
      const SyntaxJob& job, std::chrono::steady_clock::time_point deadline) override {
    const SyntaxResult* previous = job.previous.get();
    if (const auto* retro = std::get_if<SyntaxEngine::Retro>(&job.engine.value)) {
      const RetroState* before = previous ? std::get_if<RetroState>(&previous->value) : nullptr;
      auto state = retro::prepare(retro->kind, job.text, before, job.ranges, deadline);
      if (!state) return std::unexpected(std::move(state.error()));
      return SyntaxResult{std::move(*state)};
    }
    const auto& grammar_key = std::get<SyntaxEngine::TreeSitter>(job.engine.value).grammar;
    const grammar::TreeSitterState* before =
        previous ? std::get_if<grammar::TreeSitterState>(&previous->value) : nullptr;
    auto state = grammar::highlight(job.text, grammar_key, job.ranges, before, deadline);
    if (!state) return std::unexpected(std::move(state.error()));
    return SyntaxResult{std::move(*state)};
  }
};

std::shared_ptr<const std::string> shared_text(std::string_view text) {
  return std::make_shared<const std::string>(text);
}

}  // namespace

std::shared_ptr<SyntaxEngines> default_syntax_engines() {
  static const std::shared_ptr<SyntaxEngines> engines = std::make_shared<RealEngines>();
  return engines;
}

std::string SyntaxService::worker_name(std::size_t worker) {
  return "vessmer-syntax-" + std::to_string(worker);
}

std::string SyntaxService::os_thread_name(std::size_t worker) {
  return "vessmer-syntx-" + std::to_string(worker);
}

SyntaxService::SyntaxService() : SyntaxService(Options{}) {}

SyntaxService::SyntaxService(Options options)
    : engines_(options.engines ? std::move(options.engines) : default_syntax_engines()),
      deadline_(options.deadline),
      defer_wakes_(options.defer_wakes) {
  for (std::size_t i = 0; i < kSyntaxWorkers; ++i) {
    queues_[i] = std::make_unique<JobQueue>();
    try {
      workers_[i] = std::thread(worker_loop, std::ref(*queues_[i]), std::ref(*engines_), deadline_,
                                std::ref(ready_));
    } catch (const std::system_error&) {
      platform::invariant_broken("failed to create fixed syntax worker", __FILE__, __LINE__);
    }
    // A name is only a label for debuggers: failing to set it is not a failure to start.
    (void)pthread_setname_np(workers_[i].native_handle(), os_thread_name(i).c_str());
  }
}

SyntaxService::~SyntaxService() {
  for (auto& queue : queues_) queue->close();
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
}

void SyntaxService::worker_loop(JobQueue& queue, SyntaxEngines& engines,
                                std::chrono::milliseconds budget, Ready& ready) {
  while (std::optional<SyntaxJob> job = queue.pop()) {
    if (job->cancel->load(std::memory_order_seq_cst)) continue;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    SyntaxOutcome outcome;
    try {
      auto result = engines.run(*job, deadline);
      if (result)
        outcome =
            std::shared_ptr<const SyntaxResult>(std::make_shared<SyntaxResult>(std::move(*result)));
      else
        outcome = shared_text(result.error());
    } catch (const std::exception& e) {
      outcome = shared_text(std::string("syntax engine failed: ") + e.what());
    } catch (...) {
      outcome = shared_text("syntax engine failed");
    }
    // Drop what the job read before publishing, so the editor may find the previous result
    // unshared and adjust it in place.
    job->previous.reset();
    if (job->cancel->load(std::memory_order_seq_cst)) continue;
    {
      std::lock_guard lock(job->cell->mutex);
      job->cell->value.emplace(job->key, std::move(outcome));
    }
    std::lock_guard lock(ready.mutex);
    if (ready.call) ready.call();
  }
}

void SyntaxService::on_ready(std::function<void()> ready) {
  std::lock_guard lock(ready_.mutex);
  ready_.call = std::move(ready);
}

SyntaxStatus SyntaxService::request(TextDocument& document, std::span<const CharRange> ranges) {
  // Work that was never woken (no frame was shown since) is not held back any longer, also
  // when this request asks for nothing new.
  if (defer_wakes_) wake();
  SyntaxState& state = document.syntax();
  if (!state.language_) return {SyntaxStatus::NoSyntax{}};

  std::uint64_t requested = 0;
  for (const CharRange& r : ranges)
    if (r.end >= r.start) requested += r.end - r.start;
  if (ranges.size() > kSyntaxMaxRanges || requested > kSyntaxMaxRequestedChars) {
    state.pending_.reset();
    state.failure_ = shared_text(kTooMuch);
    return state.status();
  }
  const CharOffset length{document.len_chars()};
  for (const CharRange& r : ranges)
    if (r.start > r.end || r.end > length) {
      state.pending_.reset();
      state.failure_ = shared_text(kOutside);
      return state.status();
    }

  const SyntaxKey key{state.language_->id, document.id(), document.revision(), state.generation_};
  const bool same_job = state.pending_ && state.pending_->key() == key &&
                        std::equal(ranges.begin(), ranges.end(), state.pending_->ranges().begin(),
                                   state.pending_->ranges().end());
  if (same_job) return state.status();

  if (state.result_ && state.result_key_ == key) {
    const bool covered = std::all_of(ranges.begin(), ranges.end(), [&](const CharRange& r) {
      if (const auto* t = std::get_if<grammar::TreeSitterState>(&state.result_->value))
        return grammar::covers(*t, r);
      const auto& covered_ranges = std::get<RetroState>(state.result_->value).covered;
      return std::any_of(covered_ranges.begin(), covered_ranges.end(),
                         [&](const CharRange& c) { return c.start <= r.start && r.end <= c.end; });
    });
    if (covered) return state.status();
  }
  if (state.failure_ && state.failure_key_ == key) return state.status();

  // A document with nothing to paint with yet has no frame to keep ahead of its colours: its
  // first are worked out at once, so that they can be in its first frame.
  const bool wake = !defer_wakes_ || (!state.result_ && !state.failure_);
  state.pending_.reset();
  state.failure_.reset();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto cell = std::make_shared<CompletionCell>();
  std::vector<CharRange> copied(ranges.begin(), ranges.end());
  SyntaxJob job{key, copied, state.language_->engine, document.rope(), state.result_, cancel, cell};
  const std::uint64_t k = round_robin_.fetch_add(1, std::memory_order_seq_cst);
  for (std::uint64_t i = 0; i < kSyntaxWorkers; ++i) {
    if (queues_[(k + i) % kSyntaxWorkers]->try_push(std::move(job), wake)) {
      state.pending_.emplace(std::move(copied), key, std::move(cancel), std::move(cell));
      return state.status();
    }
  }
  state.failure_ = shared_text(kQueueFull);
  return state.status();
}

void SyntaxService::wake() {
  for (auto& queue : queues_) queue->wake();
}

bool SyntaxService::collect(TextDocument& document) {
  SyntaxState& state = document.syntax();
  if (!state.pending_) return false;
  const SyntaxKey& key = state.pending_->key();
  const bool stale = state.pending_->cancelled() || !state.language_ ||
                     key.document != document.id() || key.revision != document.revision() ||
                     key.language != state.language_->id || key.generation != state.generation_;
  if (stale) {
    state.pending_.reset();
    return false;
  }
  std::optional<std::pair<SyntaxKey, SyntaxOutcome>> taken;
  {
    CompletionCell& cell = *state.pending_->cell();
    std::unique_lock lock(cell.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;  // being written: look again next time
    taken = std::move(cell.value);
    cell.value.reset();
  }
  if (!taken) return false;
  if (taken->first != key) {
    state.pending_.reset();
    return false;
  }
  const SyntaxKey installed = key;
  state.pending_.reset();
  if (auto* result = std::get_if<std::shared_ptr<const SyntaxResult>>(&taken->second)) {
    state.result_ = std::move(*result);
    state.result_key_ = installed;
    state.failure_.reset();
  } else {
    state.result_.reset();
    state.result_key_.reset();
    state.failure_ = std::move(std::get<std::shared_ptr<const std::string>>(taken->second));
    state.failure_key_ = installed;
  }
  return true;
}

}  // namespace vessmer_text

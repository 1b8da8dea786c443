// The syntax service of one editor window: two worker threads, each fed by its own bounded
// queue of four jobs. The editor asks for the ranges its panes show (`request`) and, on
// later updates, installs finished work (`collect`); nothing is pushed to it, and it never
// waits on a worker.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/lang/registry.hpp"
#include "vessmer-text/src/rope.hpp"
#include "vessmer-text/src/syntax_state.hpp"

namespace vessmer_text {

inline constexpr std::size_t kSyntaxMaxRanges = 16;
inline constexpr std::uint64_t kSyntaxMaxRequestedChars = 0x200000;
inline constexpr std::size_t kSyntaxQueueCapacity = 4;
inline constexpr std::size_t kSyntaxWorkers = 2;
inline constexpr std::chrono::milliseconds kSyntaxDeadline{500};

// What travels through a queue. Everything in it is immutable or shared by design: the
// text is a rope share, the previous result is never changed once published.
struct SyntaxJob {
  SyntaxKey key;
  std::vector<CharRange> ranges;
  SyntaxEngine engine;
  Rope text;
  std::shared_ptr<const SyntaxResult> previous;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<CompletionCell> cell;
};

// The engines a worker runs. The service's own calls the tree-sitter highlighter or the
// retro engine by the job's language; tests put slower or counting ones in their place.
class SyntaxEngines {
 public:
  virtual ~SyntaxEngines() = default;
  virtual std::expected<SyntaxResult, std::string> run(
      const SyntaxJob& job, std::chrono::steady_clock::time_point deadline) = 0;
};

std::shared_ptr<SyntaxEngines> default_syntax_engines();

class JobQueue;

class SyntaxService {
 public:
  struct Options {
    std::shared_ptr<SyntaxEngines> engines;                // default: the real engines
    std::chrono::milliseconds deadline = kSyntaxDeadline;  // from when a worker takes a job
    // Requests leave the workers asleep until `wake`: a window wakes them once the frame the
    // request was made for is shown, so no worker competes with that frame for the processor.
    // A request made while earlier work is still unwoken wakes that work first.
    bool defer_wakes = false;
  };

  SyntaxService();
  explicit SyntaxService(Options options);
  // Closes both queues; each worker ends after the job it is running.
  ~SyntaxService();
  SyntaxService(const SyntaxService&) = delete;
  SyntaxService& operator=(const SyntaxService&) = delete;

  SyntaxStatus request(TextDocument& document, std::span<const CharRange> ranges);
  // Rings the workers for what was requested without a wake.
  void wake();
  // True when a finished outcome was installed (the views must repaint).
  bool collect(TextDocument& document);
  // `ready` is called on a worker's thread each time an outcome has become ready to collect,
  // so that a window collects it at once instead of at its next look; it replaces the one
  // before, and none stops the calls (no call of the old one runs once this returns).
  void on_ready(std::function<void()> ready);

  // The name of a worker thread ("vessmer-syntax-" and its number), and the shorter form
  // the operating system keeps (Linux allows 15 bytes).
  static std::string worker_name(std::size_t worker);
  static std::string os_thread_name(std::size_t worker);

 private:
  struct Ready {
    std::mutex mutex;
    std::function<void()> call;
  };
  static void worker_loop(JobQueue& queue, SyntaxEngines& engines,
                          std::chrono::milliseconds deadline, Ready& ready);

  std::shared_ptr<SyntaxEngines> engines_;
  std::chrono::milliseconds deadline_;
  bool defer_wakes_;
  Ready ready_;  // before the workers, which outlive none of it
  std::array<std::unique_ptr<JobQueue>, kSyntaxWorkers> queues_;
  std::array<std::thread, kSyntaxWorkers> workers_;
  std::atomic<std::uint64_t> round_robin_{0};
};

}  // namespace vessmer_text

// The filesystem helper process: reads requests on standard input, serves them on four
// workers, fair between owners, and writes every answer frame from one writer thread.
#pragma once

#include "platform/src/channel.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

namespace fs_helper {

inline constexpr int kWorkers = 4;
inline constexpr std::uint64_t kMaxWaiting = 256;
inline constexpr std::uint64_t kMaxInServicePerOwner = 2;

inline constexpr const char* kBusyText = "the read helper already has as much work as it will hold";
inline constexpr const char* kInternalText =
    "the read helper hit an internal error on this request";

using Frames = platform::Sender<frame::AnswerFrame>;
using ServeFn = std::function<fs_agent::HelperOutcome(const fs_agent::HelperRequest&)>;

struct HelperQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<fs_agent::OwnerKey> ready;
  std::unordered_map<fs_agent::OwnerKey, std::deque<fs_agent::HelperRequest>,
                     fs_agent::OwnerKeyHash>
      waiting;
  std::unordered_map<fs_agent::OwnerKey, std::uint64_t, fs_agent::OwnerKeyHash> in_service;
  std::uint64_t waiting_total = 0;
  // Only for tests that run workers in-process: makes the workers return.
  bool closed = false;
};

// True when the first argument after the program name is exactly "--zqm-fs-helper".
[[nodiscard]] bool is_helper_invocation(std::span<char* const> arguments);

// The whole helper: 0 at the end of input, 65 after a broken frame, 70 without its threads.
[[nodiscard]] int main();

// The reader's step for one request: queued, or refused at once with HelperBusy.
void accept_request(HelperQueue& queue, fs_agent::HelperRequest request, Frames& frames);
// Reads requests until the input ends or breaks; the exit status.
[[nodiscard]] int request_loop(frame::Input& input, HelperQueue& queue, Frames& frames);

void worker_loop(std::shared_ptr<HelperQueue> queue, Frames frames, ServeFn serve = nullptr);
// With `from_file`, the answer is a Read whose bytes the writer sends from that file.
void send_answer(Frames& frames, fs_agent::HelperAnswer answer,
                 std::optional<frame::FileTail> from_file = std::nullopt);
void write_answers(platform::Receiver<frame::AnswerFrame> frames, int fd);

// Makes in-process workers return; a real helper's workers end with the process.
void close_queue(HelperQueue& queue);

}  // namespace fs_helper

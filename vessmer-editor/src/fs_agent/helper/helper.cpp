#include "vessmer-editor/src/fs_agent/helper/helper.hpp"

#include "vessmer-editor/src/fs_agent/helper/serve.hpp"
#include "vessmer-editor/src/fs_agent/threads.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string_view>

namespace fs_helper {

using namespace fs_agent;

namespace {

std::optional<WirePath> subject_of(const HelperRequest& request) {
  if (const WirePath* path = request.body.path()) return *path;
  return std::nullopt;
}

HelperAnswer answer_for(const HelperRequest& request, HelperOutcome outcome) {
  HelperAnswer answer;
  answer.id = request.id;
  answer.generation = request.generation;
  answer.owner = request.owner;
  answer.kind = request.body.kind;
  answer.subject = subject_of(request);
  answer.outcome = std::move(outcome);
  return answer;
}

HelperAnswer refusal_for(const HelperAnswer& like, FsErrorKind kind, std::string message) {
  return failure_answer(like.id, like.generation, like.owner, like.kind, like.subject, kind,
                        std::move(message));
}

// The one answer of a request that could not be served or answered (allocation failures
// included); when even that cannot be built, the request goes unanswered rather than the
// thread ending.
void send_failure(Frames& frames, const HelperRequest& request, FsErrorKind kind,
                  const char* message) noexcept {
  try {
    send_answer(frames, refusal_for(answer_for(request, HelperPayload{}), kind, message));
  } catch (...) {
  }
}

// Takes the next request fairly, counting it for its owner; false once the queue is closed.
bool take_request(HelperQueue& q, std::optional<HelperRequest>& request, OwnerKey& owner) {
  std::unique_lock lock(q.mutex);
  while (!request) {
    q.wake.wait(lock, [&] { return !q.ready.empty() || q.closed; });
    if (q.closed) return false;
    const std::size_t n = q.ready.size();
    for (std::size_t i = 0; i < n && !request; ++i) {
      const OwnerKey o = q.ready.front();
      q.ready.pop_front();
      if (auto busy = q.in_service.find(o);
          busy != q.in_service.end() && busy->second >= kMaxInServicePerOwner) {
        q.ready.push_back(o);
        continue;
      }
      auto fifo = q.waiting.find(o);
      if (fifo == q.waiting.end() || fifo->second.empty()) {
        if (fifo != q.waiting.end()) q.waiting.erase(fifo);
        continue;
      }
      // Counted before it is taken, so a request is never held without its count.
      ++q.in_service[o];
      request = std::move(fifo->second.front());
      fifo->second.pop_front();
      --q.waiting_total;
      owner = o;
      if (!fifo->second.empty()) {
        q.ready.push_back(o);
      } else {
        q.waiting.erase(fifo);
      }
    }
    // Every owner with waiting work is at its limit: wait for a worker to finish.
    if (!request) q.wake.wait(lock);
    if (q.closed) return false;
  }
  return true;
}

}  // namespace

bool is_helper_invocation(std::span<char* const> arguments) {
  return arguments.size() >= 2 && arguments[1] != nullptr &&
         std::string_view(arguments[1]) == "--zqm-fs-helper";
}

void send_answer(Frames& frames, HelperAnswer answer, std::optional<frame::FileTail> from_file) {
  // The refusal is made from the answer's fields, which the encoding leaves in place.
  HelperAnswer replacement = refusal_for(answer, FsErrorKind::AnswerNotSent, {});
  auto encoded = from_file ? frame::encode_answer_frame(std::move(answer), std::move(*from_file))
                           : frame::encode_answer_frame(std::move(answer));
  if (encoded) {
    frames.send(std::move(*encoded));  // a stopped writer drops it
    return;
  }
  std::get<FsError>(replacement.outcome.error()).message =
      "the answer could not be sent: " + encoded.error().text();
  auto again = frame::encode_answer_frame(std::move(replacement));
  if (!again) {
    write_stderr_line("vessmer-editor: read helper could not encode a refusal: " +
                      again.error().text());
    return;
  }
  frames.send(std::move(*again));
}

void write_answers(platform::Receiver<frame::AnswerFrame> frames, int fd) {
  while (auto bytes = frames.recv()) {
    // Every frame goes out whole and unbuffered, so nothing waits behind a flush.
    auto written = frame::write_all(fd, *bytes);
    if (written) continue;
    if (bytes->file) {
      // The frame may have stopped part-way with the output still open: the window must not
      // wait for the rest, so the output ends here, and the window reports the helper stopped.
      if (written.error().file_ended || written.error().os_code != EPIPE) {
        write_stderr_line(
            "vessmer-editor: read helper stopped: a file's bytes could not be sent: " +
            written.error().text());
      }
      const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (nothing < 0 || ::dup2(nothing, fd) < 0) ::close(fd);
      if (nothing >= 0) ::close(nothing);
    }
    break;
  }
  frames.reset();
}

void accept_request(HelperQueue& queue, HelperRequest request, Frames& frames) {
  try {
    std::unique_lock lock(queue.mutex);
    if (queue.waiting_total < kMaxWaiting) {
      // The steps that allocate come first, each leaving the queue whole if it fails: an owner
      // in `ready` with an empty FIFO is one the workers already skip.
      const OwnerKey owner = request.owner;
      auto& fifo = queue.waiting[owner];
      if (fifo.empty()) queue.ready.push_back(owner);
      fifo.push_back(std::move(request));
      ++queue.waiting_total;
      lock.unlock();
      queue.wake.notify_one();
      return;
    }
  } catch (const std::bad_alloc&) {
    // No room to queue it: refused as a full queue refuses it.
  }
  send_failure(frames, request, FsErrorKind::HelperBusy, kBusyText);
}

int request_loop(frame::Input& input, HelperQueue& queue, Frames& frames) {
  wire::Bytes body;
  while (true) {
    auto next = frame::read_request(input, body);
    if (!next) {
      write_stderr_line("vessmer-editor: read helper stopped: " + next.error().text());
      return next.error().kind == frame::HelperFrameError::Kind::Io ? 0 : 65;
    }
    if (std::holds_alternative<frame::EndOfStream>(*next)) return 0;
    accept_request(queue, std::move(std::get<HelperRequest>(*next)), frames);
  }
}

void worker_loop(std::shared_ptr<HelperQueue> queue, Frames frames, ServeFn serve) {
  HelperQueue& q = *queue;
  while (true) {
    std::optional<HelperRequest> request;
    OwnerKey owner;
    // Nothing thrown while taking, serving or answering ends the thread: a request that was
    // taken gets its one answer, the internal failure.
    try {
      if (!take_request(q, request, owner)) return;
      std::optional<frame::FileTail> from_file;
      HelperOutcome outcome =
          serve ? serve(*request) : serve_request(*request, &from_file.emplace());
      if (from_file && !from_file->file) from_file.reset();
      send_answer(frames, answer_for(*request, std::move(outcome)), std::move(from_file));
    } catch (...) {
      if (request) send_failure(frames, *request, FsErrorKind::HelperInternal, kInternalText);
    }
    if (!request) continue;
    {
      std::lock_guard lock(q.mutex);
      if (auto busy = q.in_service.find(owner); busy != q.in_service.end()) {
        if (--busy->second == 0) q.in_service.erase(busy);
      }
    }
    q.wake.notify_all();
  }
}

void close_queue(HelperQueue& queue) {
  {
    std::lock_guard lock(queue.mutex);
    queue.closed = true;
  }
  queue.wake.notify_all();
}

int main() {
  // A vanished reader must make writes fail, not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  // A read lease that another program breaks by opening the file for writing signals SIGIO;
  // the bytes are sent on and the lease ends when the file is closed.
  ::signal(SIGIO, SIG_IGN);
  // A larger pipe to the window moves a file's bytes in fewer turns of writer and reader;
  // where the system refuses, the default size serves.
  static_cast<void>(::fcntl(1, F_SETPIPE_SZ, 1 << 20));
  auto [frames, receiver] = platform::Channel<frame::AnswerFrame>::make();
  auto writer = start_thread(
      "zqm-fs-writer",
      [receiver = std::make_shared<platform::Receiver<frame::AnswerFrame>>(
           std::move(receiver))]() mutable { write_answers(std::move(*receiver), 1); });
  if (!writer) {
    write_stderr_line("vessmer-editor: read helper could not start its writer: " + writer.error());
    return 70;
  }
  auto queue = std::make_shared<HelperQueue>();
  for (int n = 0; n < kWorkers; ++n) {
    auto worker = start_thread("zqm-fs-worker-" + std::to_string(n),
                               [queue, frames] { worker_loop(queue, frames); });
    if (!worker) {
      write_stderr_line("vessmer-editor: read helper could not start worker " + std::to_string(n) +
                        ": " + worker.error());
      return 70;
    }
  }
  frame::FdInput input(0);
  return request_loop(input, *queue, frames);
}

}  // namespace fs_helper

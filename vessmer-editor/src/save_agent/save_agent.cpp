#include "vessmer-editor/src/save_agent/save_agent.hpp"

#include <sys/stat.h>

#include <mutex>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/fs_agent/threads.hpp"

namespace save_agent {

// Filled once by the writer; the agent learns from it whether the outcome arrived, the writer
// still runs, or the writer ended without sending.
class OutcomeSlot {
 public:
  void send(SaveOutcome outcome) {
    std::lock_guard lock(mutex_);
    if (!outcome_) outcome_ = std::move(outcome);
  }
  void writer_gone() {
    std::lock_guard lock(mutex_);
    writer_gone_ = true;
  }

  struct Polled {
    std::optional<SaveOutcome> outcome;
    bool writer_gone = false;
  };
  Polled poll() {
    std::lock_guard lock(mutex_);
    return {std::exchange(outcome_, std::nullopt), writer_gone_};
  }

 private:
  std::mutex mutex_;
  std::optional<SaveOutcome> outcome_;
  bool writer_gone_ = false;
};

namespace {

// Everything a writer owns. Dropping it (the thread ended, or never started) tells the slot
// that no outcome will come after what was sent.
struct WriterJob {
  std::filesystem::path path;
  DocumentCopy document;
  std::optional<fs_agent::Timestamp> expected_modified;
  std::shared_ptr<OutcomeSlot> slot;

  WriterJob(std::filesystem::path p, DocumentCopy d, std::optional<fs_agent::Timestamp> e,
            std::shared_ptr<OutcomeSlot> s)
      : path(std::move(p)), document(std::move(d)), expected_modified(e), slot(std::move(s)) {}
  WriterJob(const WriterJob&) = delete;
  WriterJob& operator=(const WriterJob&) = delete;
  ~WriterJob() { slot->writer_gone(); }
};

std::optional<fs_agent::Timestamp> modified_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // tv_sec is already floored: tv_nsec never goes negative.
  return fs_agent::Timestamp{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                             static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

FinishedWrite settle(SaveAgent& agent, std::uint64_t save_id, SaveOutcome outcome) {
  auto entry = agent.ledger.find(save_id);
  ZQM_INVARIANT(entry != agent.ledger.end(), "an id taken from the ledger is in the ledger");
  FinishedWrite finished{std::move(entry->second.path), std::move(outcome), save_id};
  agent.ledger.erase(entry);
  return finished;
}

}  // namespace

SaveAgent new_agent() {
  return new_agent(fs_agent::start_thread);
}

SaveAgent new_agent(ThreadStarter start_thread) {
  SaveAgent agent;
  agent.start_thread = std::move(start_thread);
  return agent;
}

std::expected<std::uint64_t, StartWriteError> start_write(SaveAgent& agent, SaveRequest request) {
  if (agent.ledger.size() >= kMaxWrites)
    return std::unexpected(StartWriteError{start_error::Busy{agent.ledger.size()}});
  auto slot = std::make_shared<OutcomeSlot>();
  const std::uint64_t save_id = agent.next_save_id;
  const std::string path_text = request.path.native();
  auto job = std::make_shared<WriterJob>(request.path, std::move(request.document),
                                         request.expected_modified, slot);
  // The system keeps 15 bytes of a thread's name; the starter cuts a longer one.
  auto started = agent.start_thread("zqm-save-" + std::to_string(save_id), [job]() mutable {
    try {
      job->slot->send(run_write(job->path, job->document, job->expected_modified));
    } catch (...) {
      // Left unsent: the agent reports the write as ended without an answer.
    }
    job.reset();
  });
  if (!started)
    return std::unexpected(StartWriteError{start_error::NotStarted{
        "no thread for the write of " + path_text + ": " + started.error()}});
  ++agent.next_save_id;
  agent.ledger.emplace(save_id, PendingWrite{save_id, std::move(slot), std::move(request.path)});
  return save_id;
}

std::vector<FinishedWrite> collect_finished(SaveAgent& agent) {
  std::vector<std::pair<std::uint64_t, SaveOutcome>> arrived;
  // The ledger is ordered by save id, so the pairs come out ascending.
  for (auto& [save_id, pending] : agent.ledger) {
    OutcomeSlot::Polled polled = pending.outcome->poll();
    if (polled.outcome) {
      arrived.emplace_back(save_id, std::move(*polled.outcome));
    } else if (polled.writer_gone) {
      arrived.emplace_back(save_id,
                           outcome::OutcomeUnknown{"the thread writing " + pending.path.native() +
                                                   " ended without an answer"});
    }
  }
  std::vector<FinishedWrite> finished;
  finished.reserve(arrived.size());
  for (auto& [save_id, outcome] : arrived)
    finished.push_back(settle(agent, save_id, std::move(outcome)));
  return finished;
}

std::string fmt_start_refusal(const StartWriteError& error) {
  if (const auto* busy = std::get_if<start_error::Busy>(&error))
    return std::to_string(busy->in_flight) +
           " files are still being written; this save was not started";
  return "this save was not started: " + std::get<start_error::NotStarted>(error).text;
}

SaveOutcome run_write(const std::filesystem::path& path, const DocumentCopy& document,
                      const std::optional<fs_agent::Timestamp>& expected_modified) {
  const std::string& shown = path.native();
  if (expected_modified) {
    // A file that cannot be looked at (gone, for example) is written anew.
    if (auto found = modified_of(path); found && *found != *expected_modified)
      return outcome::ChangedOnDisk{*found};
  }
  std::expected<void, WriteError> written;
  try {
    written = write_file(path, document);
  } catch (...) {
    // What was thrown is not looked at: the outcome says only that the write broke off.
    return outcome::OutcomeUnknown{"the write of " + shown +
                                   " panicked (no message); the file may or may not have been "
                                   "replaced"};
  }
  if (!written) {
    if (const auto* encode = std::get_if<EncodeError>(&written.error()))
      return outcome::Failed{
          shown + " cannot be written in its own encoding: " + diagnostic(*encode),
          fs_agent::FsErrorKind::InvalidData};
    const auto& file = std::get<FileError>(written.error());
    return outcome::Failed{shown + ": " + file.message, file.kind};
  }
  return outcome::Saved{modified_of(path)};
}

}  // namespace save_agent

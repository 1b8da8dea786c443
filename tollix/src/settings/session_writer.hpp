// The workbench's session saves, written on a thread of their own so that a save costs the UI
// thread only the copy of what it stores. Saves are written one at a time in the order they
// were asked for; a save that has not started yet gives way to a newer one of the same file and
// scope, since that one stores everything the older one would have. Each written save sends its
// outcome back to whoever asked for it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tollix/src/jobs/jobs.hpp"

namespace tollix_config {

struct TollixConfig;

// Nothing when the save was written; else the failure text for the user.
using SaveOutcome = std::optional<std::string>;
// What a save changes in the record it has just read.
using Change = std::function<void(TollixConfig&)>;
// One read-modify-write of the file at the path.
using WriteFn = std::function<SaveOutcome(const std::filesystem::path&, const Change&)>;

// Where the saves someone asked for send their outcomes: each save takes a copy of `reply`, and
// the asker reads `inbox` when it likes.
struct SaveOutcomes {
  SaveOutcomes() : SaveOutcomes(jobs::channel<SaveOutcome>()) {}
  jobs::Sender<SaveOutcome> reply;
  jobs::Receiver<SaveOutcome> inbox;

 private:
  explicit SaveOutcomes(std::pair<jobs::Sender<SaveOutcome>, jobs::Receiver<SaveOutcome>> ends)
      : reply(std::move(ends.first)), inbox(std::move(ends.second)) {}
};

class SessionWriter {
 public:
  explicit SessionWriter(WriteFn write);
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;
  // Waits for what is queued.
  ~SessionWriter();

  // Queues the save and returns at once. `scope` names what the change replaces (the project
  // whose record it stores): only a waiting save of the same file and scope is dropped for it.
  // When no thread can be started the save is written here, before this returns.
  void save(std::filesystem::path path, std::string scope, Change change,
            jobs::Sender<SaveOutcome> reply);
  // Returns once every save queued before the call has been written.
  void flush();

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

}  // namespace tollix_config

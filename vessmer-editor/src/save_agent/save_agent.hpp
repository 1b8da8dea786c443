// Writes the editor's documents on writer threads, so that neither the editor nor its host ever
// waits for a file write. The host starts one write per save job and polls for finished ones;
// each write runs on its own detached thread named "zqm-save-" and its save id, and reports one
// outcome through its own slot. At most four writes are held at once.
//
// The agent and its ledger belong to the host's thread and take no locks; a writer shares only
// its outcome slot with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-editor/src/fs_agent/records.hpp"
#include "vessmer-editor/src/save_agent/write_file.hpp"

namespace save_agent {

struct SaveRequest {
  std::filesystem::path path;
  DocumentCopy document;
  // The editor's job id for this save; the agent carries it but never reads it.
  std::uint64_t save_number = 0;
  // Set only for a save to the document's own file: nothing is written when the file's
  // modification time moved away from it.
  std::optional<fs_agent::Timestamp> expected_modified;
};

namespace outcome {
struct Saved {
  // Read after the rename; none when the metadata cannot be read.
  std::optional<fs_agent::Timestamp> modified;
  friend bool operator==(const Saved&, const Saved&) = default;
};
struct Failed {
  std::string message;
  fs_agent::FsErrorKind kind = fs_agent::FsErrorKind::Other;
  friend bool operator==(const Failed&, const Failed&) = default;
};
// The target may or may not have been replaced.
struct OutcomeUnknown {
  std::string message;
  friend bool operator==(const OutcomeUnknown&, const OutcomeUnknown&) = default;
};
struct ChangedOnDisk {
  fs_agent::Timestamp modified;
  friend bool operator==(const ChangedOnDisk&, const ChangedOnDisk&) = default;
};
}  // namespace outcome
using SaveOutcome =
    std::variant<outcome::Saved, outcome::Failed, outcome::OutcomeUnknown, outcome::ChangedOnDisk>;

struct FinishedWrite {
  std::filesystem::path path;
  SaveOutcome outcome;
  std::uint64_t save_id = 0;
};

namespace start_error {
struct Busy {
  std::size_t in_flight = 0;
  friend bool operator==(const Busy&, const Busy&) = default;
};
struct NotStarted {
  std::string text;
  friend bool operator==(const NotStarted&, const NotStarted&) = default;
};
}  // namespace start_error
using StartWriteError = std::variant<start_error::Busy, start_error::NotStarted>;

inline constexpr std::size_t kMaxWrites = 4;

// Starts a detached thread with the given name running the body, or gives the system's text.
using ThreadStarter =
    std::function<std::expected<void, std::string>(std::string name, std::function<void()> body)>;

// One write's outcome, handed from its writer to the agent exactly once.
class OutcomeSlot;

struct PendingWrite {
  std::uint64_t save_id = 0;
  std::shared_ptr<OutcomeSlot> outcome;
  std::filesystem::path path;
};

struct SaveAgent {
  std::map<std::uint64_t, PendingWrite> ledger;
  std::uint64_t next_save_id = 1;
  ThreadStarter start_thread;
};

// An empty agent whose writers are ordinary named threads; tests may pass their own starter.
[[nodiscard]] SaveAgent new_agent();
[[nodiscard]] SaveAgent new_agent(ThreadStarter start_thread);

// Takes the request whether or not it starts it; a refused request is dropped.
[[nodiscard]] std::expected<std::uint64_t, StartWriteError> start_write(SaveAgent& agent,
                                                                        SaveRequest request);

// The writes that have finished, in ascending save id, taken out of the ledger. Never waits.
[[nodiscard]] std::vector<FinishedWrite> collect_finished(SaveAgent& agent);

// The text shown for a save that was not started.
[[nodiscard]] std::string fmt_start_refusal(const StartWriteError& error);

// The body of a writer thread, run inline: checks the modification time, writes, and turns the
// result into the one outcome it reports.
[[nodiscard]] SaveOutcome run_write(const std::filesystem::path& path, const DocumentCopy& document,
                                    const std::optional<fs_agent::Timestamp>& expected_modified);

}  // namespace save_agent

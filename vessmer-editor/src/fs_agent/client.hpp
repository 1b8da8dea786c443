// The read client: the workbench's side of the filesystem helper. The foreground half
// (admission, fair dispatch, answers) runs on the workbench's thread and never blocks; a
// supervisor thread starts helpers and writes requests, one reader thread per helper decodes
// its answers, and a reaper waits for retired helpers and removes their scratch folders.
#pragma once

#include "platform/src/channel.hpp"
#include "platform/src/process.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace fs_agent {

inline constexpr std::size_t kCommandQueue = 64;
inline constexpr std::uint64_t kMaxExiting = 4;
inline constexpr std::uint64_t kMaxInFlight = 128;
inline constexpr std::uint64_t kMaxInFlightPerOwner = 8;
inline constexpr std::uint64_t kMaxWaitingReads = 64;
inline constexpr std::uint32_t kStartFailuresBeforeFailed = 3;
inline constexpr std::size_t kAnswerBuffer = 8192;

inline constexpr const char* kHelperStoppedText = "the read helper stopped";
inline constexpr const char* kNoLongerWantedText =
    "this read is no longer wanted by the pane that asked for it";
inline constexpr const char* kStoppedBeforeAnswerText =
    "the read helper stopped before this read was answered";
inline constexpr const char* kSupervisorGoneText = "the read helper's supervisor is gone";

// One started helper as the slot and the reaper keep it. Its pipes are held elsewhere.
struct HelperProcess {
  platform::process::Child child;
  std::string scratch;
  std::uint64_t number = 0;
};

struct ClientCommand {
  struct Submit {
    HelperRequest request;
  };
  struct Retire {
    std::uint64_t helper;
  };
  struct Shutdown {};
  // Start a helper now if none is running, so the first read does not wait for it to load.
  struct Prepare {};
  std::variant<Submit, Retire, Shutdown, Prepare> value;
};

struct ClientEvent {
  struct Answer {
    HelperAnswer answer;
  };
  struct ReadFailed {
    std::uint64_t id;
    FsErrorKind kind;
    std::string message;
  };
  struct Written {
    std::uint64_t id;
    std::uint64_t helper;
  };
  struct HelperStarted {};
  struct HelperStartFailed {
    std::string message;
  };
  struct HelperLost {
    std::uint64_t helper;
    std::string message;
  };
  std::variant<Answer, ReadFailed, Written, HelperStarted, HelperStartFailed, HelperLost> value;
};

// Shared between the client and its threads.
struct SharedCells {
  std::mutex slot_mutex;
  std::optional<HelperProcess> helper_slot;
  std::atomic<std::uint64_t> exiting{0};
  std::atomic<bool> closing{false};
};

struct QueuedRead {
  std::optional<WirePath> subject_path;
  std::optional<RequestBody> request;  // present while waiting
  std::optional<std::uint64_t> sent_to;
  std::uint64_t generation = 0;
  OwnerKey owner;
  bool abandoned = false;
  HelperRequestKind kind = HelperRequestKind::List;
};

struct ReadRefusal {
  struct QueueFull {
    std::uint64_t waiting;
  };
  struct BrowsingUnavailable {
    std::string reason;
  };
  std::variant<QueueFull, BrowsingUnavailable> value;
};

// What ties a client to its background half; tests may play that half themselves.
struct ClientLinks {
  platform::Sender<ClientCommand> commands;
  platform::Receiver<ClientEvent> events;
  platform::Sender<HelperProcess> retirement;
  std::shared_ptr<SharedCells> cells = std::make_shared<SharedCells>();
  std::optional<std::string> failure;
};

struct ReadClient {
  explicit ReadClient(ClientLinks links);
  ReadClient(const ReadClient&) = delete;
  ReadClient& operator=(const ReadClient&) = delete;
  ~ReadClient();

  platform::Sender<ClientCommand> commands;
  platform::Receiver<ClientEvent> events;
  platform::Sender<HelperProcess> retirement;
  std::shared_ptr<SharedCells> cells;

  std::deque<OwnerKey> ready_owners;
  std::map<std::uint64_t, QueuedRead> queued;
  std::unordered_map<OwnerKey, std::deque<std::uint64_t>, OwnerKeyHash> waiting_ids;
  std::unordered_map<OwnerKey, std::uint64_t, OwnerKeyHash> in_flight_by_owner;
  std::uint64_t waiting_count = 0;
  std::uint64_t in_flight_count = 0;
  std::uint64_t next_id = 0;
  std::uint64_t lost_through = 0;
  std::vector<HelperAnswer> outbox;
  std::optional<std::string> failure;
  std::uint32_t start_failures = 0;
  bool shut = false;
};

// The running executable (/proc/self/exe); else the program name when it is an absolute
// path; else empty. Never a name to be looked up on PATH.
[[nodiscard]] std::string helper_program();

[[nodiscard]] std::unique_ptr<ReadClient> start(std::string program_path);
void shut_down(ReadClient& client);
void retire_helper(ReadClient& client);
// Asks for a helper ahead of the first read. A helper that cannot be started this way is not
// counted as a start failure: the first read starts one again and reports what went wrong.
void prepare_helper(ReadClient& client);

[[nodiscard]] std::expected<std::uint64_t, ReadRefusal> admit_reads(ReadClient& client,
                                                                    OwnerKey owner,
                                                                    RequestBody body);
[[nodiscard]] std::vector<HelperAnswer> take_answers(ReadClient& client);
[[nodiscard]] std::optional<HelperAnswer> abandon_reads(ReadClient& client, std::uint64_t id);
void clear_failure(ReadClient& client);
[[nodiscard]] std::string fmt_admission_refusal(const ReadRefusal& refusal);

// The background half.
struct SupervisorState {
  std::optional<std::pair<std::uint64_t, platform::UniqueFd>> current_input;
  platform::Sender<ClientEvent> events;
  platform::Sender<ClientCommand> commands;
  platform::Sender<HelperProcess> retirement;
  std::string program_path;
  std::shared_ptr<SharedCells> cells;
  std::uint64_t started = 0;
};

void supervise(SupervisorState state, platform::Receiver<ClientCommand> commands);
void read_answers(platform::Sender<ClientEvent> events, platform::Sender<ClientCommand> commands,
                  std::uint64_t helper, platform::UniqueFd output);
void reap_helpers(platform::Receiver<HelperProcess> retired, std::shared_ptr<SharedCells> cells);
[[nodiscard]] std::string report_start_failure(SupervisorState& state, const std::string& detail);

}  // namespace fs_agent

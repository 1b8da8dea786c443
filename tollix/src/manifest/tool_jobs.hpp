// The jobs that set up the outside tools: installing one pinned tool while reporting its
// progress, finding the installed tools, and the process-wide status of the tool pins in force,
// whose hosted manifest is fetched once per process. Each runs on a thread of its own; the
// installation's progress and its answer share one channel, and the manifest job's answer is
// its thread's result, taken by the tick only once it is ready.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tollix/src/discovery/wizard_rows.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/manifest/hosted_status.hpp"
#include "tollix/src/manifest/install.hpp"
#include "tollix/src/manifest/tool_pin.hpp"
#include "tollix/src/settings/shared_setup.hpp"

namespace tollix_app {
struct Workbench;
}

namespace manifest {

using Installer = std::function<InstallResult(const ToolPin&, const std::filesystem::path&,
                                              const ProgressReport&)>;

// Starts installing the pin in force for the pair into the open wizard's install slot unless
// there is no wizard or its installation runs; a pair that no pin in force names is refused on
// the status line. The second form takes the pin table and the installer (tests give theirs).
void start_install(tollix_app::Workbench& wb, std::string_view tool, std::string_view field);
void start_install(tollix_app::Workbench& wb, std::string_view tool, std::string_view field,
                   std::span<const ToolPin> pins, Installer installer);

}  // namespace manifest

namespace tool_jobs {

namespace install_event {
struct Progress {
  std::uint64_t bytes = 0;
  manifest::InstallPhase phase = manifest::InstallPhase::Downloading;
  friend bool operator==(const Progress&, const Progress&) = default;
};
struct Finished {
  manifest::InstallResult result;
};
}  // namespace install_event
// Any number of progress reports, then exactly one Finished.
using InstallEvent = std::variant<install_event::Progress, install_event::Finished>;

// A running installation: its pin, its last progress report and the receiving end of its
// events. It lives in the wizard that started it, or in the workbench while no wizard is open.
struct Installation {
  manifest::ToolPin pin;
  std::uint64_t bytes = 0;
  manifest::InstallPhase phase = manifest::InstallPhase::Downloading;
  jobs::Receiver<InstallEvent> events;
};

struct ToolJobs {
  // The installation carried while no wizard is open.
  std::optional<Installation> installation;
};

// A job whose answer is its thread's result: the future is ready once the thread has given it,
// so taking it never waits.
template <class T>
using JoinSlot = std::optional<std::future<T>>;

// Starts `body()` on a detached thread and keeps its result's future; the text of why no
// thread could be started otherwise.
template <class T, class Body>
[[nodiscard]] std::pair<JoinSlot<T>, std::optional<std::string>> start_joined(Body body) {
  std::promise<T> promise;
  std::future<T> future = promise.get_future();
  // A body that throws drops the promise unkept, and the future then holds that failure.
  std::optional<std::string> refused =
      jobs::spawn([body = std::move(body), promise = std::move(promise)]() mutable {
        promise.set_value(body());
      });
  if (refused) return {std::nullopt, std::move(refused)};
  return {std::move(future), std::nullopt};
}

// Empty while the thread works (the slot stays); the result once it is ready, or Closed when
// the thread ended without one; either empties the slot.
template <class T>
jobs::Received<T> collect_joined(JoinSlot<T>& slot) {
  if (!slot || slot->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return {};
  std::future<T> ready = std::move(*slot);
  slot.reset();
  try {
    return {jobs::Poll::Answer, ready.get()};
  } catch (...) {
    return {jobs::Poll::Closed, std::nullopt};
  }
}

// The bodies.
void install(const jobs::Sender<InstallEvent>& answer, const manifest::ToolPin& pin,
             const manifest::Installer& installer);
// The search's work: every known tool found, each configured one checked at its own location;
// its findings sent once.
void tool_discovery(const std::vector<discovery::ToolLocation>& locations,
                    const jobs::Sender<discovery::Findings>& answer);

// The hosted manifest's status, on a thread of its own.
[[nodiscard]] std::pair<JoinSlot<manifest::ManifestStatus>, std::optional<std::string>>
start_manifest();

}  // namespace tool_jobs

namespace shared_setup {

// Reads the tool locations from the shared setup and searches the tools with them on a thread
// of its own; the receiving end of its one answer, or why nothing started (the read's failure
// text, or the system's refusal of a thread).
[[nodiscard]] std::expected<jobs::Receiver<discovery::Findings>, std::string> start_discovery(
    const std::filesystem::path& shared_file);

}  // namespace shared_setup

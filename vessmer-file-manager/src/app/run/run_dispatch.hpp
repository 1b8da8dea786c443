// Where a run plan goes and what comes back: a File Manager with its own executor carries the
// plan out at once, one embedded in the workbench queues it for the host with a status line.
// The executor's background result is reported here, and a machine's "Set up…" reaches the
// place that sets the machine up.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace app {
struct FileManager;
}  // namespace app

namespace run {

namespace dispatched {
struct Queued {};  // the host has it and reports the run itself
struct Failed {
  std::string text;
};
struct Executed {
  RunOutcome outcome;
};
}  // namespace dispatched
using DispatchResult = std::variant<dispatched::Queued, dispatched::Failed, dispatched::Executed>;

[[nodiscard]] DispatchResult dispatch_plan(app::FileManager& fm, std::string status, RunPlan plan);
// The status line "A — B".
[[nodiscard]] DispatchResult dispatch_titled_plan(app::FileManager& fm, RunPlan plan,
                                                  std::string_view a, std::string_view b);

// Takes the executor's finished remote run, if any, and reports it under the pending name.
void poll_executor(app::FileManager& fm);
// The "Set up…" of a machine that is not set up: the Connections dialog on the machine's
// section in a File Manager with its own window, else the host's settings for its key.
void set_up_machine(app::FileManager& fm);

}  // namespace run

// Carrying out run plans: at most one program an executor started runs at a time, held with
// everything it starts in turn in a process group of its own (our job object); a remote
// action's report waits in the executor until the caller takes it. Everything here runs on the
// caller's interface thread and never waits for the run worker.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <variant>

#include "vessmer-run/src/execute/run_executor.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace run {

struct Started {};
// A deploy found its emulator running and started nothing.
struct AlreadyRunning {
  std::string emulator;  // the launch program's file name, as written
  std::string deployed;  // the executable's copy in the deploy folder
};
struct RunFailed {
  std::string text;
};
using RunOutcome = std::variant<Started, AlreadyRunning, RunFailed>;

[[nodiscard]] RunOutcome execute_plan(RunExecutor& executor, RunPlan plan);

// Forgets a program that has exited (ending what it left in its group), noting in
// `failed_start` one that failed within a few seconds of its start, and moves a finished
// worker's report into `result`. Never waits.
void poll(RunExecutor& executor);

// Ends the running program and its group and abandons the worker; `result` stays.
void stop(RunExecutor& executor);

// Stops the previous program, then starts this one. Standard input is the null device; a
// bare name is found on PATH, a relative path made absolute, here before the child starts.
[[nodiscard]] std::expected<void, std::string> spawn_plan(RunExecutor& executor,
                                                          const ProcessPlan& plan);

// Ends the program and everything in its group, and waits until they are gone.
void stop_job_child(std::unique_ptr<JobChild> child);
// For a program that has exited: ends whatever it left in its group.
void release_job_child(std::unique_ptr<JobChild> child);

// The next run worker cannot be made: the operating system's text for the refusal.
void refuse_next_worker_for_tests(std::string reason);

}  // namespace run

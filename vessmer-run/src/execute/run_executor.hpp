// The executor that carries out run plans for one window (execute/execute.hpp): the program it
// started last, and a remote action's one report waiting in `result` for the caller.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace platform::process {
class Child;
}

namespace run {

// A started program and its process group, which ends when this is dropped.
using JobChild = platform::process::Child;

// A remote action's report: a success text, or an error text.
using RunReport = std::expected<std::string, std::string>;

// The channel a run worker sends its one report on; either end may go first.
class WorkerChannel;

struct RunExecutor {
  RunExecutor();
  RunExecutor(RunExecutor&&) noexcept;
  RunExecutor& operator=(RunExecutor&&) noexcept;
  ~RunExecutor();

  std::unique_ptr<JobChild> running;
  // The running program's file name and when it started, to tell a start that failed at once.
  std::string running_name;
  std::chrono::steady_clock::time_point running_since;
  // The one line saying the program failed as it started, until the caller takes it.
  std::optional<std::string> failed_start;
  std::optional<RunReport> result;
  std::shared_ptr<WorkerChannel> worker;
};

}  // namespace run

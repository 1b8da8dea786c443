// The executor that runs a built program: at most one program or deploy at a time, with the
// slot its answer lands in.
#pragma once

#include <optional>
#include <string>

namespace run {

struct RunResult {
  bool ok = false;
  std::string text;
};

struct RunExecutor {
  // Whether a program or deploy is under way; nothing starts one yet.
  bool busy = false;
  std::optional<RunResult> result;
};

// Back to idle: the program started last, and the process group holding it, are let go.
void release_worker(RunExecutor& executor);

}  // namespace run

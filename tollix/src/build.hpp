// What the workbench keeps of a build: its status, the save it waits for, and the process
// group of the tool that runs now.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/task.hpp"

namespace tollix_app {
struct Workbench;
class WorkbenchMessage;
}  // namespace tollix_app

namespace build {

enum class BuildStatus : std::uint8_t { Idle, Running, Succeeded, Failed };

// One message a build tool reported, with the file it names when it names one.
struct Diagnostic {
  std::optional<std::filesystem::path> file;
  std::string message;
};

struct BuildState {
  BuildStatus status = BuildStatus::Idle;
  std::vector<Diagnostic> diagnostics;
  std::size_t artifacts = 0;  // what the last build produced
};

// Published by the build's worker so that quitting can end the tool: taken with one exchange,
// so the group is killed exactly once.
struct RunningProcessSlot {
  std::atomic<pid_t> group{0};  // 0: nothing runs
};

// Takes the group out of the slot and kills it; whether one was there.
bool kill_running(RunningProcessSlot& slot);

// Builds the active target.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> start_active_target(
    tollix_app::Workbench& wb);

}  // namespace build

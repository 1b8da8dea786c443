// What the workbench keeps of a build: its status, the save it waits for, and the process
// group of the tool that runs now.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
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
  std::optional<std::uint64_t> line;    // from 1
  std::optional<std::uint64_t> column;  // from 1
};

// One file a successful build leaves behind, with the output-format key the run planners take
// ("c64-prg", "mega65-prg" or "amiga-exe").
struct Artifact {
  std::filesystem::path path;
  std::string kind;
  friend bool operator==(const Artifact&, const Artifact&) = default;
};

struct BuildState {
  BuildStatus status = BuildStatus::Idle;
  std::vector<Diagnostic> diagnostics;
  std::vector<Artifact> artifacts;  // of the last successful build
};

// A prepared tool run, made by a toolchain adapter.
struct Invocation {
  std::string program;  // an absolute path or a bare name looked up on PATH
  std::vector<std::string> arguments;
  std::filesystem::path working_folder;
  // Added in order to the inherited environment; a later pair of the same name wins.
  std::vector<std::pair<std::string, std::string>> environment;
};

// What a tool run printed, standard output then standard error, and whether it succeeded.
struct ToolRunOutput {
  std::string text;
  bool success = false;
  friend bool operator==(const ToolRunOutput&, const ToolRunOutput&) = default;
};

// The handle of the tool a build runs, shared by the build state and the build's worker: the
// stop request of its process group while it runs, nothing otherwise. Whoever takes it out
// (one atomic exchange) ends the tool, so it is ended at most once.
struct RunningProcessSlot {
  std::atomic<std::shared_ptr<std::stop_source>> running;
};

// Takes the handle out of the slot and ends the tool's whole group; whether one was there.
bool kill_running(RunningProcessSlot& slot);

// Runs the tool to its end on the calling thread, draining both pipes, with standard input on
// the null device; its group stays killable through the slot meanwhile, and whatever the tool
// leaves running is ended when it exits.
[[nodiscard]] ToolRunOutput run_command(const Invocation& invocation, RunningProcessSlot& slot);

// Builds the active target.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> start_active_target(
    tollix_app::Workbench& wb);

}  // namespace build

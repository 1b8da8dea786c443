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
#include <string_view>
#include <utility>
#include <vector>

#include "tollix/src/jobs/jobs.hpp"

namespace project {
struct ActiveTarget;
}

namespace build {

enum class BuildStatus : std::uint8_t { Idle, Running, Succeeded, Failed };

// An Error fails a build; a Warning never does by itself.
enum class Severity : std::uint8_t { Error, Warning };

// One message a build tool reported, with the file it names when it names one.
struct Diagnostic {
  std::optional<std::filesystem::path> file;
  std::string message;
  std::optional<std::uint64_t> line = std::nullopt;    // from 1
  std::optional<std::uint64_t> column = std::nullopt;  // from 1
  // The tool's id, or "tollix" for what the workbench adds itself.
  std::string source = {};
  Severity severity = Severity::Error;
};

// One file a successful build leaves behind, with the output-format key the run planners take
// ("c64-prg", "mega65-prg" or "amiga-exe").
struct Artifact {
  std::filesystem::path path;
  std::string kind;
  friend bool operator==(const Artifact&, const Artifact&) = default;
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
  // Bytes of the tool's output the text leaves out: a stream past what a build keeps of it
  // keeps its start and its end.
  std::uint64_t left_out = 0;
  friend bool operator==(const ToolRunOutput&, const ToolRunOutput&) = default;
};

// What a build keeps of each of the tool's streams: this much of its start and as much of its
// end, where a failing tool says why.
inline constexpr std::size_t kKeptOfStream = std::size_t{1} << 20;
// The most diagnostics a build lists, and the longest message one keeps (in bytes).
inline constexpr std::size_t kDiagnosticLimit = 1'000;
inline constexpr std::size_t kMessageLimit = 2'000;

// The handle of the tool a build runs, shared by the build state and the build's worker: the
// stop request of its process group while it runs, nothing otherwise. Whoever takes it out
// (one atomic exchange) ends the tool, so it is ended at most once.
struct RunningProcessSlot {
  std::atomic<std::shared_ptr<std::stop_source>> running;
};

struct BuildState {
  BuildStatus status = BuildStatus::Idle;
  // Accepted build attempts; never reset, not by clearing either.
  std::uint64_t generation = 0;
  std::vector<Diagnostic> diagnostics;
  std::vector<Artifact> artifacts;  // of the last successful build
  std::string output;               // what the last build's tool printed
  // Present while the build's worker runs.
  jobs::Slot<ToolRunOutput> job;
  // The context of the build that runs: its adapter parses the answer and names the artifacts.
  std::shared_ptr<const project::ActiveTarget> running;
};

// The workbench's own diagnostic for a build whose worker ended without answering.
inline constexpr std::string_view kStoppedWithoutAnswer = "the build stopped without answering";

// Takes the handle out of the slot and ends the tool's whole group; whether one was there.
bool kill_running(RunningProcessSlot& slot);

// Runs the tool to its end on the calling thread, draining both pipes, with standard input on
// the null device; its group stays killable through the slot meanwhile, and whatever the tool
// leaves running is ended when it exits.
[[nodiscard]] ToolRunOutput run_command(const Invocation& invocation, RunningProcessSlot& slot);

// A build that could not start: the last build's results go, and the reason stands as the
// workbench's own diagnostic.
void fail_at_start(BuildState& state, std::string reason);

// Starts the invocation's tool on a worker of its own: Running, or Failed with the reason as a
// diagnostic when no worker could start. False, and nothing changed, while a build runs.
bool start_invocation(BuildState& state, Invocation invocation,
                      const std::shared_ptr<RunningProcessSlot>& running);

// Builds the context's target: the old artifacts go, the command line is prepared and the
// sources checked, then the tool starts on a worker (Running); any step before that fails the
// build with its diagnostics. False, and nothing changed, only while a build runs.
bool start(BuildState& state, project::ActiveTarget context,
           const std::shared_ptr<RunningProcessSlot>& running);

// Takes the running build's answer when it has arrived: the adapter's diagnostics, with files
// anchored at the project folder, and the expected artifacts checked on disk; a worker that
// ended without answering fails the build. Whether a build finished now; never blocks.
bool finish(BuildState& state);

// Empties the Build panel for a new target or entry: diagnostics and output dropped, Idle.
// Refused (false, nothing changed) while a build runs.
bool clear_output(BuildState& state);

}  // namespace build

#include "tollix/src/build/build.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/build_jobs.hpp"
#include "tollix/src/build/command.hpp"
#include "tollix/src/project/active_target.hpp"
#include "zqm-core/src/unicode.hpp"

namespace build {
namespace {

namespace fs = std::filesystem;

Diagnostic own_diagnostic(std::string message) {
  return {.file = std::nullopt, .message = std::move(message), .source = "tollix"};
}

// A file the tool named relative to where it runs is under the project folder. A file it
// found through an include search path it names as the source wrote it, so when the project
// folder holds no such file, the search path that does is named instead.
void anchor_files(std::vector<Diagnostic>& diagnostics, const project::ActiveTarget& context) {
  for (Diagnostic& d : diagnostics) {
    if (!d.file || d.file->is_absolute()) continue;
    const fs::path joined = context.project_folder / *d.file;
    std::error_code error;
    if (!fs::exists(joined, error)) {
      for (const fs::path& root : context.target.source_roots) {
        const fs::path found =
            (root.is_absolute() ? root : context.project_folder / root) / *d.file;
        if (fs::is_regular_file(found, error)) {
          d.file = found;
          break;
        }
      }
      if (d.file->is_absolute()) continue;
    }
    d.file = joined;
  }
}

// "exit code: 2"; codes with the high bit set in hexadecimal; a signal as "signal: 9".
std::string exit_status_text(const platform::process::ExitStatus& status) {
  if (status.exit_code) {
    const int code = *status.exit_code;
    if (code < 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code));
      return std::string("exit code: ") + hex;
    }
    return "exit code: " + std::to_string(code);
  }
  return "signal: " + std::to_string(status.signal.value_or(0));
}

// One stream as text. When its middle was left out, the lines cut at either side go with it
// and one line saying so stands in their place.
std::string stream_text(const std::string& bytes, std::uint64_t left_out, std::uint64_t& total) {
  if (left_out == 0) return platform::utf8::lossy(bytes);
  std::string_view start = std::string_view(bytes).substr(0, kKeptOfStream);
  std::string_view end = std::string_view(bytes).substr(start.size());
  const std::size_t start_line = start.rfind('\n');
  const std::size_t end_line = end.find('\n');
  const std::size_t keep_start = start_line == std::string_view::npos ? 0 : start_line + 1;
  const std::size_t drop_end = end_line == std::string_view::npos ? end.size() : end_line + 1;
  left_out += (start.size() - keep_start) + drop_end;
  start = start.substr(0, keep_start);
  end.remove_prefix(drop_end);
  total += left_out;
  return platform::utf8::lossy(start) + "[\u2026 " + std::to_string(left_out) +
         " bytes left out \u2026]\n" + platform::utf8::lossy(end);
}

// A message past the limit ends at a character's start with an ellipsis.
void shorten(std::string& message) {
  if (message.size() <= kMessageLimit) return;
  std::size_t cut = kMessageLimit;
  while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
  message.resize(cut);
  message += "\u2026";
}

// The list a flood of messages leaves: every error first in line for a place, since one of
// them failed the build, then the warnings in order, all in the tool's order; and each
// message shortened. How many went is said at the end.
void bound_diagnostics(std::vector<Diagnostic>& diagnostics) {
  for (Diagnostic& d : diagnostics) shorten(d.message);
  if (diagnostics.size() <= kDiagnosticLimit) return;
  const auto errors = static_cast<std::size_t>(
      std::ranges::count(diagnostics, Severity::Error, &Diagnostic::severity));
  std::size_t warnings = kDiagnosticLimit - std::min(errors, kDiagnosticLimit);
  std::size_t room = kDiagnosticLimit;
  const std::size_t all = diagnostics.size();
  std::erase_if(diagnostics, [&](const Diagnostic& d) {
    if (room == 0) return true;
    if (d.severity == Severity::Warning) {
      if (warnings == 0) return true;
      --warnings;
    }
    --room;
    return false;
  });
  Diagnostic note =
      own_diagnostic(std::to_string(all - diagnostics.size()) + " more diagnostics are not listed");
  note.severity = Severity::Warning;
  diagnostics.push_back(std::move(note));
}

}  // namespace

bool kill_running(RunningProcessSlot& slot) {
  const std::shared_ptr<std::stop_source> running = slot.running.exchange(nullptr);
  if (!running) return false;
  running->request_stop();
  return true;
}

ToolRunOutput run_command(const Invocation& invocation, RunningProcessSlot& slot) {
  platform::process::Command command;
  command.program = invocation.program;
  // A relative path with a slash names a program inside the folder the tool runs in; the
  // child is given it as an absolute path, so nothing depends on the parent's own folder.
  if (invocation.program.find('/') != std::string::npos && invocation.program.front() != '/' &&
      !invocation.working_folder.empty()) {
    command.program = (invocation.working_folder / invocation.program).native();
  }
  command.arguments = invocation.arguments;
  if (!invocation.working_folder.empty())
    command.working_folder = invocation.working_folder.native();
  for (const auto& [name, value] : invocation.environment) command.environment.set(name, value);

  command.input = platform::process::Stream::Null;
  command.output = platform::process::Stream::Pipe;
  command.error = platform::process::Stream::Pipe;
  // Published before the start, so a stop asked for meanwhile ends the tool as soon as it runs.
  auto running = std::make_shared<std::stop_source>();
  slot.running.store(running);
  const auto take_back = [&] {
    // Only when nobody took it first; a taker has ended the tool already.
    std::shared_ptr<std::stop_source> ours = running;
    slot.running.compare_exchange_strong(ours, nullptr);
  };
  auto child = platform::process::spawn(command);
  if (!child) {
    take_back();
    return {"failed to start " + invocation.program + ": " + child.error().message, false};
  }
  platform::process::RunOptions options;
  options.stop = running->get_token();
  options.output_limit = options.output_tail = kKeptOfStream;
  options.error_limit = options.error_tail = kKeptOfStream;
  auto result = platform::process::run_started(std::move(*child), invocation.program, options);
  take_back();
  if (!result) return {invocation.program + " did not finish: " + result.error().message, false};

  ToolRunOutput out;
  out.success = result->status.succeeded() && result->end == platform::process::RunEnd::Finished;
  // Tool output as text: bytes that are not UTF-8 become U+FFFD. Standard error starts on a
  // line of its own, so its first message is read as one.
  out.text += stream_text(result->output, result->output_left_out, out.left_out);
  if (!out.text.empty() && out.text.back() != '\n' && !result->error.empty()) out.text += '\n';
  out.text += stream_text(result->error, result->error_left_out, out.left_out);
  if (!out.success && zqm::unicode::trim(out.text).empty()) {
    out.text =
        invocation.program + " exited with " + exit_status_text(result->status) + " and no output";
  }
  return out;
}

void fail_at_start(BuildState& state, std::string reason) {
  state.diagnostics.clear();
  state.artifacts.clear();
  state.output.clear();
  state.status = BuildStatus::Failed;
  state.diagnostics.push_back(
      {.file = std::nullopt, .message = std::move(reason), .source = "tollix"});
}

bool start_invocation(BuildState& state, Invocation invocation,
                      const std::shared_ptr<RunningProcessSlot>& running) {
  if (state.status == BuildStatus::Running) return false;
  state.diagnostics.clear();
  state.artifacts.clear();
  state.output.clear();
  auto [job, refused] = jobs::start<ToolRunOutput>(
      [invocation = std::move(invocation), running](const jobs::Sender<ToolRunOutput>& answer) {
        build_jobs::build(answer, invocation, running);
      });
  if (refused) {
    fail_at_start(state, "could not start a background job: " + *refused);
    return true;
  }
  state.job = std::move(job);
  state.status = BuildStatus::Running;
  return true;
}

bool start(BuildState& state, project::ActiveTarget context,
           const std::shared_ptr<RunningProcessSlot>& running) {
  if (state.status == BuildStatus::Running) return false;
  ++state.generation;
  state.diagnostics.clear();
  state.artifacts.clear();
  state.output.clear();
  const toolchains::ToolchainAdapter* adapter =
      toolchains::builtin_toolchain(context.target.toolchain);
  if (adapter == nullptr) {
    fail_at_start(
        state, "no toolchain adapter registered for " + command::quoted(context.target.toolchain));
    return true;
  }
  // The old program goes before anything else can fail, so a failed build never leaves one
  // behind to be run.
  for (const Artifact& artifact : adapter->artifacts(context)) {
    std::error_code error;
    fs::remove(artifact.path, error);
    // Not there, also when a part of its folder is a file: nothing to remove.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory) {
      fail_at_start(state, "cannot remove the previous " + toolchains::path_text(artifact.path) +
                               " before building: " + error.message());
      return true;
    }
  }
  auto invocation = adapter->invocation(context);
  if (!invocation) {
    fail_at_start(state, std::move(invocation.error()));
    return true;
  }
  if (std::vector<Diagnostic> found = adapter->check_sources(context); !found.empty()) {
    anchor_files(found, context);
    state.diagnostics = std::move(found);
    state.status = BuildStatus::Failed;
    return true;
  }
  std::error_code error;
  fs::create_directories(context.project_folder / "build", error);
  if (error) {
    fail_at_start(state, "cannot create build directory: " + error.message());
    return true;
  }
  start_invocation(state, std::move(*invocation), running);
  if (state.status == BuildStatus::Running)
    state.running = std::make_shared<const project::ActiveTarget>(std::move(context));
  return true;
}

bool finish(BuildState& state) {
  if (state.status != BuildStatus::Running) return false;
  jobs::Received<ToolRunOutput> got = jobs::collect(state.job);
  if (got.poll == jobs::Poll::Empty) return false;
  const std::shared_ptr<const project::ActiveTarget> context = std::move(state.running);
  state.running.reset();
  if (got.poll == jobs::Poll::Closed) {
    // The worker always answers; a channel closed without an answer fails the build rather
    // than leaving it Running for good.
    state.status = BuildStatus::Failed;
    state.diagnostics.push_back(own_diagnostic(std::string(kStoppedWithoutAnswer)));
    return true;
  }
  ToolRunOutput& result = *got.value;
  const toolchains::ToolchainAdapter* adapter =
      context ? toolchains::builtin_toolchain(context->target.toolchain) : nullptr;
  state.diagnostics = adapter ? adapter->parse_diagnostics(result.text) : std::vector<Diagnostic>{};
  if (context) anchor_files(state.diagnostics, *context);
  const bool any_error = std::ranges::any_of(
      state.diagnostics, [](const Diagnostic& d) { return d.severity == Severity::Error; });
  if (any_error || !result.success) {
    state.status = BuildStatus::Failed;
    if (state.diagnostics.empty())
      state.diagnostics.push_back(own_diagnostic(std::string(zqm::unicode::trim(result.text))));
  }
  bound_diagnostics(state.diagnostics);
  if (result.left_out > 0) {
    Diagnostic note =
        own_diagnostic("the tool's output was cut: " + std::to_string(result.left_out) +
                       " bytes left out between its start and its end");
    note.severity = Severity::Warning;
    // First, where it is seen before the list it may have shortened.
    state.diagnostics.insert(state.diagnostics.begin(), std::move(note));
  }
  if (state.status != BuildStatus::Failed) {
    std::vector<Artifact> expected =
        adapter ? adapter->artifacts(*context) : std::vector<Artifact>{};
    bool missing = false;
    for (const Artifact& artifact : expected) {
      std::error_code error;
      if (fs::is_regular_file(artifact.path, error)) continue;
      missing = true;
      state.diagnostics.push_back(own_diagnostic(
          "the tool exited successfully but " + toolchains::path_text(artifact.path) +
          " was not written \u2014 the command line must produce the artifact at {output} "
          "(Settings \u25B8 Target \u25B8 Command line, Reset to default restores the factory "
          "line)"));
    }
    if (missing) {
      state.status = BuildStatus::Failed;
    } else {
      state.artifacts = std::move(expected);
      state.status = BuildStatus::Succeeded;
    }
  }
  state.output = std::move(result.text);
  return true;
}

bool clear_output(BuildState& state) {
  if (state.status == BuildStatus::Running) return false;
  state.diagnostics.clear();
  state.artifacts.clear();
  state.output.clear();
  state.status = BuildStatus::Idle;
  return true;
}

}  // namespace build

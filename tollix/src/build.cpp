/*
 * Runs a prepared tool on a background job and carries its result into the build state. Starting
 * clears the old results and sets Running; a later call that finds the job's answer sets Succeeded
 * or Failed. The tool itself is run by a blocking function that publishes a stop handle in a
 * shared slot, through which another thread can end it. The state-changing functions return
 * whether they changed anything, and refuse a new start or a clearing while a build is running.
 */
#include "tollix/src/build.hpp"

#include <cstdio>

#include "platform/src/process.hpp"
#include "tollix/src/build_jobs.hpp"
#include "zqm-core/src/unicode.hpp"

namespace build {
namespace {

// Tool output as text: bytes that are not UTF-8 become U+FFFD.
void append_lossy(std::string& out, std::string_view bytes) {
  if (zqm::unicode::is_valid_utf8(bytes)) {
    out += bytes;
    return;
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const zqm::unicode::Decoded decoded = zqm::unicode::decode(bytes, at);
    zqm::unicode::append_utf8(out, decoded.code);
    at += decoded.length;
  }
}

// "exit code: 2"; codes with the high bit set in hexadecimal; a signal as "signal: 9".
std::string exit_status_text(const platform::process::ExitStatus& status) {
  if (status.exit_code) {
    const int code = *status.exit_code;
    // Printed as the unsigned bit pattern: -1 gives "0xffffffff", which fits the buffer with room
    // to spare.
    if (code < 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code));
      return std::string("exit code: ") + hex;
    }
    return "exit code: " + std::to_string(code);
  }
  return "signal: " + std::to_string(status.signal.value_or(0));
}

}  // namespace

bool kill_running(RunningProcessSlot& slot) {
  // The exchange empties the slot in one step, so of two callers at the same moment only one
  // receives the handle and the other returns false.
  const std::shared_ptr<std::stop_source> running = slot.running.exchange(nullptr);
  if (!running) return false;
  running->request_stop();
  return true;
}

ToolRunOutput run_command(const Invocation& invocation, RunningProcessSlot& slot) {
  platform::process::Command command;
  command.program = invocation.program;
  command.arguments = invocation.arguments;
  if (!invocation.working_folder.empty())
    command.working_folder = invocation.working_folder.native();
  for (const auto& [name, value] : invocation.environment) command.environment.set(name, value);

  // With the null device as input, a tool that asks a question reads end of file and does not wait
  // for an answer.
  command.input = platform::process::Stream::Null;
  command.output = platform::process::Stream::Pipe;
  command.error = platform::process::Stream::Pipe;
  // Published before the start, so a stop asked for meanwhile ends the tool as soon as it runs.
  auto running = std::make_shared<std::stop_source>();
  slot.running.store(running);
  const auto take_back = [&] {
    // Only when nobody took it first; a taker has ended the tool already.
    std::shared_ptr<std::stop_source> ours = running;
    // The comparison leaves alone a handle that is not this run's. A failed exchange overwrites
    // `ours` with what it found, hence the copy.
    slot.running.compare_exchange_strong(ours, nullptr);
  };
  auto child = platform::process::spawn(command);
  if (!child) {
    take_back();
    return {"failed to start " + invocation.program + ": " + child.error().message, false};
  }
  platform::process::RunOptions options;
  options.stop = running->get_token();
  auto result = platform::process::run_started(std::move(*child), invocation.program, options);
  take_back();
  if (!result) return {invocation.program + " did not finish: " + result.error().message, false};

  ToolRunOutput out;
  // Both conditions are needed: a run that ended in another way than Finished is no success, even
  // if its exit status looks good.
  out.success = result->status.succeeded() && result->end == platform::process::RunEnd::Finished;
  append_lossy(out.text, result->output);
  append_lossy(out.text, result->error);
  // A failure with blank output would leave nothing to show, so the exit status becomes the text,
  // for example "acme exited with exit code: 2 and no output". A silent success keeps its empty
  // text.
  if (!out.success && zqm::unicode::trim(out.text).empty()) {
    out.text =
        invocation.program + " exited with " + exit_status_text(result->status) + " and no output";
  }
  return out;
}

// Drops the results of the previous build first, so the reason is the only diagnostic left.
void fail_at_start(BuildState& state, std::string reason) {
  state.diagnostics.clear();
  state.artifacts.clear();
  state.output.clear();
  state.status = BuildStatus::Failed;
  state.diagnostics.push_back(
      {.file = std::nullopt, .message = std::move(reason), .source = "tollix"});
}

// False means only that a build is already running and nothing was touched. A refused job also
// returns true, because the state has then changed to Failed.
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

// Does not wait for the tool: as long as no answer is there it returns false and can be called
// again.
bool finish(BuildState& state) {
  if (state.status != BuildStatus::Running) return false;
  jobs::Received<ToolRunOutput> got = jobs::collect(state.job);
  switch (got.poll) {
    case jobs::Poll::Empty:
      // A Running build without a worker cannot finish: it stays as it is.
      return false;
    case jobs::Poll::Closed:
      state.status = BuildStatus::Failed;
      state.diagnostics.push_back({.file = std::nullopt,
                                   .message = "the build stopped without answering",
                                   .source = "tollix"});
      return true;
    case jobs::Poll::Answer:
      break;
  }
  // Only the Answer case gets this far, so the value is present.
  state.output = std::move(got.value->text);
  state.status = got.value->success ? BuildStatus::Succeeded : BuildStatus::Failed;
  return true;
}

// The artifacts are kept. Going back to Idle also lets existing_tool_candidates look for built
// files on disk again.
bool clear_output(BuildState& state) {
  if (state.status == BuildStatus::Running) return false;
  state.diagnostics.clear();
  state.output.clear();
  state.status = BuildStatus::Idle;
  return true;
}

}  // namespace build

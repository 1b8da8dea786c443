// The remote actions performed on the run worker thread: the device clients and tools that a
// remote plan calls, each ending in one report, and the turn a worker waits for so that one
// device never serves two of our actions at once.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace run {

// Performs the action with the artifact's bytes; the label names the destination in the text.
[[nodiscard]] RunReport worker(std::string bytes, const std::string& label,
                               const RemoteAction& action);

// What a tool printed, decoded as UTF-8 with broken bytes replaced, and how it ended. A tool
// ended by a signal has no exit code of its own: it reads 128 + the signal's number.
struct ToolOutput {
  std::string standard_output;
  std::string standard_error;
  std::int32_t exit_code = 0;
  friend bool operator==(const ToolOutput&, const ToolOutput&) = default;
};

// Runs the tool with standard input on the null device and both outputs drained while it
// runs; at the time limit the tool and everything it started are ended. Errors are one line
// that begins with the label.
// The text's non-blank lines, trimmed, in order, after those already in `lines`.
[[nodiscard]] std::vector<std::string_view> blank_free_lines(
    std::string_view text, std::vector<std::string_view> lines = {});

[[nodiscard]] std::expected<ToolOutput, std::string> run_tool(
    const std::string& program, const std::vector<std::string>& arguments, ToolTimeLimit limit,
    const std::string& label);

// The last two non-blank lines of standard error, else of standard output, joined with " · "
// and with their control characters replaced (unicode_text::one_line); else "<program> failed
// (exit <code>), with no message".
[[nodiscard]] std::string tool_message(const ToolOutput& output, std::string_view program);

// The 83-byte C64 program sent after a mount that should run: it loads the first file of the
// disk in drive 8 to that file's own address and types RUN.
[[nodiscard]] std::string_view c64_loader();

// One device's actions in the order they were started. A worker claims its turn on the
// interface thread, which never waits; on its own thread it waits until the worker before it
// for the same device has ended (bounded by that worker's time-outs), and its turn ends when
// this is dropped. A device is the label and the host; for a tool, the label.
class DeviceTurn {
 public:
  DeviceTurn(DeviceTurn&&) noexcept;
  DeviceTurn& operator=(DeviceTurn&&) noexcept;
  DeviceTurn(const DeviceTurn&) = delete;
  DeviceTurn& operator=(const DeviceTurn&) = delete;
  ~DeviceTurn();
  void wait() const;

  struct State;

 private:
  friend DeviceTurn claim_device_turn(const std::string& label, const RemoteAction& action);
  explicit DeviceTurn(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

[[nodiscard]] DeviceTurn claim_device_turn(const std::string& label, const RemoteAction& action);

}  // namespace run

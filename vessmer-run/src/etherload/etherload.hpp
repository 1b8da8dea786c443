// Running programs on a MEGA65 and resetting it through its own `etherload` tool, which finds
// the armed machine on the network (or talks to a given address). Nothing here speaks the
// network protocol: the tool is run under a time limit and what it prints is judged.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-run/src/execute/run_worker.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace etherload {

inline constexpr run::ToolTimeLimit kTimeLimit{60, 0};
inline constexpr const char* kLabel = "MEGA65";

enum class ResetMode : std::uint8_t { C64 = 0, Mega65 = 1 };

struct Command {
  std::string program;
  std::vector<std::string> arguments;
  friend bool operator==(const Command&, const Command&) = default;
};

// How a reset went, as far as the tool's output tells.
struct Confirmed {
  friend bool operator==(const Confirmed&, const Confirmed&) = default;
};
struct NotFound {
  friend bool operator==(const NotFound&, const NotFound&) = default;
};
struct NoAnswer {
  friend bool operator==(const NoAnswer&, const NoAnswer&) = default;
};
struct Unconfirmed {
  std::string text;
  friend bool operator==(const Unconfirmed&, const Unconfirmed&) = default;
};
struct Failed {
  std::string text;
  friend bool operator==(const Failed&, const Failed&) = default;
};
using ResetOutcome = std::variant<Confirmed, NotFound, NoAnswer, Unconfirmed, Failed>;

[[nodiscard]] std::expected<std::string, std::string> program(const run::LaunchSettings& settings);
// The trimmed address; nothing lets the tool search the network.
[[nodiscard]] run::SettingAnswer configured_address(const run::LaunchSettings& settings);

// A "mega65-prg" artifact sent with `-r`; the run worker judges it by the exit code alone.
[[nodiscard]] run::PlanResult plan(const run::LaunchSettings& settings,
                                   const run::RunRequest& request);

[[nodiscard]] std::expected<Command, std::string> reset_command(const run::LaunchSettings& settings,
                                                                ResetMode mode);
[[nodiscard]] std::string resetting_text(ResetMode mode);
// Blocks for up to the time limit.
[[nodiscard]] ResetOutcome run_reset(const Command& command, ResetMode mode);
[[nodiscard]] ResetOutcome interpret_output(ResetMode mode,
                                            const std::expected<run::ToolOutput, std::string>& run,
                                            std::string_view program);
// The line shown when the reset is over: a success text or an error text.
[[nodiscard]] std::expected<std::string, std::string> reset_hint(ResetMode mode,
                                                                 const ResetOutcome& outcome);

}  // namespace etherload

// The job that machine control runs against a C64 Ultimate: one of seven machine commands over
// the device's REST interface, and Clean Start, which pauses the machine, writes the power-on
// RAM pattern, reads most of it back and then resets. Runs on a worker thread and blocks there,
// bounded by the client's time-outs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/src/secret.hpp"
#include "tollix/src/machines/machine_jobs.hpp"
#include "vessmer-transfer/src/ultimate_api.hpp"

namespace c64u_remote {

using machine_jobs::MachineCommand;
using machine_jobs::MachineRequestReply;

// "Power Off…" in the menu; the refusal texts drop the ellipsis.
[[nodiscard]] std::string_view menu_label(MachineCommand command);
[[nodiscard]] std::string_view failure_label(MachineCommand command);
// "resetting", "clean-starting", …
[[nodiscard]] std::string_view progress_verb(MachineCommand command);

// An inclusive range of the C64's addresses; `first` past `last` is empty.
struct AddressRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
};

// Everything but $0000-$0001 and $D000-$DFFF is written; most of it is read back.
inline constexpr std::array<AddressRange, 2> kFillRanges{{{0x0002, 0xCFFF}, {0xE000, 0xFFFF}}};
inline constexpr std::array<AddressRange, 2> kVerifyRanges{{{0x0002, 0x9FFF}, {0xC000, 0xCFFF}}};

// The byte a C64's RAM holds at power-on for that address.
[[nodiscard]] std::uint8_t pattern_byte(std::uint16_t address);
[[nodiscard]] std::vector<char> power_on_pattern(AddressRange range);

struct FillBlock {
  std::uint16_t start = 0;
  std::vector<char> bytes;
};
[[nodiscard]] std::vector<FillBlock> fill_blocks(std::span<const AddressRange> ranges);

struct Done {};
struct VerifyFailed {
  std::uint16_t address = 0;
  std::uint8_t read = 0;
  std::uint8_t expected = 0;
};
struct DeviceError {
  ultimate_api::UltimateError error;
};
struct CommandOutcome {
  std::variant<Done, VerifyFailed, DeviceError> result;
  // Only a Clean Start that failed after its first pause went through.
  bool left_paused = false;
};

// Connects and sends the command's requests in order; the first failure ends it. A Power Off
// that the device never answers counts as done.
[[nodiscard]] CommandOutcome c64u_machine_command(const std::string& host,
                                                  const std::optional<platform::Secret>& password,
                                                  MachineCommand command);

// The status line of an outcome, naming the host as configured; a refusal of a request sent
// without the machine's password, because the target names its own host, says so.
[[nodiscard]] MachineRequestReply outcome_reply(MachineCommand command, const std::string& host,
                                                const CommandOutcome& outcome,
                                                bool password_kept_back = false);

}  // namespace c64u_remote

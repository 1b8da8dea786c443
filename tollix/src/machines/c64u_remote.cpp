/*
 * Turns a machine command into requests to the device, and their outcome into a status line.
 * c64u_machine_command connects, then either sends the words of a one-step command or hands the
 * client to clean_start, which pauses, fills, verifies and resets. Both report through
 * CommandOutcome, whose left_paused flag tells outcome_reply whether a failure has left the
 * machine standing still. Nothing is kept between calls: the tables are constant and each call
 * opens a client of its own.
 */
#include "tollix/src/machines/c64u_remote.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/src/invariant.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-run/src/c64u/c64u_plan.hpp"

namespace c64u_remote {
namespace {

struct CommandRow {
  MachineCommand command;
  std::string_view label;
  std::string_view verb;
};

// row() indexes this table by the enumerator's number and never compares the `command` field, so
// the rows must stand in the order of the enumerators' values. Two swapped rows would give wrong
// labels without tripping the invariant, which only catches an index past the end.
constexpr std::array<CommandRow, 7> kCommands{{
    {MachineCommand::Reset, "Reset", "resetting"},
    {MachineCommand::Reboot, "Reboot", "rebooting"},
    {MachineCommand::MenuButton, "Menu Button", "pressing the menu button of"},
    {MachineCommand::Pause, "Pause", "pausing"},
    {MachineCommand::Resume, "Resume", "resuming"},
    {MachineCommand::PowerOff, "Power Off\u2026", "powering off"},
    {MachineCommand::CleanStart, "Clean Start", "clean-starting"},
}};

const CommandRow& row(MachineCommand command) {
  const auto index = static_cast<std::size_t>(command);
  ZQM_INVARIANT(index < kCommands.size(), "a machine command of the table");
  return kCommands[index];
}

// The words sent for a one-step command, in order.
std::vector<std::string_view> words(MachineCommand command) {
  switch (command) {
    case MachineCommand::Reset:
      // The resume follows so that a machine paused earlier does not stay paused after its reset;
      // the failure text of a paused machine names Reset as a way out.
      return {"reset", "resume"};
    case MachineCommand::Reboot:
      return {"reboot"};
    case MachineCommand::MenuButton:
      return {"menu_button"};
    case MachineCommand::Pause:
      return {"pause"};
    case MachineCommand::Resume:
      return {"resume"};
    case MachineCommand::PowerOff:
      return {"poweroff"};
    case MachineCommand::CleanStart:
      // Clean Start is no plain list of words. c64u_machine_command branches off to clean_start
      // before asking for them; the empty list returned here would otherwise send nothing and
      // count as done.
      break;
  }
  return {};
}

// The device took the request but closed the connection, or never answered in time.
bool unanswered(const ultimate_api::UltimateError& error) {
  // Only the Http alternative carries a transport error, so any other kind of error, such as a
  // rejected password, yields a null pointer and false.
  const auto* http = std::get_if<ultimate_api::Http>(&error);
  return http != nullptr && std::holds_alternative<http_client::NoAnswer>(http->error);
}

CommandOutcome failed(ultimate_api::UltimateError error, bool left_paused) {
  return {DeviceError{std::move(error)}, left_paused};
}

// The first byte of the range that differs from the pattern, with its value.
std::optional<VerifyFailed> first_difference(AddressRange range, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto address = static_cast<std::uint16_t>(range.first + i);
    // Where char is signed, a byte of 0xFF would be -1 and never equal the expected 255, hence the
    // cast before comparing.
    const auto read = static_cast<std::uint8_t>(bytes[i]);
    const std::uint8_t expected = pattern_byte(address);
    if (read != expected) return VerifyFailed{address, read, expected};
  }
  return std::nullopt;
}

std::uint16_t length_of(AddressRange range) {
  // Both ends count: $C000-$CFFF gives 4096. The full range $0000-$FFFF has 65536 addresses, which
  // wraps to 0 in 16 bits; power_on_pattern relies on that. An empty range must be sorted out
  // before the call.
  return static_cast<std::uint16_t>(range.last - range.first + 1);
}

// The pause comes first so that no running program changes the RAM between a write and its
// read-back. If the pause itself fails, the outcome says not paused; each failure after it says
// paused, because nothing here resumes the machine on the way out.
CommandOutcome clean_start(const ultimate_api::UltimateClient& client) {
  if (auto paused = ultimate_api::machine_command(client, "pause"); !paused)
    return failed(std::move(paused.error()), false);
  const std::vector<FillBlock> blocks = fill_blocks(kFillRanges);
  for (const FillBlock& block : blocks) {
    if (auto written = ultimate_api::write_memory(client, block.start, block.bytes); !written)
      return failed(std::move(written.error()), true);
  }
  // Each range is read once, and a second time only after a mismatch and a refill. A failed
  // request is not retried but ends the command.
  for (const AddressRange range : kVerifyRanges) {
    auto read = ultimate_api::read_memory(client, range.first, length_of(range));
    if (!read) return failed(std::move(read.error()), true);
    if (!first_difference(range, *read)) continue;
    // One more fill of the block that holds the range, then one more look.
    const auto holder = std::ranges::find_if(blocks, [&](const FillBlock& block) {
      // The end is computed in std::size_t, so the block at $E000 with its 8192 bytes ends at
      // 65536 instead of wrapping to 0. For the range $C000-$CFFF the holder is the block that
      // starts at $0002.
      return block.start <= range.first && range.last < block.start + block.bytes.size();
    });
    // A verify range that leaves the filled addresses, or spans the gap at $D000, would have no
    // single block to refill from and stops here.
    ZQM_INVARIANT(holder != blocks.end(), "every verified range lies inside a fill");
    if (auto written = ultimate_api::write_memory(client, holder->start, holder->bytes); !written)
      return failed(std::move(written.error()), true);
    read = ultimate_api::read_memory(client, range.first, length_of(range));
    if (!read) return failed(std::move(read.error()), true);
    // A second mismatch returns before the reset is sent; the "not reset" in the status line
    // depends on that.
    if (const auto differs = first_difference(range, *read)) return {*differs, true};
  }
  // Reached only once both ranges match. The resume lifts the pause made at the top, so a failure
  // of either word still reports the machine as paused.
  for (std::string_view word : {"reset", "resume"}) {
    if (auto sent = ultimate_api::machine_command(client, word); !sent)
      return failed(std::move(sent.error()), true);
  }
  return {Done{}, false};
}

// Pads with zeros to at least `digits` places: 0x0A with 2 gives "0A". The buffer holds seven
// digits and the terminator, enough for the 16-bit values passed here.
std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

std::string_view menu_label(MachineCommand command) {
  return row(command).label;
}

std::string_view failure_label(MachineCommand command) {
  std::string_view label = menu_label(command);
  constexpr std::string_view kEllipsis = "\u2026";
  // The ellipsis is one character but several bytes in UTF-8, so its full size is cut. The
  // shortened view still points into the table's literal and stays valid.
  if (label.ends_with(kEllipsis)) label.remove_suffix(kEllipsis.size());
  return label;
}

std::string_view progress_verb(MachineCommand command) {
  return row(command).verb;
}

std::uint8_t pattern_byte(std::uint16_t address) {
  static constexpr std::array<std::uint8_t, 16> kPattern{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                                         0xFF, 0xFF, 0x00, 0x00};
  // The 16 bytes repeat along the address, and bit 8 inverts them in every other 256-byte page:
  // $0002 gives 0xFF, $0102 gives 0x00, and $0202 gives 0xFF again.
  const std::uint8_t byte = kPattern[address % 16];
  return (address & 0x0100) != 0 ? static_cast<std::uint8_t>(byte ^ 0xFF) : byte;
}

std::vector<char> power_on_pattern(AddressRange range) {
  std::vector<char> bytes;
  // Must come before length_of: a range from 5 to 3 would give -1 there, which becomes 65535.
  if (range.first > range.last) return bytes;
  // With empty ranges gone, a length of 0 can only mean the full 64 KB.
  bytes.reserve(length_of(range) == 0 ? 65536u : length_of(range));
  // The counter is wider than an address because a 16-bit one would wrap from $FFFF to 0 and never
  // pass `last`.
  for (std::uint32_t address = range.first; address <= range.last; ++address)
    bytes.push_back(static_cast<char>(pattern_byte(static_cast<std::uint16_t>(address))));
  return bytes;
}

std::vector<FillBlock> fill_blocks(std::span<const AddressRange> ranges) {
  std::vector<FillBlock> blocks;
  for (const AddressRange range : ranges) blocks.push_back({range.first, power_on_pattern(range)});
  return blocks;
}

CommandOutcome c64u_machine_command(const std::string& host,
                                    const std::optional<platform::Secret>& password,
                                    MachineCommand command) {
  const ultimate_api::HttpTimeouts timeouts = command == MachineCommand::PowerOff
                                                  ? ultimate_api::kPowerOffTimeouts
                                                  : ultimate_api::kOrdinaryTimeouts;
  auto client = ultimate_api::connect(host, password, timeouts);
  // Nothing has been sent yet, so the machine cannot have been paused by this command.
  if (!client) return failed(std::move(client.error()), false);
  if (command == MachineCommand::CleanStart) return clean_start(*client);
  for (std::string_view word : words(command)) {
    auto sent = ultimate_api::machine_command(*client, word);
    if (sent) continue;
    // Switched off before it could answer.
    if (command == MachineCommand::PowerOff && unanswered(sent.error())) break;
    return failed(std::move(sent.error()), false);
  }
  return {Done{}, false};
}

// The reply's last field tells the pause state: true for paused, false for running, and empty when
// the outcome says nothing about it, as after the menu button.
MachineRequestReply outcome_reply(MachineCommand command, const std::string& host,
                                  const CommandOutcome& outcome, bool password_kept_back) {
  const std::string machine = "C64 Ultimate";
  if (std::holds_alternative<Done>(outcome.result)) {
    switch (command) {
      case MachineCommand::Reset:
        return {machine + " reset (" + host + ")", tollix_app::kInfo, false};
      case MachineCommand::Reboot:
        return {machine + " rebooted (" + host + ")", tollix_app::kInfo, false};
      case MachineCommand::MenuButton:
        return {
            machine + " menu button pressed (" + host + ") \u2014 press it again to leave the menu",
            tollix_app::kInfo, std::nullopt};
      case MachineCommand::Pause:
        return {machine + " paused (" + host + ")", tollix_app::kInfo, true};
      case MachineCommand::Resume:
        return {machine + " resumed (" + host + ")", tollix_app::kInfo, false};
      case MachineCommand::PowerOff:
        return {
            machine + " powered off (" + host + ") \u2014 switching it on again takes the rocker",
            tollix_app::kInfo, false};
      case MachineCommand::CleanStart:
        return {
            machine + " clean start (" + host + "): power-on RAM written and verified, then reset",
            tollix_app::kInfo, false};
    }
  }
  std::string text =
      machine + " (" + host + ") refused " + std::string(failure_label(command)) + ": ";
  if (const auto* device = std::get_if<DeviceError>(&outcome.result)) {
    // When the password was held back, the device's own error would suggest a wrong password, so
    // the text explains the withheld one instead.
    const bool refused = std::holds_alternative<ultimate_api::PasswordRejected>(device->error);
    text += refused && password_kept_back ? c64u::own_host_refusal_text()
                                          : ultimate_api::fmt_error(device->error);
  } else if (const auto* verify = std::get_if<VerifyFailed>(&outcome.result)) {
    // Reads like "$C002 read back 00, not FF, after a second fill".
    text += "$" + hex(verify->address, 4) + " read back " + hex(verify->read, 2) + ", not " +
            hex(verify->expected, 2) + ", after a second fill \u2014 not reset";
  }
  // Other failures leave the pause state open, since the machine may have been paused before this
  // command.
  if (!outcome.left_paused) return {std::move(text), tollix_app::kError, std::nullopt};
  text += "; the machine is paused \u2014 Reset or Clean Start again";
  return {std::move(text), tollix_app::kError, true};
}

}  // namespace c64u_remote

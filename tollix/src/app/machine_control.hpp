// Machine control: resetting, rebooting, pausing, clean-starting and powering off the real
// machine the active target runs on, from the Machine menu, the machine shortcuts and the Build
// panel's machine row. At most one request runs; its worker's one reply becomes the status line
// on a timer tick.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/src/secret.hpp"
#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/machines/machine_jobs.hpp"
#include "tollix/src/status/status.hpp"
#include "toolkit/src/element.hpp"

namespace tollix_app {
struct Workbench;
struct ConfirmDialog;
}  // namespace tollix_app

namespace machine_control {

using machine_jobs::MachineCommand;
using machine_jobs::ResetMode;

// What the active target's run target is: "c64-ultimate", "mega65-etherload" or neither (no
// project or no active target counts as neither).
enum class Hardware : std::uint8_t { None, C64Ultimate, Mega65 };
[[nodiscard]] Hardware active_hardware(const tollix_app::Workbench& wb);

// Whether the action asks before it is sent (Power Off).
[[nodiscard]] bool asks_first(const tollix_app::message::MachineAction& action);

// The question Power Off asks of the C64 Ultimate at that host.
[[nodiscard]] tollix_app::ConfirmDialog power_off_question(const std::string& host);

// The action of a key pressed with Control and Alt (Shift not held): 4, B, C, O, P, R or U in
// either case; nothing for any other key text.
[[nodiscard]] std::optional<tollix_app::message::MachineAction> action_for_key(
    std::string_view key);

// The "Machine" menu: always ten entries, enabled for the hardware they need.
[[nodiscard]] menus::Menu machine_menu_view(const tollix_app::Workbench& wb);

// The Build panel's machine row for a C64 Ultimate or a MEGA65 target; nothing otherwise.
[[nodiscard]] std::optional<toolkit::Element<tollix_app::WorkbenchMessage>> machine_buttons_view(
    const tollix_app::Workbench& wb);

// Performs an action; every outcome is a status line.
void run_action(tollix_app::Workbench& wb, const tollix_app::message::MachineAction& action);

// The C64 Ultimate path: refused while a request runs, asked first for Power Off.
void c64u_command(tollix_app::Workbench& wb, MachineCommand command);

struct C64uConnection {
  std::string host;
  std::optional<platform::Secret> password;
};
// The configured host and the network password of the target's C64 Ultimate, or why not.
[[nodiscard]] std::expected<C64uConnection, tollix_app::StatusLine> prepare_c64u(
    const tollix_app::Workbench& wb, MachineCommand command);

// Starts the C64 Ultimate job; nothing while another request runs.
void start_c64u_action(tollix_app::Workbench& wb, MachineCommand command);

// Records the running request and shows its progress text.
void begin_request(tollix_app::Workbench& wb, std::string machine, std::string progress,
                   jobs::Receiver<machine_jobs::MachineRequestReply> reply);

// Collects a finished request's reply, without waiting; called on every timer tick.
void take_request_result(tollix_app::Workbench& wb);

// "Machine ▸ {label} needs …", pointing at Open Project without a project and at Switch Target
// with one.
[[nodiscard]] std::string needs_target_text(bool project_open, std::string_view label,
                                            std::string_view hardware);

}  // namespace machine_control

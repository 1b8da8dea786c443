// Machine control: resetting, rebooting, pausing, clean-starting and powering off the real
// machine the active target runs on, from the Machine menu, the machine shortcuts and the Build
// panel's machine row. At most one request runs; its worker's one reply becomes the status line
// on a timer tick. What the workbench's own menu bar, keys and layers ask of it is declared in
// tollix/src/app/machine_menu.hpp.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/src/secret.hpp"
#include "tollix/src/app/machine_menu.hpp"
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

// The question Power Off asks of the C64 Ultimate at that host.
[[nodiscard]] tollix_app::ConfirmDialog power_off_question(const std::string& host);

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
  // The machine's password stays with the machine: the target names a host of its own.
  bool password_kept_back = false;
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

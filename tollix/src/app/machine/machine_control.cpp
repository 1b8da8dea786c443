/*
 * Turns machine actions from keys, the Machine menu and the button row into background requests to
 * a C64 Ultimate or a MEGA65. Each action is a small pair of bytes that run_action decodes and
 * sends to c64u_command or mega65_reset, which check the active target before a worker starts.
 * wb.machine_request is the shared state: it is set while a request runs and turns further ones
 * away. take_request_result must be called repeatedly, since only it collects the worker's reply
 * and frees that slot.
 */
#include "tollix/src/app/machine/machine_control.hpp"

#include <array>

#include "platform/src/ascii_case.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "tollix/src/machines/c64u_remote.hpp"
#include "tollix/src/project/active_target.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-run/src/c64u/c64u_plan.hpp"
#include "vessmer-run/src/etherload/etherload.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace machine_control {
namespace {

using tollix_app::kError;
using tollix_app::kWarning;
using tollix_app::set_status;
using tollix_app::StatusLine;
using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
using tollix_app::message::MachineAction;
using Element = toolkit::Element<WorkbenchMessage>;
using Item = menu::MenuItem<WorkbenchMessage>;

constexpr std::string_view kC64Ultimate = "C64 Ultimate";
constexpr std::string_view kMega65 = "MEGA65";
// A C64 Ultimate announces itself under a host name of this form.
constexpr std::string_view kExampleHost = "ultimate-64.local";

// The action bytes of the message: a command, pause or resume, a reset of whatever hardware,
// and a MEGA65 reset into a mode.
constexpr std::uint8_t kCommand = 0;
constexpr std::uint8_t kTogglePause = 1;
constexpr std::uint8_t kReset = 2;
constexpr std::uint8_t kResetInto = 3;

// The second byte is the enum's numeric value, which run_action checks against a limit and casts
// back.
MachineAction command_action(MachineCommand command) {
  return {kCommand, static_cast<std::uint8_t>(command)};
}
MachineAction reset_into(ResetMode mode) {
  return {kResetInto, static_cast<std::uint8_t>(mode)};
}

std::string busy_text(const tollix_app::MachineRequest& request) {
  return request.machine + " is still busy \u2014 " + request.progress;
}

std::string_view reset_label(ResetMode mode) {
  return mode == ResetMode::Mega65 ? "Reset \u2192 MEGA65 Mode" : "Reset \u2192 C64 Mode";
}

void refuse(Workbench& wb, std::string_view label, std::string_view hardware) {
  set_status(wb, needs_target_text(wb.project.has_value(), label, hardware), kWarning);
}

using ReplySender = jobs::Sender<machine_jobs::MachineRequestReply>;

// The worker of one request, begun once its thread runs.
template <class Body>
void start_request(Workbench& wb, std::string_view machine, std::string progress, Body body) {
  auto [job, refused] = jobs::start<machine_jobs::MachineRequestReply>(std::move(body));
  // A refused start returns before begin_request, so machine_request stays empty and the next
  // action is not turned away as busy.
  if (refused) {
    set_status(wb, "could not start a background job: " + *refused, kError);
    return;
  }
  begin_request(wb, std::string(machine), std::move(progress), std::move(*job));
}

// The busy test comes first, then the hardware, then the target and its command; nothing is
// started until all have passed. Menu entries may be disabled, but keys and messages can arrive
// for other hardware, so the test is needed here too.
void mega65_reset(Workbench& wb, ResetMode mode) {
  if (wb.machine_request) {
    set_status(wb, busy_text(*wb.machine_request), kWarning);
    return;
  }
  if (active_hardware(wb) != Hardware::Mega65) {
    refuse(wb, reset_label(mode), "a MEGA65 hardware");
    return;
  }
  const auto active = project::take_active_target(wb);
  if (!active) return;
  const run_targets::TargetLaunchSettings settings(*active);
  // The cast carries the number across, so both ResetMode enums must give the same values to the
  // same modes.
  const auto etherload_mode = static_cast<etherload::ResetMode>(mode);
  auto command = etherload::reset_command(settings, etherload_mode);
  if (!command) {
    set_status(wb, std::move(command.error()), kWarning);
    return;
  }
  // The worker owns its command and mode by value and never touches the Workbench, which belongs
  // to the calling side; its results come back through the sender.
  start_request(wb, kMega65, etherload::resetting_text(etherload_mode),
                [command = std::move(*command), mode](const ReplySender& out) {
                  machine_jobs::mega65_reset(out, command.program, command.arguments, mode);
                });
}

// A button of the machine row.
Element item(const Workbench& wb, float s, theme::Color color, std::string_view label,
             MachineAction action) {
  return menu_item(s, color, wb.theme, label, WorkbenchMessage{action});
}

}  // namespace

// Worked out afresh from the active target on each call, so menu, buttons and commands agree after
// a target switch. The run_target text must match exactly; an unlisted one gives None, just like a
// missing project or target.
Hardware active_hardware(const Workbench& wb) {
  if (!wb.project || !wb.active_target) return Hardware::None;
  const project::Target& target =
      project::active_target_ref(wb.project->manifest, *wb.active_target);
  if (target.run_target == "c64-ultimate") return Hardware::C64Ultimate;
  if (target.run_target == "mega65-etherload") return Hardware::Mega65;
  return Hardware::None;
}

// Takes one-byte keys only, so names such as "Escape" and characters of several UTF-8 bytes give
// nothing. Letters match in either case. The hardware is not looked at here: 'r' yields the
// general reset, which run_action settles by the active target, while '4' is a MEGA65 reset and is
// refused on other hardware.
std::optional<MachineAction> action_for_key(std::string_view key) {
  if (key.size() != 1) return std::nullopt;
  switch (platform::ascii_lower(key.front())) {
    case '4':
      return reset_into(ResetMode::C64);
    case 'b':
      return command_action(MachineCommand::Reboot);
    case 'c':
      return command_action(MachineCommand::CleanStart);
    case 'o':
      return command_action(MachineCommand::PowerOff);
    case 'p':
      return MachineAction{kTogglePause, 0};
    case 'r':
      return MachineAction{kReset, 0};
    case 'u':
      return command_action(MachineCommand::MenuButton);
    default:
      return std::nullopt;
  }
}

// The entries are the same for all hardware, and the active target decides just which are enabled.
// With a MEGA65 target the two mode resets at the end are enabled; with None, nothing is.
menus::Menu machine_menu_view(const Workbench& wb) {
  const Hardware hardware = active_hardware(wb);
  const bool c64u = hardware == Hardware::C64Ultimate;
  const bool mega65 = hardware == Hardware::Mega65;
  const auto entry = [](std::string_view label, std::string_view keys, MachineAction action,
                        bool enabled) -> menus::MenuEntry {
    // The label shown and the name its shortcut is looked up by are separate, which lets two
    // entries share the keys of "Reset".
    return Item{label, shortcuts::display_for_menu_item(keys), WorkbenchMessage{action}, enabled};
  };
  const std::string_view pause = wb.machine_paused ? "Resume" : "Pause";
  std::vector<menus::MenuEntry> entries;
  entries.push_back(entry("Reset", "Reset", command_action(MachineCommand::Reset), c64u));
  entries.push_back(entry("Reboot", "Reboot", command_action(MachineCommand::Reboot), c64u));
  entries.push_back(
      entry("Menu Button", "Menu Button", command_action(MachineCommand::MenuButton), c64u));
  // The label turns to "Resume" while the machine is paused, but the shortcut is still looked up
  // as "Pause".
  entries.push_back(entry(pause, "Pause", MachineAction{kTogglePause, 0}, c64u));
  entries.push_back(
      entry("Clean Start", "Clean Start", command_action(MachineCommand::CleanStart), c64u));
  entries.push_back(menu::Separator{});
  entries.push_back(
      entry("Power Off\u2026", "Power Off\u2026", command_action(MachineCommand::PowerOff), c64u));
  entries.push_back(menu::Separator{});
  // Reset's own keys reset a MEGA65 into MEGA65 mode.
  entries.push_back(
      entry("Reset \u2192 MEGA65 Mode", "Reset", reset_into(ResetMode::Mega65), mega65));
  entries.push_back(
      entry("Reset \u2192 C64 Mode", "Reset \u2192 C64 Mode", reset_into(ResetMode::C64), mega65));
  return menus::Menu{"Machine", std::nullopt, std::move(entries)};
}

std::optional<Element> machine_buttons_view(const Workbench& wb) {
  const Hardware hardware = active_hardware(wb);
  if (hardware == Hardware::None) return std::nullopt;
  const float s = tollix_app::ui_scale(wb.text_size);
  // The muted colour only signals that a request is running. The buttons keep their messages, and
  // a press then brings the busy notice from c64u_command or mega65_reset.
  const theme::Color color = wb.machine_request ? wb.theme.muted : wb.theme.accent;
  auto row = toolkit::row<WorkbenchMessage>().spacing(4).align(toolkit::Alignment::Center);
  row.push(Element(toolkit::text(std::string(hardware == Hardware::Mega65 ? "MEGA65" : "C64U"))
                       .size(12 * s)
                       .line_height(1.3f)
                       .color(theme::to_toolkit(wb.theme.muted))
                       .no_wrap()));
  if (hardware == Hardware::Mega65) {
    row.push(item(wb, s, color, "Reset \u2192 MEGA65", reset_into(ResetMode::Mega65)));
    row.push(item(wb, s, color, "Reset \u2192 C64", reset_into(ResetMode::C64)));
    return Element(std::move(row));
  }
  row.push(item(wb, s, color, "Reset", command_action(MachineCommand::Reset)));
  row.push(item(wb, s, color, "Reboot", command_action(MachineCommand::Reboot)));
  row.push(item(wb, s, color, "Menu", command_action(MachineCommand::MenuButton)));
  row.push(
      item(wb, s, color, wb.machine_paused ? "Resume" : "Pause", MachineAction{kTogglePause, 0}));
  row.push(item(wb, s, color, "Clean Start", command_action(MachineCommand::CleanStart)));
  row.push(item(wb, s, color, "Power Off\u2026", command_action(MachineCommand::PowerOff)));
  return Element(std::move(row));
}

// The bytes are checked before each cast, so a command above CleanStart, a mode above
// ResetMode::Mega65 or an unknown kind does nothing. For example, kind 3 with the C64 mode's
// number goes to mega65_reset, while kind 2 first asks active_hardware which machine to reset.
void run_action(Workbench& wb, const MachineAction& action) {
  switch (action.kind) {
    case kCommand:
      if (action.command <= static_cast<std::uint8_t>(MachineCommand::CleanStart))
        c64u_command(wb, static_cast<MachineCommand>(action.command));
      return;
    case kTogglePause:
      // The direction comes from the last known state. It is not flipped here: machine_paused
      // changes only when take_request_result gets a reply that states it, so a failed request
      // need not be undone.
      c64u_command(wb, wb.machine_paused ? MachineCommand::Resume : MachineCommand::Pause);
      return;
    case kReset:
      switch (active_hardware(wb)) {
        case Hardware::Mega65:
          mega65_reset(wb, ResetMode::Mega65);
          return;
        case Hardware::C64Ultimate:
          c64u_command(wb, MachineCommand::Reset);
          return;
        case Hardware::None:
          refuse(wb, "Reset", "a C64 Ultimate or MEGA65 hardware");
          return;
      }
      return;
    case kResetInto:
      if (action.command <= static_cast<std::uint8_t>(ResetMode::Mega65))
        mega65_reset(wb, static_cast<ResetMode>(action.command));
      return;
    default:
      return;
  }
}

// The way in for commands from the user. The connection is prepared even for a power-off, so a
// missing host or wrong target is reported at once instead of after the question, and the question
// can name the host.
void c64u_command(Workbench& wb, MachineCommand command) {
  if (wb.machine_request) {
    set_status(wb, busy_text(*wb.machine_request), kWarning);
    return;
  }
  auto prepared = prepare_c64u(wb, command);
  if (!prepared) {
    wb.status = std::move(prepared.error());
    return;
  }
  if (command != MachineCommand::PowerOff) {
    start_c64u_action(wb, command);
    return;
  }
  // Nothing is sent until the user agrees.
  wb.confirm = power_off_question(prepared->host);
}

tollix_app::ConfirmDialog power_off_question(const std::string& host) {
  return {"Power off " + std::string(kC64Ultimate) + " (" + host + ")?",
          "The " + std::string(kC64Ultimate) +
              " switches off, and whatever it is running stops. Tollix cannot switch it back on "
              "\u2014 that takes the rocker switch on the machine.",
          "Power Off", tollix_app::confirm_action::PowerOff{}};
}

// Checks without changing the workbench: the caller puts the returned status line on show. A wrong
// target or a host not yet configured is a warning, while a host or password that fails to be read
// is an error.
std::expected<C64uConnection, StatusLine> prepare_c64u(const Workbench& wb,
                                                       MachineCommand command) {
  if (active_hardware(wb) != Hardware::C64Ultimate) {
    return std::unexpected(
        StatusLine{needs_target_text(wb.project.has_value(), c64u_remote::failure_label(command),
                                     "a C64 Ultimate"),
                   kWarning});
  }
  auto active = project::active_target(wb);
  if (!active) return std::unexpected(std::move(active.error()));
  const run_targets::TargetLaunchSettings settings(*active);
  auto host = c64u::configured_host(settings);
  if (!host) return std::unexpected(StatusLine{std::move(host.error()), kError});
  // The result has two levels: the outer one failed above if the setting could not be read, and an
  // empty inner one means that no host is set.
  if (!*host) {
    return std::unexpected(StatusLine{
        "no C64 Ultimate host configured \u2014 add a default C64 Ultimate in the Settings "
        "\u25B8 Machine machine list, e.g. " +
            std::string(kExampleHost),
        kWarning});
  }
  auto password = c64u::network_password(settings);
  if (!password) return std::unexpected(StatusLine{std::move(password.error()), kError});
  return C64uConnection{std::move(**host), std::move(*password),
                        settings.password_kept_back("c64-ultimate")};
}

// Sends without asking, so PowerOff must come here only after the user has agreed. The connection
// is prepared again instead of being handed over by c64u_command, because the target or its
// settings may have changed while the question was open.
void start_c64u_action(Workbench& wb, MachineCommand command) {
  if (wb.machine_request) return;
  auto prepared = prepare_c64u(wb, command);
  if (!prepared) {
    wb.status = std::move(prepared.error());
    return;
  }
  start_request(
      wb, kC64Ultimate,
      std::string(c64u_remote::progress_verb(command)) + " " + std::string(kC64Ultimate) + "\u2026",
      [connection = std::move(*prepared), command](const ReplySender& out) {
        machine_jobs::c64u_request(out, connection.host, connection.password, command,
                                   connection.password_kept_back);
      });
}

void begin_request(Workbench& wb, std::string machine, std::string progress,
                   jobs::Receiver<machine_jobs::MachineRequestReply> reply) {
  // The status is set while progress still holds its text; it is moved into the request below,
  // where busy_text reads it.
  set_status(wb, progress, kWarning);
  wb.idle_ticks = 0;
  wb.machine_request.reset();
  wb.machine_request =
      tollix_app::MachineRequest{std::move(reply), std::move(progress), std::move(machine)};
}

// Never waits: with no reply yet it leaves the request in place for the next call. A reply or a
// closed channel both end the request, so a worker that stops without answering does not leave the
// machine busy for good.
void take_request_result(Workbench& wb) {
  if (!wb.machine_request) return;
  jobs::Received<machine_jobs::MachineRequestReply> got = wb.machine_request->reply.try_receive();
  if (got.poll == jobs::Poll::Empty) return;
  // The name is moved out before the reset destroys the request, as the message for a closed
  // channel needs it.
  const std::string machine = std::move(wb.machine_request->machine);
  wb.machine_request.reset();
  if (got.poll == jobs::Poll::Closed) {
    set_status(wb, machine + ": the request ended without a result", kError);
    return;
  }
  // A reply that says nothing about pausing leaves the known state alone.
  if (got.value->paused) wb.machine_paused = *got.value->paused;
  set_status(wb, std::move(got.value->text), got.value->level);
}

// The hardware text brings its own article. With no project open, "Reset" and "a MEGA65 hardware"
// give "Machine ▸ Reset needs a project with a MEGA65 hardware target" and the keys in brackets;
// with one open, the text points to Switch Target instead.
std::string needs_target_text(bool project_open, std::string_view label,
                              std::string_view hardware) {
  const std::string start = "Machine \u25B8 " + std::string(label);
  if (!project_open) {
    return start + " needs a project with " + std::string(hardware) + " target (" +
           shortcuts::display_for_chord("\u21E7\u2318O") + ")";
  }
  return start + " needs " + std::string(hardware) +
         " target \u2014 switch to one with Switch Target (" +
         shortcuts::display_for_chord("\u21E7\u2318T") + ")";
}

}  // namespace machine_control

/*
 * Turns a run action into a plan, a question or a notice. Running a file takes two steps: the row
 * under the cursor or the activated row starts a task that reads the file's first bytes, and the
 * action that comes back with them decides by kind and intent where the file goes. Planning then
 * loads the launch settings, checks that the emulator or machine is set up, builds the plan and
 * dispatches it, and stops with a notice or dialog at the first step that fails. Questions stay in
 * the run state as an open dialog, which later select and confirm actions change or answer.
 */
#include "vessmer-file-manager/src/app/run/run_selected.hpp"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/app/run/run_boot_dialogs.hpp"
#include "vessmer-file-manager/src/app/run/run_confirmations.hpp"
#include "vessmer-file-manager/src/app/run/run_dispatch.hpp"
#include "vessmer-file-manager/src/app/settings/emulator_settings.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/run/file_kind.hpp"
#include "vessmer-file-manager/src/run/head.hpp"
#include "vessmer-file-manager/src/run/open_refusal.hpp"
#include "vessmer-file-manager/src/run/text_file.hpp"
#include "vessmer-run/src/c64u/c64u_plan.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"

namespace run {
namespace {

using app::FileManager;
using app::Task;

// The view points into the environment's own storage, so it is fetched anew for each check and not
// kept. An unset PATH gives nothing, which stays distinct from one set to an empty string.
std::optional<std::string_view> path_value() {
  if (const char* value = std::getenv("PATH")) return std::string_view(value);
  return std::nullopt;
}

RunRequest request_for(const std::filesystem::path& path, std::string_view format,
                       std::string_view destination) {
  RunRequest request;
  request.artifact = path;
  request.format = std::string(format);
  request.destination = std::string(destination);
  // The program's working folder is the file's own: "/games/a.prg" gives "/games", while a bare
  // "a.prg" has no parent and falls back to "/".
  request.working_folder = path.has_parent_path() ? path.parent_path() : "/";
  return request;
}

// A name without an extension gives an empty string, which matches none of the extensions compared
// against it.
std::string lower_extension_of(const std::filesystem::path& path) {
  return lower_extension(path.filename().string()).value_or("");
}

void open_dialog(FileManager& fm, RunDialog dialog) {
  open_run_dialog(fm, RunChoice{std::move(dialog)});
}

// Sends a file to the machine that suits its kind. The checks run from the file to the setup: a
// kind no machine takes is declined before the settings are loaded, and a machine that is not set
// up is asked about before any plan is made.
void machine_planning(FileManager& fm, const std::filesystem::path& path, const std::string& name,
                      const FileKind& kind) {
  const std::string extension = lower_extension_of(path);
  // These two are told by extension alone and go straight to the mount step, which refuses them
  // with its own reason, so the user is not first asked to set up a machine for a file that would
  // be refused anyway.
  if (extension == "g64" || extension == "g71") {
    ultimate_mount_plan(fm, path, name);
    return;
  }
  const MachineForKind machine = machine_for_kind(kind_code(kind), kind.load_address);
  if (const auto* reason = std::get_if<MachineReason>(&machine)) {
    app::push_notice(fm, "Did not run " + name + " on a machine. " + reason->text + ".", 1);
    return;
  }
  const std::string machine_name(std::get<std::string_view>(machine));
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, "Could not run " + name + ": " + settings.error(), 2);
    return;
  }
  // The defaults describe a C64 program on the C64 Ultimate; the cases below change just what
  // differs. Destination, number and missing text belong together, because the number decides
  // which settings "Set up" opens.
  std::string_view destination = "c64-ultimate", format = "c64-prg";
  std::uint8_t number = 1;
  std::string_view missing =
      "No C64 Ultimate is saved. Choose Set up to add one \u2014 the configured default is the "
      "machine \u2325double-click runs on.";
  SettingAnswer lookup;
  switch (kind.kind.value_or(ProgramKind::C64Program)) {
    case ProgramKind::Mega65Program:
      destination = "mega65-etherload", format = "mega65-prg", number = 3;
      missing =
          "No etherload is set. Choose Set up to locate it \u2014 it ships inside M65Connect.app, "
          "which Tollix can install.";
      lookup = settings->tool_path("mega65-etherload", "program");
      break;
    case ProgramKind::AmigaExecutable:
      destination = "apollo", format = "amiga-exe", number = 2;
      missing =
          "No Apollo is saved. Choose Set up to add one \u2014 the configured default is the "
          "machine \u2325double-click runs on, and varadad must be running in its deploy drawer.";
      lookup = settings->machine_setting("apollo", "host");
      break;
    case ProgramKind::Cartridge:
      format = "c64-crt";
      lookup = c64u::configured_host(*settings);
      break;
    case ProgramKind::SidTune:
      format = "c64-sid";
      lookup = c64u::configured_host(*settings);
      break;
    // Disk images also land here. They need the C64 Ultimate's host checked, but the "c64-prg"
    // format left from the defaults does not reach a plan for them, since they turn off to the
    // mount question below.
    default:
      lookup = c64u::configured_host(*settings);
      break;
  }
  // The lookup has three outcomes: an error, which is reported as a failure; no value, which leads
  // to the set-up dialog; and a value that still has to be more than blanks.
  if (!lookup) {
    app::push_notice(fm, "Could not run " + name + ": " + lookup.error(), 2);
    return;
  }
  // A saved value of spaces, tabs or line ends counts as not set up: "  " opens the set-up dialog,
  // " c64 " passes.
  const bool set_up = *lookup && lookup->value().find_first_not_of(" \t\r\n") != std::string::npos;
  if (!set_up) {
    open_dialog(fm, dialog::MachineNotSetUp{number, std::string(missing)});
    return;
  }
  // Mounting has a choice to make, so a disk image gets a dialog here instead of a plan. This
  // comes after the set-up check, so the question is asked only when a host is configured.
  if (kind.kind == ProgramKind::C64Image || kind.kind == ProgramKind::D81Image) {
    ultimate_mount_plan(fm, path, name);
    return;
  }
  PlanResult plan = plan_for_destination(request_for(path, format, destination), *settings);
  if (!plan) {
    app::push_notice(fm, "Could not run " + name + " on the " + machine_name + ": " + plan.error(),
                     2);
    return;
  }
  DispatchResult result = dispatch_titled_plan(fm, std::move(*plan), machine_name, name);
  // Executed means that the transfer has begun, not that it is finished: the name is kept for
  // poll_executor, which reports the end. A queued plan gets no notice here, because the host
  // reports that run itself.
  if (std::holds_alternative<dispatched::Executed>(result)) {
    fm.run.pending_remote_run = name;
    app::push_notice(fm, "Sending " + name + " to the " + machine_name + "\u2026", 1);
  } else if (const auto* failed = std::get_if<dispatched::Failed>(&result)) {
    app::push_notice(fm, "Could not run " + name + " on the " + machine_name + ": " + failed->text,
                     2);
  }
}

// Checks that Xemu can be found before asking how to mount, so that the user does not answer a
// question whose run could not start.
void prepare_xemu_mount(FileManager& fm, const std::filesystem::path& path,
                        const std::string& name) {
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, "Could not run " + name + ": " + settings.error(), 2);
    return;
  }
  ProgramCheck program = floppy_emulator_program(*settings, path_value(), kXemu);
  if (!program) {
    open_dialog(fm, dialog::EmulatorNotSetUp{kXemu, std::move(program.error())});
    return;
  }
  // Only the exact remembered value "mount-and-run" preselects running; no run settings, no
  // remembered mode or any other text starts the dialog on a plain mount.
  const bool mount_and_run =
      fm.config.run && fm.config.run->d81_mode == std::optional<std::string>("mount-and-run");
  dialog::XemuMount mount;
  mount.path = path;
  mount.name = name;
  mount.title = "Open " + name + " in Xemu";
  mount.mount_and_run = mount_and_run;
  open_dialog(fm, std::move(mount));
}

// Carries out the answer to the question head_read asks about a program of uncertain machine or a
// D81 image. Choice 0 is VICE and 1 is Xemu; any other number closes the overlay and runs nothing.
Task machine_chosen(FileManager& fm, const action::MachineChosen& chosen) {
  std::optional<RunChoice> open = take_run_dialog(fm);
  if (!open) return {};
  const auto* which = std::get_if<dialog::WhichMachine>(&open->dialog);
  if (!which) return {};
  // The overlay is closed before planning, because planning may open a dialog of its own, which
  // closing afterwards would take away again.
  fm.overlay = app::kNoOverlay;
  if (which->disk_image == 0) {
    if (chosen.choice == 0) plan_in_emulator(fm, which->path, which->name, kVice, "c64-prg");
    if (chosen.choice == 1) plan_in_emulator(fm, which->path, which->name, kXemu, "mega65-prg");
  } else {
    // VICE gets the image as a plan at once, while Xemu first needs the mount question answered.
    if (chosen.choice == 0) plan_in_emulator(fm, which->path, which->name, kVice, "c64-image");
    if (chosen.choice == 1) prepare_xemu_mount(fm, which->path, which->name);
  }
  return {};
}

// Continues a run once the first bytes of the file are in. The intent is looked at before the
// kind: a file for a machine goes on even when its kind is unknown, so that machine_planning can
// give the reason for declining it.
Task head_read(FileManager& fm, action::HeadRead& read) {
  if (!read.outcome) {
    app::push_notice(fm, "Could not read " + read.name + ": " + read.outcome.error().message, 2);
    return {};
  }
  const std::filesystem::path& path = read.outcome->path;
  if (!path.has_filename()) return {};
  const std::string& head = read.outcome->bytes;
  const FileKind kind = sniff_file_header(path.filename().string(), head);
  if (read.intent == RunIntent::OnMachine) {
    machine_planning(fm, path, read.name, kind);
    return {};
  }
  const bool open = read.intent == RunIntent::Open;
  if (!kind.kind) {
    // Under the Run intent an unrecognised file does nothing, without a notice. Opening it instead
    // tries the host's editor first and then the desktop's default application.
    if (!open) return {};
    if (opens_in_editor(fm.surface, path, head)) {
      fm.host_requests.push_back(app::host_request::OpenInEditor{path.string(), 0});
      return {};
    }
    return open_in_default_app(fm, path, read.name);
  }
  switch (*kind.kind) {
    case ProgramKind::C64Program:
      plan_in_emulator(fm, path, read.name, kVice, "c64-prg");
      break;
    case ProgramKind::Mega65Program:
      plan_in_emulator(fm, path, read.name, kXemu, "mega65-prg");
      break;
    case ProgramKind::OtherProgram:
      // The first value tells machine_chosen what is being asked about: 0 for a program, here with
      // its load address, and 1 for a disk image, which has none and passes 0.
      open_dialog(fm, dialog::WhichMachine{0, kind.load_address, path, read.name});
      break;
    case ProgramKind::AmigaExecutable:
      plan_in_emulator(fm, path, read.name, amiga_emulator_index(fm.config.run, fm.setup_path),
                       "amiga-exe");
      break;
    case ProgramKind::C64Image:
      plan_in_emulator(fm, path, read.name, kVice, "c64-image");
      break;
    case ProgramKind::Cartridge:
      plan_in_emulator(fm, path, read.name, kVice, "c64-crt");
      break;
    case ProgramKind::SidTune:
      // A tune is the one recognised kind where Open and Run differ: Open gives it to the default
      // application, Run only explains where it can be played.
      if (open) return open_in_default_app(fm, path, read.name);
      app::push_notice(fm,
                       "SID playback in an emulator is not set up. Use Run on C64 Ultimate "
                       "(\u2325Return) to play it on the machine.",
                       1);
      break;
    case ProgramKind::D81Image:
      open_dialog(fm, dialog::WhichMachine{1, 0, path, read.name});
      break;
    case ProgramKind::AdfImage:
      open_floppy_boot_dialog(fm, path, read.name);
      break;
    case ProgramKind::HdfImage:
      open_hdf_boot_dialog(fm, path, read.name);
      break;
  }
  return {};
}

Task run_cursor(FileManager& fm, RunIntent intent) {
  const app::Side side = app::active_side(fm);
  const pane::Pane& pane = app::pane_of(fm, side);
  if (!pane.cursor) return {};
  const provider::EntryId entry = *pane.cursor;
  // A row that is not a file to run gives nothing, which becomes an empty task here: the run
  // commands leave a folder alone, whereas activating it opens it as a location.
  return selected_local_file(fm, side, entry, intent).value_or(Task{});
}

// Changes the dialog's edited value only while a dialog of that kind is open.
template <class Dialog, class Apply>
void while_open(FileManager& fm, Apply apply) {
  // A select action can arrive when its dialog has already closed or another has taken its place.
  // It is then dropped, and the callback can rely on the dialog being of type Dialog.
  if (fm.run.run_choice && std::holds_alternative<Dialog>(fm.run.run_choice->dialog))
    apply(*fm.run.run_choice);
}

// A boot dialog's configuration, chosen only from its list.
void select_boot_config(RunChoice& open, std::uint64_t index) {
  // Both boot dialogs share the BootChoice base, so one function serves them, and dialogs without
  // configurations compile to nothing. An index outside the list leaves the selection as it was:
  // with three configurations, 0 to 2 are taken and 3 is ignored.
  std::visit(
      [&](const auto& d) {
        if constexpr (std::is_base_of_v<dialog::BootChoice, std::decay_t<decltype(d)>>) {
          if (index < d.configurations.size()) open.selected_config = index;
        }
      },
      open.dialog);
}

}  // namespace

std::expected<setup_store::SetupLaunchSettings, std::string> launch_settings(
    const FileManager& fm) {
  // Stands in when the File Manager has no keychain. It is static because the reference below must
  // outlive this statement, and one instance serves all calls.
  static const std::shared_ptr<keychain::Keychain> no_keychain = keychain::unsupported();
  const keychain::Keychain& keys = fm.keychain ? *fm.keychain : *no_keychain;
  return setup_store::SetupLaunchSettings::load(
      fm.setup_path, keys, std::nullopt,
      fm.surface == app::SurfaceKind::OwnWindow ? "Emulators" : "Machine");
}

// The two empty-looking results mean different things. No value says that the row is not a file to
// run, and the caller may open it as a location; an empty task says that the row was dealt with
// here by a refusal, and nothing more should happen.
std::optional<Task> selected_local_file(FileManager& fm, app::Side side,
                                        const provider::EntryId& id, RunIntent intent) {
  const pane::Pane& pane = app::pane_of(fm, side);
  const provider::ProviderEntry* entry = pane::entry_by_id(pane, id);
  if (!entry) return std::nullopt;
  // A disk image is accepted for running but not for opening, since opening one means browsing
  // into it as a location.
  const bool accepted =
      entry->kind == provider::EntryKind::File ||
      (entry->kind == provider::EntryKind::DiskImage && intent != RunIntent::Open);
  if (!accepted) return std::nullopt;
  // A missing router, an unknown provider and a provider without a host path all end in the same
  // refusal below, because the run needs a path on this computer.
  std::shared_ptr<provider::Provider> owner =
      fm.router ? fm.router->get(id.location.provider) : nullptr;
  std::optional<std::filesystem::path> host_path =
      owner ? owner->host_path(id) : std::optional<std::filesystem::path>();
  if (!host_path) {
    const bool send = intent == RunIntent::OnMachine;
    app::push_notice(fm,
                     std::string("Did not ") + (send ? "send " : "open ") + entry->display_name +
                         ": it is stored on " + pane.location.display +
                         ". Only a file stored on this computer " +
                         (send ? "can be sent to a machine" : "can be opened or run") + " so far.",
                     1);
    return Task{};
  }
  // A short head is enough to tell the kind. Only opening in the workbench reads the longer one,
  // because there opens_in_editor also judges from these bytes whether the file is plain text.
  const bool short_head = intent != RunIntent::Open || fm.surface == app::SurfaceKind::OwnWindow;
  return read_head_task(id.location, host_path->string(),
                        short_head ? kKindHeadBytes : kTextHeadBytes, intent, entry->display_name,
                        fm.router);
}

std::optional<Task> activated_file(FileManager& fm, const app::message::ActivateRow& m) {
  // The side becomes active before the row is looked at, so this holds even when the row turns out
  // not to be a file and nothing is returned.
  app::make_active(fm, m.side);
  const RunIntent intent = (fm.modifiers & app::kAlt) != 0 ? RunIntent::OnMachine : RunIntent::Open;
  return selected_local_file(fm, m.side, m.entry, intent);
}

// The format names what the file is, and the emulator's index picks both the program to check and,
// through its tool key, the plan's destination. A missing program opens the set-up dialog; failing
// settings, planning or starting give a notice.
void plan_in_emulator(FileManager& fm, const std::filesystem::path& path,
                      std::string_view name_view, std::uint8_t emulator, std::string_view format) {
  const std::string name(name_view);
  const Emulator& row = kEmulators.at(emulator);
  const std::string display(row.display_name);
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, "Could not run " + name + ": " + settings.error(), 2);
    return;
  }
  ProgramCheck program = emulator_program(*settings, path_value(), emulator);
  if (!program) {
    open_dialog(fm, dialog::EmulatorNotSetUp{emulator, std::move(program.error())});
    return;
  }
  PlanResult plan = plan_for_destination(request_for(path, format, row.tool_key), *settings);
  if (!plan) {
    app::push_notice(fm, "Could not run " + name + " in " + display + ": " + plan.error(), 2);
    return;
  }
  // Copied out now because the plan is moved into the dispatch below, and the notice about a
  // running emulator still needs the folder. It stays empty for a plan that is not a Deploy.
  std::string deploy_folder;
  if (const auto* deploy = std::get_if<Deploy>(&*plan))
    deploy_folder = deploy->deploy_folder.string();
  DispatchResult result = dispatch_plan(fm, display + " \u2014 " + name, std::move(*plan));
  // A queued plan matches neither branch and gets no notice, as its status line went to the host
  // along with it.
  if (const auto* failed = std::get_if<dispatched::Failed>(&result)) {
    app::push_notice(fm, "Could not run " + name + " in " + display + ": " + failed->text, 2);
  } else if (const auto* executed = std::get_if<dispatched::Executed>(&result)) {
    // An emulator that is already running is not started again: the file was copied to its deploy
    // folder, so the notice names that folder instead of claiming a start.
    if (const auto* running = std::get_if<AlreadyRunning>(&executed->outcome)) {
      app::push_notice(fm,
                       name + " copied to " + deploy_folder + " \u2014 the running " +
                           running->emulator + " starts it through varadad",
                       0);
    } else {
      app::push_notice(fm, "Started " + display + " with " + name, 0);
    }
  }
}

// Each test can only rule the editor out, and a file has to pass them all. The name and path are
// judged before the bytes, and a file whose header is recognised as a program or image is kept out
// even if its bytes look like text.
bool opens_in_editor(app::SurfaceKind surface, const std::filesystem::path& path,
                     std::string_view head) {
  if (surface == app::SurfaceKind::OwnWindow || path.empty()) return false;
  std::error_code error;
  // Only the error matters here, not the path produced. The overload with an error code reports a
  // failure through it, so a path that cannot be made absolute counts as not for the editor.
  static_cast<void>(std::filesystem::absolute(path, error));
  if (error) return false;
  const std::string file_name = path.filename().string();
  if (has_binary_extension(file_name)) return false;
  if (open_refusal_for_editor(path)) return false;
  if (sniff_file_header(file_name, head).kind) return false;
  return is_plain_text(head);
}

Task open_in_default_app(FileManager& fm, const std::filesystem::path& path, std::string name) {
  // The refusal is checked before the task is made, so a refused file never reaches the desktop
  // opener, whichever route led here.
  if (std::optional<std::string_view> reason = open_refusal(path)) {
    app::push_notice(fm, "Did not open " + name + ". " + std::string(*reason) + ".", 1);
    return {};
  }
  return context::open_with_default_app_task(path, std::move(name), fm.run.opener_command);
}

void report_opened(FileManager& fm, const app::context::Opened& opened) {
  if (opened.error) {
    app::push_notice(fm, "Could not open " + opened.name + ": " + *opened.error, 2);
  } else {
    app::push_notice(fm, "Opened " + opened.name + " in its default app.", 0);
  }
}

// Goes by the extension, not by the contents: a "d64", "d71" or "d81" in either case opens the
// question, and any other name is refused, even when its header was recognised as a disk image.
// Nothing is mounted here; that waits for the confirm action.
void ultimate_mount_plan(FileManager& fm, const std::filesystem::path& path,
                         std::string_view name_view) {
  const std::string name(name_view);
  const std::string extension = lower_extension_of(path);
  if (extension == "d64" || extension == "d71" || extension == "d81") {
    dialog::UltimateMount mount;
    mount.path = path;
    mount.name = name;
    mount.title = "Open " + name + " on C64 Ultimate";
    // As for Xemu, anything but the remembered "mount-and-run" starts on a plain mount, but this
    // choice is remembered under a setting of its own.
    mount.mount_and_run = fm.config.run && fm.config.run->ultimate_disk_mode ==
                                               std::optional<std::string>("mount-and-run");
    open_dialog(fm, std::move(mount));
    return;
  }
  const std::string reason =
      extension == "g64" || extension == "g71"
          ? "." + extension +
                " mounting is refused: the C64 Ultimate firmware 1.1.0 mount mapping is broken"
          : "." + extension + " has no supported C64 Ultimate disk mount action";
  app::push_notice(fm, "Could not mount " + name + ": " + reason, 2);
}

// Picks the handler by the action's type at compile time. The action is passed as mutable because
// some handlers take it by non-const reference. Select actions only edit the open dialog and
// confirm actions carry it out, so both return an empty task.
Task run_selected_file(FileManager& fm, RunAction& action) {
  return std::visit(
      [&fm](auto& a) -> Task {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, action::HeadRead>) {
          return head_read(fm, a);
        } else if constexpr (std::is_same_v<A, action::MachineChosen>) {
          return machine_chosen(fm, a);
        } else if constexpr (std::is_same_v<A, action::Run>) {
          return run_cursor(fm, RunIntent::Run);
        } else if constexpr (std::is_same_v<A, action::RunOnMachine>) {
          return run_cursor(fm, RunIntent::OnMachine);
        } else if constexpr (std::is_same_v<A, action::PollExecutor>) {
          poll_executor(fm);
          return {};
        } else if constexpr (std::is_same_v<A, action::SetUpMachine>) {
          set_up_machine(fm);
          return {};
        } else if constexpr (std::is_same_v<A, action::FloppyBootSelectConfig>) {
          // The index is checked against the dialog's own list, unlike the drive below, which is
          // stored as given.
          while_open<dialog::FloppyBoot>(fm, [&](RunChoice& c) { select_boot_config(c, a.index); });
          return {};
        } else if constexpr (std::is_same_v<A, action::FloppyBootSelectDrive>) {
          while_open<dialog::FloppyBoot>(fm, [&](RunChoice& c) { c.choice = a.drive; });
          return {};
        } else if constexpr (std::is_same_v<A, action::FloppyBootConfirm>) {
          confirm_floppy_boot(fm);
          return {};
        } else if constexpr (std::is_same_v<A, action::HdfBootSelectConfig>) {
          while_open<dialog::HdfBoot>(fm, [&](RunChoice& c) { select_boot_config(c, a.index); });
          return {};
        } else if constexpr (std::is_same_v<A, action::HdfBootSelectMode>) {
          while_open<dialog::HdfBoot>(fm, [&](RunChoice& c) { c.choice = a.mode; });
          return {};
        } else if constexpr (std::is_same_v<A, action::HdfBootConfirm>) {
          confirm_hdf_boot(fm);
          return {};
        } else if constexpr (std::is_same_v<A, action::XemuMountSelectMode>) {
          while_open<dialog::XemuMount>(fm, [&](RunChoice& c) {
            // This get cannot throw, because while_open has already checked that the dialog is of
            // this type.
            std::get<dialog::XemuMount>(c.dialog).mount_and_run = a.mount_and_run;
          });
          return {};
        } else if constexpr (std::is_same_v<A, action::XemuMountConfirm>) {
          confirm_xemu_mount(fm);
          return {};
        } else if constexpr (std::is_same_v<A, action::UltimateMountSelectMode>) {
          while_open<dialog::UltimateMount>(fm, [&](RunChoice& c) {
            std::get<dialog::UltimateMount>(c.dialog).mount_and_run = a.mount_and_run;
          });
          return {};
        } else if constexpr (std::is_same_v<A, action::UltimateMountConfirm>) {
          confirm_ultimate_mount(fm);
          return {};
        } else if constexpr (requires { tool_location_action(fm, a); }) {
          // Reached by any remaining action for which a tool_location_action overload exists, so a
          // new action of that family needs no branch here.
          return tool_location_action(fm, a);
        } else {
          // The condition depends on A, so it fails only when this branch is instantiated: adding
          // an action to the variant without a handler stops the build instead of being ignored at
          // run time.
          static_assert(!sizeof(A*), "every run action has its handler");
        }
      },
      action);
}

}  // namespace run

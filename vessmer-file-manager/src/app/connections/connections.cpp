/*
 * Answers the messages of the Connections dialog: machine forms, saved machines, disconnects and
 * sshfs mounts. A connect handler checks its inputs, sets connect_busy and returns a task; the
 * answer arrives as a later message, where connected() clears the flag, records the target and
 * moves the pane that asked. A disconnect takes two messages: a question is held in
 * disconnect_confirm, then a confirm acts on it, refusing while the queue has work. What must
 * survive between messages is kept in FileManager.
 */
#include "vessmer-file-manager/src/app/connections/connections.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/connections/shared_machines.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/machines/targets.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "zqm-core/src/unicode.hpp"

namespace app {
namespace {

using setup_store::MachineKind;

constexpr std::string_view kWaitForQueue =
    "Wait for or cancel every queued operation before disconnecting.";

std::string trimmed(std::string_view text) {
  return std::string(zqm::unicode::trim(text));
}

// Turns a blank field into none, so that "   " and an empty field both mean that nothing was
// given.
std::optional<std::string> trimmed_optional(std::string_view text) {
  std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  return t;
}

// True while an operation runs or waits. A File Manager without a queue counts as idle.
bool queue_busy(const FileManager& fm) {
  return fm.queue && (queue::is_active(*fm.queue) || queue::queued_count(*fm.queue) > 0);
}

// Drops typing while a connect runs, because remember_connected reads these fields again when the
// answer arrives and would otherwise save text the connect did not use.
void replace_unless_busy(FileManager& fm, std::string& input, std::string& text) {
  if (!fm.connect_busy) input = std::move(text);
}

// The first steps of a C64 Ultimate's or an Apollo's connect: the host is there, and Save &
// Connect may write the shared setup.
std::optional<std::string> checked_host(FileManager& fm, std::string_view input, bool save,
                                        std::string_view missing) {
  std::string host = trimmed(input);
  if (host.empty()) {
    fm.connect_error = notice_level1(missing);
    return std::nullopt;
  }
  // Asked before the connect starts, so that Save & Connect does not reach a machine it then
  // cannot remember. A plain connect skips the check.
  if (save && !machines::shared_setup_writable(fm)) return std::nullopt;
  // Set only once both checks have passed: a refusal starts no task, so no answer would come to
  // clear the flag.
  fm.connect_busy = true;
  fm.connect_error.reset();
  return host;
}

// The machine a connect with Save & Connect remembers.
void remember_connected(FileManager& fm, MachineKind kind, const ConnectedTarget& target) {
  // The MEGA65 is saved from the form's address and tool path, with a blank address stored as
  // none. The other two are saved under the name of the target that answered.
  if (kind == MachineKind::mega65) {
    std::string name = trimmed(fm.mega65_name_input).empty() ? "MEGA65" : fm.mega65_name_input;
    machines::remember_machine(fm, kind, trimmed_optional(fm.mega65_address_input), std::move(name),
                               trimmed(fm.mega65_tool_input));
    return;
  }
  const std::string& typed =
      kind == MachineKind::c64u ? fm.ultimate_name_input : fm.apollo_name_input;
  // A blank name field falls back to the target's own name, so the saved machine is not left
  // nameless.
  std::string name = trimmed(typed).empty() ? target.name : typed;
  machines::remember_machine(fm, kind, target.name, std::move(name), std::nullopt);
}

// The shared end of all three connects; a template because the messages are separate types with
// the same result, save and side fields. A failure leaves the dialog open with the error in it,
// while a success closes it and moves the pane on m.side, which may no longer be the active one.
template <class Connected>
Task connected(FileManager& fm, Connected& m, MachineKind kind) {
  fm.connect_busy = false;
  if (!m.result) {
    // The dialog takes a copy of the error first, as the next line moves the text into the notice.
    fm.connect_error = Notice{m.result.error(), 2};
    push_notice(fm, std::move(m.result.error()), 2);
    return {};
  }
  ConnectedRoot& root = *m.result;
  if (m.save) remember_connected(fm, kind, root.target);
  fm.overlay = kNoOverlay;
  // Connecting again to the same provider replaces its old entry, which keeps one target for each
  // provider id and lets lookups by id stop at the first match.
  std::erase_if(fm.connected_targets,
                [&](const ConnectedTarget& t) { return t.provider_id == root.target.provider_id; });
  // Built here because the target is moved into the list further down, after which its strings can
  // no longer be relied on.
  std::string text = "Connected " + root.target.detail + " at '" + root.target.root.display + "'.";
  pane::Pane& pane = pane_of(fm, m.side);
  pane::navigate_to(pane, root.target.root);
  pane::apply_listing(pane, std::move(root.listed.entries));
  fm.connected_targets.push_back(std::move(root.target));
  Task recorded = record_location(fm, m.side);
  push_notice(fm, std::move(text), 0);
  return recorded;
}

// Tells whether a location is the mount point or lies below it, comparing whole path parts. With
// the mount at /mnt/pi, /mnt/pi/a is inside, but /mnt/pilot is not, since the character after the
// prefix is 'l' and not a slash. A mount point that already ends in a slash, such as the root,
// needs no further slash.
bool inside(const provider::ProviderLocation& location, const provider::ProviderLocation& mount) {
  if (location.id.provider != mount.id.provider) return false;
  const std::string& path = location.id.opaque;
  const std::string& point = mount.id.opaque;
  return path == point || (path.starts_with(point) && path.size() > point.size() &&
                           (point.ends_with('/') || path[point.size()] == '/'));
}

Task confirm_remote_mount(FileManager& fm, DisconnectConfirm& question,
                          const disconnect::RemoteMount& mount) {
  // A second confirm while the unmount runs does nothing, so one question starts one unmount at a
  // time.
  if (question.unmount_running) return {};
  if (queue_busy(fm)) {
    question.error = notice_level1(kWaitForQueue);
    return {};
  }
  std::vector<Side> sides;
  // The sides are chosen now and travel with the task; its answer moves exactly these panes.
  for (Side side : {Side::Left, Side::Right})
    if (inside(pane_of(fm, side).location, mount.mount)) sides.push_back(side);
  const std::filesystem::path point(mount.mount.id.opaque);
  // The panes need a folder to go to once the mount is gone. A relative name such as "disk" has no
  // parent, and the root is its own parent, so neither starts an unmount.
  if (!point.has_parent_path() || point.parent_path() == point) return {};
  // Cleared again if the unmount fails, so that the user can retry; on success the whole question
  // is dropped.
  question.unmount_running = true;
  question.error.reset();
  return connect_tasks::disconnect_remote_mount_task(std::move(sides), point.string(),
                                                     point.parent_path().string());
}

// Removes a connected machine and sends the panes showing it home. The queue must be idle, as its
// transfers may still need the provider that is unregistered here.
Task confirm_retro_target(FileManager& fm, const std::string& provider_id) {
  if (queue_busy(fm)) {
    fm.disconnect_confirm->error = notice_level1(kWaitForQueue);
    return {};
  }
  auto found = std::ranges::find(fm.connected_targets, provider_id, &ConnectedTarget::provider_id);
  // The target may have gone since the question was asked; then the question is closed and nothing
  // else changes.
  if (found == fm.connected_targets.end()) {
    fm.disconnect_confirm.reset();
    return {};
  }
  // Taken out of the list before the erase, because its id, detail and name are still needed
  // below.
  ConnectedTarget target = std::move(*found);
  fm.connected_targets.erase(found);
  const provider::ProviderId gone{target.provider_id};
  fm.router->unregister(gone);
  fm.disconnect_confirm.reset();
  fm.overlay = kNoOverlay;
  const provider::ProviderLocation home = home_or_root(*fm.local_provider);
  std::vector<Task> tasks;
  for (Side side : {Side::Left, Side::Right}) {
    // Both sides get a new generation, even a pane that stays where it is, so listings started
    // earlier carry an older number than the ones requested here.
    ++fm.nav_generation[index_of(side)];
    pane::Pane& pane = pane_of(fm, side);
    if (pane.location.id.provider == gone) {
      // Only a pane that was on the removed provider moves home and has its new location recorded;
      // the other is just listed again.
      pane::jump_to(pane, home);
      tasks.push_back(record_location(fm, side));
    }
    tasks.push_back(refresh_side(fm, side));
  }
  push_notice(fm, "Disconnected " + target.detail + " ('" + target.name + "').", 0);
  return Task::batch(std::move(tasks));
}

// The section of the Connections dialog that lists a retro target, by its key.
std::uint8_t retro_tab(std::string_view key) {
  // The numbers are those of connections_tab: 3 for MEGA65, 2 for Apollo and 1 for anything else,
  // which leaves the Ultimate. They differ from the kind numbers in MachineNameChanged.
  return key.starts_with("mega65") ? 3 : key.starts_with(machines::kApolloPrefix) ? 2 : 1;
}

}  // namespace

// Returns a pointer into connected_targets, or null for an unknown key. It is valid only until
// that list changes, so use it at once and do not store it.
const ConnectedTarget* connected_target_by_key(const FileManager& fm, std::string_view key) {
  for (const ConnectedTarget& target : fm.connected_targets)
    if (target.provider_id == key) return &target;
  return nullptr;
}

// Starts the connect without checking anything; callers must have made sure that no connect is
// running and that any warning has been dealt with.
Task start_mega65_connect(FileManager& fm, bool save) {
  fm.connect_busy = true;
  fm.connect_error.reset();
  return connect_tasks::connect_mega65_task(active_side(fm), save, trimmed(fm.mega65_tool_input),
                                            trimmed_optional(fm.mega65_address_input), fm.router);
}

void rebuild_sshfs_rows(FileManager& fm) {
  // Gives one false flag for each saved connection. It must run again whenever that list changes
  // length, or the flags would no longer match the rows.
  fm.sshfs_rows.assign(fm.config.sshfs_connections.size(), false);
}

// ---- Opening and sections ----

Task handle_connection(FileManager& fm, message::OpenConnections& m) {
  make_active(fm, m.side);
  fm.mutation_dialog.reset();
  fm.picker_filter.reset();
  const provider::ProviderLocation& at = pane_of(fm, m.side).location;
  // A remote or retro location selects its own section; for other kinds the dialog keeps the
  // section it last showed.
  if (at.kind == provider::LocationKind::Remote) {
    fm.connections_tab = 0;
  } else if (at.kind == provider::LocationKind::Retro) {
    fm.connections_tab = retro_tab(at.id.provider.text);
  }
  fm.disconnect_confirm.reset();
  fm.machine_review.reset();
  machines::refresh_shared_setup(fm);
  rebuild_sshfs_rows(fm);
  fm.overlay = kConnectionsOverlay;
  return {};
}

Task handle_connection(FileManager& fm, message::ConnectionsTab& m) {
  fm.connections_tab = m.tab;
  // A pending question belongs to the section being left, so switching drops it and it cannot be
  // confirmed from another one.
  fm.disconnect_confirm.reset();
  fm.machine_review.reset();
  return {};
}

// ---- The retro machines' forms ----

Task handle_connection(FileManager& fm, message::UltimateHostChanged& m) {
  replace_unless_busy(fm, fm.ultimate_host_input, m.text);
  return {};
}
Task handle_connection(FileManager& fm, message::ApolloHostChanged& m) {
  replace_unless_busy(fm, fm.apollo_host_input, m.text);
  return {};
}
Task handle_connection(FileManager& fm, message::Mega65ToolChanged& m) {
  replace_unless_busy(fm, fm.mega65_tool_input, m.text);
  return {};
}
Task handle_connection(FileManager& fm, message::Mega65AddressChanged& m) {
  replace_unless_busy(fm, fm.mega65_address_input, m.text);
  return {};
}
Task handle_connection(FileManager& fm, message::MachineNameChanged& m) {
  // Kind 0 is the Ultimate and 1 the MEGA65; every other number falls to the Apollo.
  std::string& input = m.kind == 0   ? fm.ultimate_name_input
                       : m.kind == 1 ? fm.mega65_name_input
                                     : fm.apollo_name_input;
  replace_unless_busy(fm, input, m.text);
  return {};
}

Task handle_connection(FileManager& fm, message::ConnectUltimate& m) {
  if (fm.connect_busy) return {};
  auto host =
      checked_host(fm, fm.ultimate_host_input, m.save, "Type the Ultimate's host name or address.");
  if (!host) return {};
  return connect_tasks::connect_ultimate_task(active_side(fm), m.save, std::move(*host), fm.router);
}

Task handle_connection(FileManager& fm, message::ConnectApollo& m) {
  if (fm.connect_busy) return {};
  auto host =
      checked_host(fm, fm.apollo_host_input, m.save, "Type the Apollo's host name or address.");
  if (!host) return {};
  return connect_tasks::connect_apollo_task(active_side(fm), m.save, std::move(*host), fm.router);
}

Task handle_connection(FileManager& fm, message::ConnectMega65& m) {
  if (fm.connect_busy) return {};
  if (trimmed(fm.mega65_tool_input).empty()) {
    fm.connect_error = notice_level1("Point this at mega65_ftp, inside M65Connect.app.");
    return {};
  }
  // Checked before the warning is shown, so the user does not confirm a connect that would then be
  // refused.
  if (m.save && !machines::shared_setup_writable(fm)) return {};
  if (fm.config.mega65 && fm.config.mega65->connect_warning_seen)
    return start_mega65_connect(fm, m.save);
  fm.connect_error.reset();
  // Shows the warning and remembers in the same number which button was pressed: 1 for Save &
  // Connect, 0 for a plain connect. No task starts until it is confirmed.
  fm.mega65_warning = m.save ? 1 : 0;
  return {};
}

Task handle_connection(FileManager& fm, message::ConfirmMega65Warning& m) {
  // One connect at a time: a second one's answer would clear the busy flag under the first.
  // The warning stays up until the running connect has answered.
  if (fm.connect_busy) return {};
  // Reads and hides the warning in one step, so a second confirm finds it hidden and starts
  // nothing.
  const std::uint8_t waiting = std::exchange(fm.mega65_warning, kMega65WarningHidden);
  if (waiting == kMega65WarningHidden) return {};
  // The choice is stored only when the settings could be read; otherwise the connect goes on and
  // the warning will be shown again next time.
  if (m.dont_show_again && !fm.config_read_error) {
    if (!fm.config.mega65) fm.config.mega65.emplace();
    fm.config.mega65->connect_warning_seen = true;
    save_config(fm);
  }
  return start_mega65_connect(fm, waiting == 1);
}

Task handle_connection(FileManager& fm, message::CancelMega65Warning&) {
  fm.mega65_warning = kMega65WarningHidden;
  return {};
}

Task handle_connection(FileManager& fm, message::UltimateConnected& m) {
  return connected(fm, m, MachineKind::c64u);
}
Task handle_connection(FileManager& fm, message::ApolloConnected& m) {
  return connected(fm, m, MachineKind::apollo);
}
Task handle_connection(FileManager& fm, message::Mega65Connected& m) {
  return connected(fm, m, MachineKind::mega65);
}

Task handle_connection(FileManager& fm, message::OpenConnectedTarget& m) {
  const ConnectedTarget* target = connected_target_by_key(fm, m.key);
  // An unknown key leaves the dialog open and the pane where it is.
  if (!target) return {};
  fm.overlay = kNoOverlay;
  return open_location(fm, active_side(fm), target->root.id);
}

// ---- Saved machines ----

Task handle_connection(FileManager& fm, message::ConnectSavedMachine& m) {
  return machines::connect_saved(fm, m.id);
}
Task handle_connection(FileManager& fm, message::EditSavedMachine& m) {
  machines::ask_remove_saved(fm, m.id);
  return {};
}
// The message carries no id, so which machine is meant must already be held in fm.
Task handle_connection(FileManager& fm, message::RemoveSavedMachine&) {
  machines::remove_saved(fm);
  return {};
}
Task handle_connection(FileManager& fm, message::CancelMachineEdit&) {
  fm.machine_review.reset();
  return {};
}
Task handle_connection(FileManager& fm, message::SaveUltimateMachine& m) {
  // The address serves as the name too, since this message brings no other.
  machines::remember_machine(fm, MachineKind::c64u, m.address, m.address, std::nullopt);
  return {};
}
Task handle_connection(FileManager& fm, message::SaveApolloMachine& m) {
  machines::remember_machine(fm, MachineKind::apollo, m.address, m.address, std::nullopt);
  return {};
}
Task handle_connection(FileManager& fm, message::SaveMega65Machine& m) {
  machines::remember_machine(fm, MachineKind::mega65, std::move(m.address), "MEGA65", std::nullopt);
  return {};
}

// ---- Disconnecting a retro machine ----

Task handle_connection(FileManager& fm, message::DisconnectRetroTarget&) {
  const Side side = active_side(fm);
  const std::string id = pane_of(fm, side).location.id.provider.text;
  if (!connected_target_by_key(fm, id)) {
    push_notice(fm, "The active pane is not inside a retro target.", 1);
    return {};
  }
  // The question shows only in the Connections dialog: from the Go menu, open it on the
  // target's section first.
  if (fm.overlay != kConnectionsOverlay) {
    message::OpenConnections open{side};
    static_cast<void>(handle_connection(fm, open));
    fm.connections_tab = retro_tab(id);
  }
  // Set after the dialog is opened, because opening it clears any pending question.
  fm.disconnect_confirm = DisconnectConfirm{disconnect::RetroTarget{id}, std::nullopt, false};
  return {};
}

Task handle_connection(FileManager& fm, message::ConfirmDisconnect&) {
  if (!fm.disconnect_confirm) return {};
  if (auto* mount = std::get_if<disconnect::RemoteMount>(&fm.disconnect_confirm->target))
    return confirm_remote_mount(fm, *fm.disconnect_confirm, *mount);
  // A copy, not a reference: confirm_retro_target resets the question that owns this string while
  // it is still running.
  const std::string id =
      std::get<disconnect::RetroTarget>(fm.disconnect_confirm->target).provider_id;
  return confirm_retro_target(fm, id);
}

Task handle_connection(FileManager& fm, message::CancelDisconnect&) {
  fm.disconnect_confirm.reset();
  return {};
}

// ---- Remote mounts ----

Task handle_connection(FileManager& fm, message::SshfsRemoteChanged& m) {
  // Ignored while an sshfs connect runs, because SaveSshfsConnection stores the text of these two
  // fields, not values carried by its message.
  if (!fm.sshfs_busy) fm.sshfs_remote_input = std::move(m.text);
  return {};
}
Task handle_connection(FileManager& fm, message::SshfsMountPointChanged& m) {
  if (!fm.sshfs_busy) fm.sshfs_mount_point_input = std::move(m.text);
  return {};
}

Task handle_connection(FileManager& fm, message::ConnectSavedSshfs& m) {
  // An index past the end, for example from a row that has since been removed, is ignored.
  if (m.index >= fm.config.sshfs_connections.size()) return {};
  const config::SshfsConnection& saved = fm.config.sshfs_connections[m.index];
  fm.sshfs_remote_input = saved.remote;
  fm.sshfs_mount_point_input = saved.mount_point;
  // Runs the ordinary connect message on the fields just filled, so saved and typed connections
  // share one path.
  return file_manager_update(fm, message::ConnectSshfs{});
}

Task handle_connection(FileManager& fm, message::OpenSshfsMountPoint& m) {
  if (m.index >= fm.config.sshfs_connections.size()) return {};
  fm.overlay = kNoOverlay;
  // The mount point is opened as a folder of the local provider, because a mounted share is
  // reached through the local file system.
  return open_location(fm, active_side(fm),
                       provider::LocationId{fm.local_provider->id(),
                                            fm.config.sshfs_connections[m.index].mount_point});
}

Task handle_connection(FileManager& fm, message::RemoveSshfsConnection& m) {
  if (fm.config_read_error) {
    push_notice(fm, "The unreadable config will not be overwritten.", 2);
    return {};
  }
  // Saving and rebuilding the rows happen only when an entry was really removed.
  if (config::remove_sshfs_connection(fm.config, m.index)) {
    save_config(fm);
    rebuild_sshfs_rows(fm);
  }
  return {};
}

Task handle_connection(FileManager& fm, message::DisconnectRemoteMount&) {
  // This build mounts nothing, so a local folder is never inside a remote mount.
  const provider::ProviderLocation& at = pane_of(fm, active_side(fm)).location;
  if (at.id.provider != fm.local_provider->id()) {
    push_notice(fm, std::string(provider::kForeignLocation), 2);
    return {};
  }
  push_notice(fm, "The active pane is not inside a remote mount.", 1);
  return {};
}

Task handle_connection(FileManager& fm, message::ConfirmDisconnectRemoteMount&) {
  if (!fm.disconnect_confirm) return {};
  auto* mount = std::get_if<disconnect::RemoteMount>(&fm.disconnect_confirm->target);
  // Acts on a mount question only; a pending retro question is left untouched, while
  // ConfirmDisconnect handles both kinds.
  if (!mount) return {};
  return confirm_remote_mount(fm, *fm.disconnect_confirm, *mount);
}

Task handle_connection(FileManager& fm, message::RemoteMountDisconnected& m) {
  if (!m.result) {
    // The question may have been cancelled while the unmount ran; then the error shows only as a
    // notice.
    if (fm.disconnect_confirm) {
      fm.disconnect_confirm->unmount_running = false;
      fm.disconnect_confirm->error = Notice{m.result.error(), 2};
    }
    push_notice(fm, std::move(m.result.error()), 2);
    return {};
  }
  fm.disconnect_confirm.reset();
  fm.overlay = kNoOverlay;
  std::vector<Task> tasks;
  for (Side side : m.result->sides) {
    pane::Pane& pane = pane_of(fm, side);
    pane::jump_to(pane, m.result->listed.location);
    // The entries are copied, not moved, because both panes may have been inside the mount and
    // need the same listing.
    pane::apply_listing(pane, m.result->listed.entries);
    tasks.push_back(record_location(fm, side));
  }
  push_notice(fm, std::move(m.result->text), 0);
  return Task::batch(std::move(tasks));
}

Task handle_connection(FileManager& fm, message::SaveSshfsConnection& m) {
  // Cleared before the result is looked at, so the fields can be edited again after a failure as
  // well.
  fm.sshfs_busy = false;
  if (!m.result) {
    fm.sshfs_error = Notice{m.result.error(), 2};
    push_notice(fm, std::move(m.result.error()), 2);
    return {};
  }
  if (fm.sshfs_remember) {
    config::save_sshfs_connection(fm.config, {fm.sshfs_remote_input, fm.sshfs_mount_point_input});
    save_config(fm);
  }
  fm.overlay = kNoOverlay;
  pane::navigate_to(pane_of(fm, m.side), std::move(m.result->listed.location));
  push_notice(fm, std::move(m.result->text), 0);
  std::vector<Task> tasks;
  tasks.push_back(record_location(fm, m.side));
  tasks.push_back(refresh_side(fm, m.side));
  return Task::batch(std::move(tasks));
}

}  // namespace app

/*
 * Applies one message to the File Manager's state and returns the task that should follow. Listing
 * results whose generation no longer matches their side are dropped first. The rest are visited by
 * a set of overloads that mostly pass the message to a handler of its own topic, with the state by
 * reference. The job bell count and the end of the notices panel are noted before the visit,
 * because the steps after it compare old with new and wrap the handler's task accordingly. A
 * handler may move data out of the message, which the update owns.
 */
#include "vessmer-file-manager/src/app/update.hpp"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/task.hpp"
#include "vessmer-file-manager/src/app/connections/connections.hpp"
#include "vessmer-file-manager/src/app/context/context_menu.hpp"
#include "vessmer-file-manager/src/app/file_operations/file_operations.hpp"
#include "vessmer-file-manager/src/app/file_operations/finished_jobs.hpp"
#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/app/hex/hex_viewer.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/keys/key_handling.hpp"
#include "vessmer-file-manager/src/app/keys/menu_updates.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/app/run/run_selected.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/app/settings/emulator_settings.hpp"
#include "vessmer-file-manager/src/app/settings/settings_updates.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"

namespace app {
namespace {

// One handler per message, in tag order.
struct Dispatch {
  // Held by reference, so a Dispatch is made for a single visit and the handlers change the
  // caller's state directly.
  FileManager& fm;

  // Messages that do nothing still need an overload: std::visit must be able to call one for each
  // alternative, and there is no catch-all here. A new message without an overload therefore stops
  // the build instead of being silently lost.
  Task operator()(message::Event&) {  // 0x00
    // Runtime events reach the File Manager through the host interface, never here.
    return {};
  }
  Task operator()(message::Quit& m) { return handle_close(fm, m); }  // 0x01
  Task operator()(message::CancelTransfersAndClose& m) { return handle_close(fm, m); }  // 0x02
  Task operator()(message::KeepOpen& m) { return handle_close(fm, m); }  // 0x03
  Task operator()(message::Nothing&) {                                   // 0x04
    return {};
  }
  // Reloaded, ChildrenListed, FolderOpened and ReloadedSelecting get this far only if is_stale
  // found their generation equal to the current one of their side.
  Task operator()(message::Reloaded& m) { return handle_navigation(fm, m); }  // 0x05
  Task operator()(message::ChildrenListed& m) { return handle_navigation(fm, m); }  // 0x06
  Task operator()(message::ActivateRow& m) {  // 0x07
    // A file row is the run actions'; any other row opens as a location.
    if (std::optional<Task> run = run::activated_file(fm, m)) return std::move(*run);
    // An empty optional, not an empty task, means the row was declined: a file whose action yields
    // no task still ends above. The same message is handed on here, so activated_file must leave
    // it intact when it declines.
    return handle_navigation(fm, m);
  }
  // Only the action is passed on, so what to run has to come from the state.
  Task operator()(message::Run& m) { return run::run_selected_file(fm, m.action); }  // 0x08
  Task operator()(message::Open& m) { return context_menu_message(fm, m.action); }   // 0x09
  Task operator()(message::OpenHexViewer& m) { return hex_viewer_message(fm, m.action); }  // 0x0a
  Task operator()(message::ToggleExpand& m) { return handle_navigation(fm, m); }  // 0x0b
  Task operator()(message::RowClicked& m) { return handle_navigation(fm, m); }  // 0x0c
  Task operator()(message::RowHovered& m) { return handle_navigation(fm, m); }  // 0x0d
  Task operator()(message::FocusSide& m) { return handle_navigation(fm, m); }  // 0x0e
  Task operator()(message::FolderOpened& m) { return handle_navigation(fm, m); }  // 0x0f
  Task operator()(message::GoParent& m) { return handle_navigation(fm, m); }  // 0x10
  Task operator()(message::GoBack& m) { return handle_navigation(fm, m); }  // 0x11
  Task operator()(message::GoForward& m) { return handle_navigation(fm, m); }  // 0x12
  Task operator()(message::ToggleHiddenFiles& m) { return handle_navigation(fm, m); }  // 0x13
  // The key press brings its own modifiers and hands those on; the ones kept by ModifiersChanged
  // are not used for this call.
  Task operator()(message::KeyPressed& m) { return handle_key(fm, m.key, m.modifiers); }  // 0x14
  Task operator()(message::WindowOpened& m) { return handle_settings(fm, m); }  // 0x15
  Task operator()(message::WindowResized& m) { return handle_settings(fm, m); }  // 0x16
  Task operator()(message::OpenGoToPicker& m) { return handle_navigation(fm, m); }  // 0x17
  Task operator()(message::PickerFilterChanged& m) { return handle_navigation(fm, m); }  // 0x18
  Task operator()(message::PickerChoose& m) { return handle_navigation(fm, m); }  // 0x19
  Task operator()(message::ClosePicker& m) { return handle_navigation(fm, m); }  // 0x1a
  Task operator()(message::OpenConnections& m) { return handle_connection(fm, m); }         // 0x1b
  Task operator()(message::ConnectionsTab& m) { return handle_connection(fm, m); }          // 0x1c
  Task operator()(message::CancelDisconnect& m) { return handle_connection(fm, m); }        // 0x1d
  Task operator()(message::ConnectSavedSshfs& m) { return handle_connection(fm, m); }       // 0x1e
  Task operator()(message::OpenSshfsMountPoint& m) { return handle_connection(fm, m); }     // 0x1f
  Task operator()(message::RemoveSshfsConnection& m) { return handle_connection(fm, m); }   // 0x20
  Task operator()(message::SshfsRemoteChanged& m) { return handle_connection(fm, m); }      // 0x21
  Task operator()(message::SshfsMountPointChanged& m) { return handle_connection(fm, m); }  // 0x22
  Task operator()(message::ConnectSshfs&) {  // 0x23
    // This build mounts no remote folders.
    return {};
  }
  Task operator()(message::DisconnectRemoteMount& m) { return handle_connection(fm, m); }  // 0x24
  Task operator()(message::ConfirmDisconnectRemoteMount& m) {
    return handle_connection(fm, m);
  }                                                                                          // 0x25
  Task operator()(message::SaveSshfsConnection& m) { return handle_connection(fm, m); }      // 0x26
  Task operator()(message::RemoteMountDisconnected& m) { return handle_connection(fm, m); }  // 0x27
  Task operator()(message::ConnectSavedMachine& m) { return handle_connection(fm, m); }      // 0x28
  Task operator()(message::EditSavedMachine& m) { return handle_connection(fm, m); }         // 0x29
  Task operator()(message::RemoveSavedMachine& m) { return handle_connection(fm, m); }       // 0x2a
  Task operator()(message::CancelMachineEdit& m) { return handle_connection(fm, m); }        // 0x2b
  Task operator()(message::MachineNameChanged& m) { return handle_connection(fm, m); }       // 0x2c
  Task operator()(message::OpenConnectedTarget& m) { return handle_connection(fm, m); }      // 0x2d
  Task operator()(message::SaveUltimateMachine& m) { return handle_connection(fm, m); }      // 0x2e
  Task operator()(message::UltimateHostChanged& m) { return handle_connection(fm, m); }      // 0x2f
  Task operator()(message::ConnectUltimate& m) { return handle_connection(fm, m); }          // 0x30
  Task operator()(message::DisconnectRetroTarget& m) { return handle_connection(fm, m); }    // 0x31
  Task operator()(message::ConfirmDisconnect& m) { return handle_connection(fm, m); }        // 0x32
  Task operator()(message::SaveApolloMachine& m) { return handle_connection(fm, m); }        // 0x33
  Task operator()(message::ApolloHostChanged& m) { return handle_connection(fm, m); }        // 0x34
  Task operator()(message::ConnectApollo& m) { return handle_connection(fm, m); }            // 0x35
  Task operator()(message::ApolloConnected& m) { return handle_connection(fm, m); }          // 0x36
  Task operator()(message::Mega65ToolChanged& m) { return handle_connection(fm, m); }        // 0x37
  Task operator()(message::Mega65AddressChanged& m) { return handle_connection(fm, m); }     // 0x38
  Task operator()(message::SaveMega65Machine& m) { return handle_connection(fm, m); }        // 0x39
  Task operator()(message::ConnectMega65& m) { return handle_connection(fm, m); }            // 0x3a
  Task operator()(message::ConfirmMega65Warning& m) { return handle_connection(fm, m); }     // 0x3b
  Task operator()(message::CancelMega65Warning& m) { return handle_connection(fm, m); }      // 0x3c
  Task operator()(message::Mega65Connected& m) { return handle_connection(fm, m); }          // 0x3d
  Task operator()(message::PaneScrolled& m) { return handle_navigation(fm, m); }  // 0x3e
  Task operator()(message::Ignored&) {                                                 // 0x3f
    return {};
  }
  Task operator()(message::SwapSides& m) { return handle_navigation(fm, m); }  // 0x40
  Task operator()(message::UltimateConnected& m) { return handle_connection(fm, m); }  // 0x41
  Task operator()(message::ToggleBookmark& m) { return handle_settings(fm, m); }          // 0x42
  Task operator()(message::ToggleNoticesPanel& m) { return handle_menu(fm, m); }  // 0x43
  // The handler need not scroll: if it brings the queue tab forward while a question waits,
  // reveal_panel_end adds the scroll after the visit.
  Task operator()(message::ShowPanelTab& m) { return handle_menu(fm, m); }              // 0x44
  // The tick itself is not passed on, as the handler works from the state alone. A question that
  // first shows up during a tick is noticed by comparing the panel before and after.
  Task operator()(message::QueueTick&) { return on_queue_tick(fm); }  // 0x45
  Task operator()(message::CancelJob& m) { return handle_file_operation(fm, m); }                    // 0x46
  Task operator()(message::ClearFinishedJobs& m) { return handle_file_operation(fm, m); }    // 0x47
  Task operator()(message::AnswerConflict& m) { return handle_file_operation(fm, m); }          // 0x48
  Task operator()(message::ConflictNameChanged& m) {
    return handle_file_operation(fm, m);
  }                                                // 0x49
  // Stored without a follow-up task, for code that has the state at hand but gets no modifiers
  // with its message.
  Task operator()(message::ModifiersChanged& m) {  // 0x4a
    fm.modifiers = m.modifiers;
    return {};
  }
  Task operator()(message::ShowDialog& m) { return handle_menu(fm, m); }              // 0x4b
  Task operator()(message::CloseDialog& m) { return handle_menu(fm, m); }            // 0x4c
  Task operator()(message::MenuBarPressed& m) { return handle_menu(fm, m); }      // 0x4d
  Task operator()(message::MenuTitleHovered& m) { return handle_menu(fm, m); }  // 0x4e
  Task operator()(message::MenuItemHovered& m) { return handle_menu(fm, m); }    // 0x4f
  Task operator()(message::MenuItemChosen& m) { return handle_menu(fm, m); }      // 0x50
  // The bar is switched first, so the task that reveals the active side's cursor row is built from
  // the state after the toggle.
  Task operator()(message::ToggleMenuBar& m) {                                           // 0x51
    toggle_menu_bar(fm, m.show);
    return pane::reveal_cursor(active_side(fm));
  }
  Task operator()(message::SelectAll& m) { return handle_navigation(fm, m); }  // 0x52
  Task operator()(message::SetTheme& m) { return handle_settings(fm, m); }        // 0x53
  Task operator()(message::NextTheme& m) { return handle_settings(fm, m); }      // 0x54
  Task operator()(message::TextSize& m) { return handle_settings(fm, m); }        // 0x55
  Task operator()(message::StartNew& m) { return handle_file_operation(fm, m); }        // 0x56
  Task operator()(message::StartRename& m) { return handle_file_operation(fm, m); }  // 0x57
  Task operator()(message::StartDelete& m) { return handle_file_operation(fm, m); }  // 0x58
  Task operator()(message::TransferToOtherPane& m) {
    return handle_file_operation(fm, m);
  }  // 0x59
  Task operator()(message::MutationNameChanged& m) {
    return handle_file_operation(fm, m);
  }                                                                                      // 0x5a
  Task operator()(message::DiskIdChanged& m) { return handle_file_operation(fm, m); }        // 0x5b
  Task operator()(message::DiskNameChanged& m) { return handle_file_operation(fm, m); }    // 0x5c
  Task operator()(message::DiskFormatChosen& m) { return handle_file_operation(fm, m); }  // 0x5d
  Task operator()(message::AmigaFilesystemChosen& m) {
    return handle_file_operation(fm, m);
  }                                                                                        // 0x5e
  Task operator()(message::ReloadedSelecting& m) { return handle_navigation(fm, m); }  // 0x5f
  Task operator()(message::ImportTypeChosen& m) { return handle_file_operation(fm, m); }    // 0x60
  Task operator()(message::ConfirmMutation& m) { return handle_file_operation(fm, m); }      // 0x61
  Task operator()(message::CursorMoved& m) { return handle_settings(fm, m); }  // 0x62
  Task operator()(message::StartColumnResize& m) { return handle_settings(fm, m); }  // 0x63
  Task operator()(message::EndColumnResize& m) { return handle_settings(fm, m); }  // 0x64
  Task operator()(message::ToggleColumn& m) { return handle_settings(fm, m); }          // 0x65
  Task operator()(message::SetExactSize& m) { return handle_settings(fm, m); }          // 0x66
  Task operator()(message::SettingsSection& m) {  // 0x67
    settings_page::choose_section(fm, m.section);
    return {};
  }
  Task operator()(message::CancelMutation& m) { return handle_file_operation(fm, m); }      // 0x68
  Task operator()(message::MutationFinished& m) { return handle_finished(fm, m); }  // 0x69
};

// What the notices panel shows at the end of its scroll area, where notices and the conflict
// question arrive: which tab shows (none while folded), how many notices came so far and
// whether a question waits.
struct PanelEnd {
  // 0 for the notices tab, 1 for the queue tab, empty while the panel is folded.
  std::optional<std::uint8_t> tab;
  // Compared only for a difference, so it has to be the running count of notices and not the
  // number still listed.
  std::uint64_t notices = 0;
  bool question = false;
};

// Takes a snapshot by value, so one made before the visit stays as it was while handlers change
// the state. No queue and a queue with an empty question both give false for the question.
PanelEnd panel_end(const FileManager& fm) {
  const auto* question = fm.queue ? queue::pending_question(*fm.queue) : nullptr;
  // The comparison folds notices_tab to 0 or 1: a stored 0 gives 0 and any other value gives 1,
  // the two values reveal_panel_end tests for.
  return {fm.notices_hidden ? std::nullopt : std::optional<std::uint8_t>(fm.notices_tab != 0),
          fm.notices_pushed, question != nullptr && question->has_value()};
}

// The area's end comes into view when a notice arrives on the notices tab, and on the queue tab
// when a question arrives or the tab comes forward with one waiting: below the rows that fill
// the area it would be out of sight, and the queue waits for its answer.
Task reveal_panel_end(const FileManager& fm, const PanelEnd& before, Task task) {
  const PanelEnd now = panel_end(fm);
  // An empty tab equals neither 0 nor 1, so a folded panel never scrolls. On the notices tab only
  // a changed count matters; merely switching to it does not scroll. On the queue tab, a question
  // waiting before and after scrolls if the tab was 0 or folded and is now 1, but not if it was 1
  // already. That keeps later messages from pulling the user back to the end while the same
  // question is open.
  const bool arrived = now.tab == 0   ? now.notices != before.notices
                       : now.tab == 1 ? now.question && (!before.question || before.tab != 1)
                                      : false;
  if (!arrived) return task;
  // Filled by push_back because a braced list has const elements, which a vector can only copy,
  // not move.
  std::vector<Task> both;
  both.push_back(std::move(task));
  // Infinity stands for the end at any content height, so the height need not be known here.
  both.push_back(toolkit::task::scroll_to_y<FileManagerMessage>(
      toolkit::WidgetId(kNoticesScrollId), std::numeric_limits<float>::infinity()));
  // The handler's task must go into the batch too; returning the scroll alone would lose the
  // handler's follow-up work.
  return Task::batch(std::move(both));
}

// Works for any message with a side and a generation. Each side has its own counter, so moving on
// in the left pane leaves results for the right one valid. With the left counter at 5, a left
// result stamped 4 is stale and one stamped 5 is not.
template <class M>
bool stale(const FileManager& fm, const M& m) {
  return m.generation != fm.nav_generation[index_of(m.side)];
}

}  // namespace

// Only the four listing results can be stale; everything else gives false. A new message that
// carries a generation has to be added here, or its late results will be applied to whatever the
// pane shows by then. The message is only read, so asking does not use it up.
bool is_stale(const FileManager& fm, const FileManagerMessage& message) {
  if (const auto* m = std::get_if<message::Reloaded>(&message)) return stale(fm, *m);
  if (const auto* m = std::get_if<message::ChildrenListed>(&message)) return stale(fm, *m);
  if (const auto* m = std::get_if<message::FolderOpened>(&message)) return stale(fm, *m);
  if (const auto* m = std::get_if<message::ReloadedSelecting>(&message)) return stale(fm, *m);
  return false;
}

// Takes the message by value, so handlers can move strings and lists out of it without touching
// the caller's copy.
Task file_manager_update(FileManager& fm, FileManagerMessage message) {
  // Comes before anything else, so a stale result changes no state and starts no task.
  if (is_stale(fm, message)) return {};
  // This count and the panel snapshot must be read before the visit; read afterwards they would
  // already include what the handler did, and no change would show.
  const std::uint64_t seen = job_bell_count(fm);
  const PanelEnd panel = panel_end(fm);
  // The cast binds to the variant inside the message without copying it, and as a non-const
  // lvalue, which the overloads' reference parameters require.
  Task task = std::visit(Dispatch{fm}, static_cast<FileManagerMessageVariant&>(message));
  // The panel is compared first, as its result is an argument; watch_jobs then receives the
  // handler's task, with the scroll if one was added, and the earlier bell count.
  return watch_jobs(fm, seen, reveal_panel_end(fm, panel, std::move(task)));
}

}  // namespace app

/*
 * Turns each File Manager message into one call on the state and passes back the task that call
 * produces. A message is first checked against the navigation generation of its side, and an
 * outdated listing answer ends there with an empty task. Otherwise std::visit picks the Dispatch
 * overload for the type the variant holds. Most overloads only forward the state and the message
 * to the handler of their concern; some do a small step in place, and others answer with a refusal
 * notice or with nothing. The state is shared by reference throughout, so changes are made in
 * place and the returned task carries only the follow-up work.
 */
#include "vessmer-file-manager/src/app/update.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vessmer-file-manager/src/app/emulator_settings.hpp"
#include "vessmer-file-manager/src/app/file_operations.hpp"
#include "vessmer-file-manager/src/app/finished_jobs.hpp"
#include "vessmer-file-manager/src/app/host.hpp"
#include "vessmer-file-manager/src/app/menu_updates.hpp"
#include "vessmer-file-manager/src/app/navigation.hpp"
#include "vessmer-file-manager/src/app/run_selected.hpp"
#include "vessmer-file-manager/src/app/settings.hpp"
#include "vessmer-file-manager/src/app/settings_updates.hpp"

namespace app {
namespace {

// One handler per message, in tag order. A message whose handling is not built yet leaves one
// refusal notice naming it; what the runtime sends unasked (pointer moves, modifier changes,
// keys, window sizes, button releases) never does.
struct Dispatch {
  // A reference, so what a handler changes is the caller's state; a Dispatch lives only for one
  // visit. The overloads are told apart by parameter type alone, so their order and the tag
  // numbers beside them have no effect on which one runs. There is no catch-all overload:
  // std::visit needs a valid call for every alternative, so a message type added to the variant
  // without an overload here stops the build. Non-const reference parameters also keep a message
  // from being converted to another type on the way.
  FileManager& fm;

  // Adds the notice to the state and gives back an empty task, so the refused message has no other
  // effect. The name is copied into a std::string first because the text is put together with
  // string's operator+. For example, "OpenHexViewer" leaves "OpenHexViewer is not built yet.".
  // Callers spell the name by hand and nothing ties it to the type, so renaming a message means
  // changing the literal as well.
  Task not_built(std::string_view name) {
    push_notice(fm, std::string(name) + " is not built yet.", 1);
    return {};
  }

  Task operator()(message::Event&) {  // 0x00
    // Runtime events reach the File Manager through the host interface, never here.
    return {};
  }
  // The three messages about closing share handle_close, and each passes itself along, so its type
  // tells the handler which one came.
  Task operator()(message::Quit& m) { return handle_close(fm, m); }  // 0x01
  Task operator()(message::CancelTransfersAndClose& m) { return handle_close(fm, m); }  // 0x02
  Task operator()(message::KeepOpen& m) { return handle_close(fm, m); }  // 0x03
  Task operator()(message::Nothing&) {                                   // 0x04
    return {};
  }
  // When called through file_manager_update, this sees only a listing whose generation is still
  // current for its side. The same holds for ChildrenListed, FolderOpened and ReloadedSelecting.
  Task operator()(message::Reloaded& m) { return handle_navigation(fm, m); }  // 0x05
  Task operator()(message::ChildrenListed& m) { return handle_navigation(fm, m); }  // 0x06
  Task operator()(message::ActivateRow& m) { return handle_navigation(fm, m); }  // 0x07
  // Only the action is handed on; the message itself goes no further.
  Task operator()(message::Run& m) { return run::run_selected_file(fm, m.action); }  // 0x08
  // The action is itself a variant, and just one of its alternatives is dealt with. If it holds
  // context::Opened, get_if yields a pointer, the result is reported and the method returns
  // without a notice. For any other alternative get_if yields null and control falls through to
  // the refusal.
  Task operator()(message::Open& m) {                                                // 0x09
    if (const auto* opened = std::get_if<context::Opened>(&m.action)) {
      run::report_opened(fm, *opened);
      return {};
    }
    return not_built("Open");
  }
  Task operator()(message::OpenHexViewer&) { return not_built("OpenHexViewer"); }          // 0x0a
  Task operator()(message::ToggleExpand& m) { return handle_navigation(fm, m); }  // 0x0b
  Task operator()(message::RowClicked& m) { return handle_navigation(fm, m); }  // 0x0c
  Task operator()(message::RowHovered& m) { return handle_navigation(fm, m); }  // 0x0d
  Task operator()(message::FocusSide& m) { return handle_navigation(fm, m); }  // 0x0e
  Task operator()(message::FolderOpened& m) { return handle_navigation(fm, m); }  // 0x0f
  Task operator()(message::GoParent& m) { return handle_navigation(fm, m); }  // 0x10
  Task operator()(message::GoBack& m) { return handle_navigation(fm, m); }  // 0x11
  Task operator()(message::GoForward& m) { return handle_navigation(fm, m); }  // 0x12
  Task operator()(message::ToggleHiddenFiles& m) { return handle_navigation(fm, m); }  // 0x13
  Task operator()(message::KeyPressed&) {                                                  // 0x14
    return {};
  }
  Task operator()(message::WindowOpened& m) { return handle_settings(fm, m); }  // 0x15
  Task operator()(message::WindowResized& m) { return handle_settings(fm, m); }  // 0x16
  Task operator()(message::OpenGoToPicker& m) { return handle_navigation(fm, m); }  // 0x17
  Task operator()(message::PickerFilterChanged& m) { return handle_navigation(fm, m); }  // 0x18
  Task operator()(message::PickerChoose& m) { return handle_navigation(fm, m); }  // 0x19
  Task operator()(message::ClosePicker& m) { return handle_navigation(fm, m); }  // 0x1a
  // The connection messages that end in not_built leave their parameter unnamed because nothing in
  // them is read; whatever they carry is dropped with the message.
  Task operator()(message::OpenConnections&) { return not_built("OpenConnections"); }      // 0x1b
  Task operator()(message::ConnectionsTab&) { return not_built("ConnectionsTab"); }        // 0x1c
  Task operator()(message::CancelDisconnect&) { return not_built("CancelDisconnect"); }    // 0x1d
  Task operator()(message::ConnectSavedSshfs&) { return not_built("ConnectSavedSshfs"); }  // 0x1e
  Task operator()(message::OpenSshfsMountPoint&) {
    return not_built("OpenSshfsMountPoint");
  }  // 0x1f
  Task operator()(message::RemoveSshfsConnection&) {
    return not_built("RemoveSshfsConnection");
  }                                                                                          // 0x20
  Task operator()(message::SshfsRemoteChanged&) { return not_built("SshfsRemoteChanged"); }  // 0x21
  Task operator()(message::SshfsMountPointChanged&) {
    return not_built("SshfsMountPointChanged");
  }                                          // 0x22
  Task operator()(message::ConnectSshfs&) {  // 0x23
    // This build mounts no remote folders.
    return {};
  }
  Task operator()(message::DisconnectRemoteMount&) {
    return not_built("DisconnectRemoteMount");
  }  // 0x24
  Task operator()(message::ConfirmDisconnectRemoteMount&) {
    return not_built("ConfirmDisconnectRemoteMount");
  }  // 0x25
  Task operator()(message::SaveSshfsConnection&) {
    return not_built("SaveSshfsConnection");
  }  // 0x26
  Task operator()(message::RemoteMountDisconnected&) {
    return not_built("RemoteMountDisconnected");
  }  // 0x27
  Task operator()(message::ConnectSavedMachine&) {
    return not_built("ConnectSavedMachine");
  }                                                                                          // 0x28
  Task operator()(message::EditSavedMachine&) { return not_built("EditSavedMachine"); }      // 0x29
  Task operator()(message::RemoveSavedMachine&) { return not_built("RemoveSavedMachine"); }  // 0x2a
  Task operator()(message::CancelMachineEdit&) { return not_built("CancelMachineEdit"); }    // 0x2b
  Task operator()(message::MachineNameChanged&) { return not_built("MachineNameChanged"); }  // 0x2c
  Task operator()(message::OpenConnectedTarget&) {
    return not_built("OpenConnectedTarget");
  }  // 0x2d
  Task operator()(message::SaveUltimateMachine&) {
    return not_built("SaveUltimateMachine");
  }  // 0x2e
  Task operator()(message::UltimateHostChanged&) {
    return not_built("UltimateHostChanged");
  }                                                                                    // 0x2f
  Task operator()(message::ConnectUltimate&) { return not_built("ConnectUltimate"); }  // 0x30
  Task operator()(message::DisconnectRetroTarget&) {
    return not_built("DisconnectRetroTarget");
  }                                                                                        // 0x31
  Task operator()(message::ConfirmDisconnect&) { return not_built("ConfirmDisconnect"); }  // 0x32
  Task operator()(message::SaveApolloMachine&) { return not_built("SaveApolloMachine"); }  // 0x33
  Task operator()(message::ApolloHostChanged&) { return not_built("ApolloHostChanged"); }  // 0x34
  Task operator()(message::ConnectApollo&) { return not_built("ConnectApollo"); }          // 0x35
  Task operator()(message::ApolloConnected&) { return not_built("ApolloConnected"); }      // 0x36
  Task operator()(message::Mega65ToolChanged&) { return not_built("Mega65ToolChanged"); }  // 0x37
  Task operator()(message::Mega65AddressChanged&) {
    return not_built("Mega65AddressChanged");
  }                                                                                        // 0x38
  Task operator()(message::SaveMega65Machine&) { return not_built("SaveMega65Machine"); }  // 0x39
  Task operator()(message::ConnectMega65&) { return not_built("ConnectMega65"); }          // 0x3a
  Task operator()(message::ConfirmMega65Warning&) {
    return not_built("ConfirmMega65Warning");
  }  // 0x3b
  Task operator()(message::CancelMega65Warning&) {
    return not_built("CancelMega65Warning");
  }                                                                                    // 0x3c
  Task operator()(message::Mega65Connected&) { return not_built("Mega65Connected"); }  // 0x3d
  // Scrolling belongs with navigation, although it stands between connection messages because of
  // its tag.
  Task operator()(message::PaneScrolled& m) { return handle_navigation(fm, m); }  // 0x3e
  Task operator()(message::Ignored&) {                                                 // 0x3f
    return {};
  }
  Task operator()(message::SwapSides& m) { return handle_navigation(fm, m); }  // 0x40
  Task operator()(message::UltimateConnected&) { return not_built("UltimateConnected"); }    // 0x41
  Task operator()(message::ToggleBookmark& m) { return handle_settings(fm, m); }          // 0x42
  Task operator()(message::ToggleNoticesPanel& m) { return handle_menu(fm, m); }  // 0x43
  Task operator()(message::ShowPanelTab& m) { return handle_menu(fm, m); }              // 0x44
  // The tick is only a signal: on_queue_tick gets the state alone and decides from it what to do,
  // and its task goes back to the caller.
  Task operator()(message::QueueTick&) { return on_queue_tick(fm); }  // 0x45
  Task operator()(message::CancelJob& m) { return handle_file_operation(fm, m); }                    // 0x46
  Task operator()(message::ClearFinishedJobs& m) { return handle_file_operation(fm, m); }    // 0x47
  Task operator()(message::AnswerConflict& m) { return handle_file_operation(fm, m); }          // 0x48
  Task operator()(message::ConflictNameChanged& m) {
    return handle_file_operation(fm, m);
  }                                                // 0x49
  // Replaces the remembered modifiers outright instead of merging them, so each message has to
  // carry the complete set. From then on, anything given the state can read them.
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
  // Passes on the wanted visibility from the message. No task is taken from the call, so the empty
  // one is supplied here.
  Task operator()(message::ToggleMenuBar& m) {                                           // 0x51
    toggle_menu_bar(fm, m.show);
    return {};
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
  // Cursor moves go to the same handler family as the start and end of a column resize.
  Task operator()(message::CursorMoved& m) { return handle_settings(fm, m); }  // 0x62
  Task operator()(message::StartColumnResize& m) { return handle_settings(fm, m); }  // 0x63
  Task operator()(message::EndColumnResize& m) { return handle_settings(fm, m); }  // 0x64
  Task operator()(message::ToggleColumn& m) { return handle_settings(fm, m); }          // 0x65
  Task operator()(message::SetExactSize& m) { return handle_settings(fm, m); }          // 0x66
  // Goes straight to the settings page with the chosen section, and no further work follows.
  Task operator()(message::SettingsSection& m) {  // 0x67
    settings_page::choose_section(fm, m.section);
    return {};
  }
  Task operator()(message::CancelMutation& m) { return handle_file_operation(fm, m); }      // 0x68
  // Goes to handle_finished and not to handle_file_operation like the other mutation messages. It
  // is not among the types is_stale looks at, so a finished job is handled even if its side has
  // navigated since it began.
  Task operator()(message::MutationFinished& m) { return handle_finished(fm, m); }  // 0x69
};

// Works for any message with a side and a generation. Each side has its own counter, so navigating
// in one side does not outdate an answer meant for the other.
template <class M>
bool stale(const FileManager& fm, const M& m) {
  // The test is for inequality, not for being older: with the side's counter at 7, an answer
  // carrying 6 is stale and one carrying 7 is kept.
  return m.generation != fm.nav_generation[index_of(m.side)];
}

}  // namespace

// Tries the listing answers one type at a time; get_if gives null for every type but the one held,
// so at most one comparison is made. The list is kept by hand: a new message with a generation
// must be added here, or it falls through to false and is dispatched however old it is.
bool is_stale(const FileManager& fm, const FileManagerMessage& message) {
  if (const auto* m = std::get_if<message::Reloaded>(&message)) return stale(fm, *m);
  if (const auto* m = std::get_if<message::ChildrenListed>(&message)) return stale(fm, *m);
  if (const auto* m = std::get_if<message::FolderOpened>(&message)) return stale(fm, *m);
  if (const auto* m = std::get_if<message::ReloadedSelecting>(&message)) return stale(fm, *m);
  return false;
}

// The message is taken by value, so handlers may change it or move parts out of it without
// touching the caller's object. It ends with this call, so a returned task must own what it needs
// and not refer back into the message.
Task file_manager_update(FileManager& fm, FileManagerMessage message) {
  // Has to come before the visit, since the overloads make no such check themselves and would hand
  // an outdated listing to the navigation handler. The drop is silent: no notice, no change to the
  // state.
  if (is_stale(fm, message)) return {};
  // The cast presents the message as its plain variant and as an lvalue, which the overloads'
  // non-const references need in order to bind. Every overload returns Task, as std::visit
  // requires one common result type.
  return std::visit(Dispatch{fm}, static_cast<FileManagerMessageVariant&>(message));
}

}  // namespace app

// The File Manager's one message type: every menu choice, key, click, text edit, window and
// pointer event, timer tick and job result reaches the update as one of these variants, whose
// declaration order gives their tags 0x00 to 0x69. A result is the success value or a one-line
// error text shown unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/alternative_position.hpp"
#include "toolkit/src/event.hpp"
#include "toolkit/src/keyboard.hpp"
#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/approval/records.hpp"
#include "vessmer-file-manager/src/config/config.hpp"
#include "vessmer-file-manager/src/hex/hex_load.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/queue/job_state.hpp"
#include "vessmer-file-manager/src/run/run_action.hpp"
#include "zqm-core/src/ui/boxed.hpp"

namespace app {

class FileManagerMessage;

template <class T>
using Result = std::expected<T, std::string>;
using Entries = std::vector<provider::ProviderEntry>;

// The row context menu's sub-messages.
namespace context {
struct OpenOnRow {  // 0
  provider::EntryId entry;
  Side side = Side::Left;
};
struct HeadRead {  // 1
  provider::EntryId entry;
  provider::ProviderResult<std::string> bytes;
};
struct HoverItem {  // 2
  std::uint64_t index = 0;
};
struct CloseMenu {};  // 3
struct ChooseItem {   // 4
  // A copy of the choice copies the message it carries.
  context_menu::Boxed<FileManagerMessage> message;
};
struct OpenWithDefaultApp {  // 5
  Side side = Side::Left;
};
struct Opened {  // 6
  std::string name;
  std::optional<std::string> error;
};
using ContextAction =
    std::variant<OpenOnRow, HeadRead, HoverItem, CloseMenu, ChooseItem, OpenWithDefaultApp, Opened>;
}  // namespace context

// The hex viewer's sub-messages.
namespace hex {
struct OpenOn {
  Side side = Side::Left;
};
// At most the first bytes of the file, and whether they are all of it.
using HexBytes = ::hex::HexHead;
struct Loaded {
  std::uint64_t generation = 0;
  Result<HexBytes> result;
};
// The dump's scroll area as it reports itself: a relative offset when it gives one, else the
// absolute one.
struct Scrolled {
  std::optional<float> relative;
  float absolute = 0;
  float content_height = 0;
  float viewport_height = 0;
};
using HexAction = std::variant<OpenOn, Loaded, Scrolled>;
}  // namespace hex

// A mount point with its rows and the success text.
struct MountedFolder {
  ListedLocation listed;
  std::string text;
};
// The folder above a mount point that went away, its rows, the success text and the sides
// that showed the mount.
struct UnmountedFolder {
  ListedLocation listed;
  std::string text;
  std::vector<Side> sides;
};
// A connected machine with its root and the root's rows.
struct ConnectedRoot {
  ConnectedTarget target;
  ListedLocation listed;
};

namespace message {

struct Event {  // 0x00
  bool captured = false;
  toolkit::Event event;
};
struct Quit {};                     // 0x01
struct CancelTransfersAndClose {};  // 0x02
struct KeepOpen {};                 // 0x03
struct Nothing {};                  // 0x04
struct Reloaded {                   // 0x05
  Side side = Side::Left;
  std::uint64_t generation = 0;
  Result<Entries> result;
};
struct ChildrenListed {  // 0x06
  Side side = Side::Left;
  std::uint64_t generation = 0;
  Result<Entries> result;
  provider::EntryId folder;
};
struct ActivateRow {  // 0x07
  Side side = Side::Left;
  provider::EntryId entry;
};
struct Run {  // 0x08
  run::RunAction action;
};
struct Open {  // 0x09
  context::ContextAction action;
};
struct OpenHexViewer {  // 0x0a
  hex::HexAction action;
};
struct ToggleExpand {  // 0x0b
  Side side = Side::Left;
  provider::EntryId folder;
};
struct RowClicked {  // 0x0c
  Side side = Side::Left;
  provider::EntryId entry;
};
struct RowHovered {  // 0x0d
  Side side = Side::Left;
  std::optional<provider::EntryId> entry;
};
struct FocusSide {  // 0x0e
  Side side = Side::Left;
};
struct FolderOpened {  // 0x0f
  Side side = Side::Left;
  std::uint64_t generation = 0;
  Result<ListedLocation> result;
};
struct GoParent {  // 0x10
  Side side = Side::Left;
};
struct GoBack {  // 0x11
  Side side = Side::Left;
};
struct GoForward {  // 0x12
  Side side = Side::Left;
};
struct ToggleHiddenFiles {  // 0x13
  Side side = Side::Left;
};
struct KeyPressed {  // 0x14
  std::uint32_t modifiers = 0;
  toolkit::Key key;
};
struct WindowOpened {  // 0x15
  float width = 0;
  float height = 0;
};
struct WindowResized {  // 0x16
  float width = 0;
  float height = 0;
};
struct OpenGoToPicker {  // 0x17
  Side side = Side::Left;
};
struct PickerFilterChanged {  // 0x18
  std::string text;
};
struct PickerChoose {  // 0x19
  config::Place place;
};
struct ClosePicker {};    // 0x1a
struct OpenConnections {  // 0x1b
  Side side = Side::Left;
};
struct ConnectionsTab {  // 0x1c
  std::uint8_t tab = 0;
};
struct CancelDisconnect {};  // 0x1d
struct ConnectSavedSshfs {   // 0x1e
  std::uint64_t index = 0;
};
struct OpenSshfsMountPoint {  // 0x1f
  std::uint64_t index = 0;
};
struct RemoveSshfsConnection {  // 0x20
  std::uint64_t index = 0;
};
struct SshfsRemoteChanged {  // 0x21
  std::string text;
};
struct SshfsMountPointChanged {  // 0x22
  std::string text;
};
struct ConnectSshfs {};                  // 0x23
struct DisconnectRemoteMount {};         // 0x24
struct ConfirmDisconnectRemoteMount {};  // 0x25
struct SaveSshfsConnection {             // 0x26
  Side side = Side::Left;
  Result<MountedFolder> result;
};
struct RemoteMountDisconnected {  // 0x27
  Result<UnmountedFolder> result;
};
struct ConnectSavedMachine {  // 0x28
  std::string id;
};
struct EditSavedMachine {  // 0x29
  std::string id;
};
struct RemoveSavedMachine {};  // 0x2a
struct CancelMachineEdit {};   // 0x2b
struct MachineNameChanged {    // 0x2c
  std::uint8_t kind = 0;       // 0 C64 Ultimate, 1 MEGA65, 2 Apollo
  std::string text;
};
struct OpenConnectedTarget {  // 0x2d
  std::string key;
};
struct SaveUltimateMachine {  // 0x2e
  std::string address;
};
struct UltimateHostChanged {  // 0x2f
  std::string text;
};
struct ConnectUltimate {  // 0x30
  bool save = false;
};
struct DisconnectRetroTarget {};  // 0x31
struct ConfirmDisconnect {};      // 0x32
struct SaveApolloMachine {        // 0x33
  std::string address;
};
struct ApolloHostChanged {  // 0x34
  std::string text;
};
struct ConnectApollo {  // 0x35
  bool save = false;
};
struct ApolloConnected {  // 0x36
  Side side = Side::Left;
  bool save = false;
  Result<ConnectedRoot> result;
};
struct Mega65ToolChanged {  // 0x37
  std::string text;
};
struct Mega65AddressChanged {  // 0x38
  std::string text;
};
struct SaveMega65Machine {  // 0x39
  std::optional<std::string> address;
};
struct ConnectMega65 {  // 0x3a
  bool save = false;
};
struct ConfirmMega65Warning {  // 0x3b
  bool dont_show_again = false;
};
struct CancelMega65Warning {};  // 0x3c
struct Mega65Connected {        // 0x3d
  Side side = Side::Left;
  bool save = false;
  Result<ConnectedRoot> result;
};
struct PaneScrolled {  // 0x3e
  Side side = Side::Left;
};
struct Ignored {};          // 0x3f
struct SwapSides {};        // 0x40
struct UltimateConnected {  // 0x41
  Side side = Side::Left;
  bool save = false;
  Result<ConnectedRoot> result;
};
struct ToggleBookmark {  // 0x42
  Side side = Side::Left;
};
struct ToggleNoticesPanel {};  // 0x43
struct ShowPanelTab {          // 0x44
  std::uint8_t tab = 0;        // 0 notices, 1 queue
};
struct QueueTick {};  // 0x45
struct CancelJob {    // 0x46
  std::uint64_t job = 0;
};
struct ClearFinishedJobs {};  // 0x47
struct AnswerConflict {       // 0x48
  queue::ConflictChoice choice;
};
struct ConflictNameChanged {  // 0x49
  std::string text;
};
struct ModifiersChanged {  // 0x4a
  std::uint32_t modifiers = 0;
};
struct ShowDialog {  // 0x4b
  std::uint8_t dialog = 0;
};
struct CloseDialog {};   // 0x4c
struct MenuBarPressed {  // 0x4d
  std::optional<std::uint64_t> menu;
};
struct MenuTitleHovered {  // 0x4e
  std::uint64_t menu = 0;
};
struct MenuItemHovered {  // 0x4f
  std::uint64_t item = 0;
};
struct MenuItemChosen {  // 0x50
  std::uint64_t menu = 0;
  std::uint64_t item = 0;
};
struct ToggleMenuBar {  // 0x51
  bool show = false;
};
struct SelectAll {  // 0x52
  Side side = Side::Left;
};
struct SetTheme {  // 0x53
  std::string name;
};
struct NextTheme {};      // 0x54
struct TextSize {         // 0x55
  std::uint8_t step = 0;  // 0 larger, 1 smaller, 2 default
};
struct StartNew {  // 0x56
  Side side = Side::Left;
  std::uint8_t kind = 0;  // 0 file, 1 folder, 2 disk image
};
struct StartRename {  // 0x57
  Side side = Side::Left;
};
struct StartDelete {  // 0x58
  Side side = Side::Left;
};
struct TransferToOtherPane {  // 0x59
  Side side = Side::Left;
  std::uint8_t operation = 0;  // 0 copy, 1 move
};
struct MutationNameChanged {  // 0x5a
  std::string text;
};
struct DiskIdChanged {  // 0x5b
  std::string text;
};
struct DiskNameChanged {  // 0x5c
  std::string text;
};
struct DiskFormatChosen {   // 0x5d
  std::uint8_t format = 0;  // 0 D64, 1 D81, 2 ADF
};
struct AmigaFilesystemChosen {  // 0x5e
  std::uint8_t filesystem = 0;  // 0 OFS, 1 FFS
};
struct ReloadedSelecting {  // 0x5f
  Side side = Side::Left;
  std::uint64_t generation = 0;
  Result<Entries> result;
  provider::EntryId entry;
};
struct ImportTypeChosen {  // 0x60
  std::uint8_t type = 0;   // 0 PRG, 1 SEQ, 2 USR
};
struct ConfirmMutation {};  // 0x61
struct CursorMoved {        // 0x62
  float x = 0;
  float y = 0;
};
struct StartColumnResize {  // 0x63
  std::uint8_t column = 0;
  float width = 0;
};
struct EndColumnResize {};  // 0x64
struct ToggleColumn {       // 0x65
  std::uint8_t column = 0;
};
struct SetExactSize {  // 0x66
  bool on = false;
};
struct SettingsSection {  // 0x67
  std::uint8_t section = 0;
};
struct CancelMutation {};  // 0x68
struct MutationFinished {  // 0x69
  Side side = Side::Left;
  Result<std::string> result;
  approval::FileChanges changes;
};

}  // namespace message

using FileManagerMessageVariant = std::variant<
    message::Event, message::Quit, message::CancelTransfersAndClose, message::KeepOpen,
    message::Nothing, message::Reloaded, message::ChildrenListed, message::ActivateRow,
    message::Run, message::Open, message::OpenHexViewer, message::ToggleExpand, message::RowClicked,
    message::RowHovered, message::FocusSide, message::FolderOpened, message::GoParent,
    message::GoBack, message::GoForward, message::ToggleHiddenFiles, message::KeyPressed,
    message::WindowOpened, message::WindowResized, message::OpenGoToPicker,
    message::PickerFilterChanged, message::PickerChoose, message::ClosePicker,
    message::OpenConnections, message::ConnectionsTab, message::CancelDisconnect,
    message::ConnectSavedSshfs, message::OpenSshfsMountPoint, message::RemoveSshfsConnection,
    message::SshfsRemoteChanged, message::SshfsMountPointChanged, message::ConnectSshfs,
    message::DisconnectRemoteMount, message::ConfirmDisconnectRemoteMount,
    message::SaveSshfsConnection, message::RemoteMountDisconnected, message::ConnectSavedMachine,
    message::EditSavedMachine, message::RemoveSavedMachine, message::CancelMachineEdit,
    message::MachineNameChanged, message::OpenConnectedTarget, message::SaveUltimateMachine,
    message::UltimateHostChanged, message::ConnectUltimate, message::DisconnectRetroTarget,
    message::ConfirmDisconnect, message::SaveApolloMachine, message::ApolloHostChanged,
    message::ConnectApollo, message::ApolloConnected, message::Mega65ToolChanged,
    message::Mega65AddressChanged, message::SaveMega65Machine, message::ConnectMega65,
    message::ConfirmMega65Warning, message::CancelMega65Warning, message::Mega65Connected,
    message::PaneScrolled, message::Ignored, message::SwapSides, message::UltimateConnected,
    message::ToggleBookmark, message::ToggleNoticesPanel, message::ShowPanelTab, message::QueueTick,
    message::CancelJob, message::ClearFinishedJobs, message::AnswerConflict,
    message::ConflictNameChanged, message::ModifiersChanged, message::ShowDialog,
    message::CloseDialog, message::MenuBarPressed, message::MenuTitleHovered,
    message::MenuItemHovered, message::MenuItemChosen, message::ToggleMenuBar, message::SelectAll,
    message::SetTheme, message::NextTheme, message::TextSize, message::StartNew,
    message::StartRename, message::StartDelete, message::TransferToOtherPane,
    message::MutationNameChanged, message::DiskIdChanged, message::DiskNameChanged,
    message::DiskFormatChosen, message::AmigaFilesystemChosen, message::ReloadedSelecting,
    message::ImportTypeChosen, message::ConfirmMutation, message::CursorMoved,
    message::StartColumnResize, message::EndColumnResize, message::ToggleColumn,
    message::SetExactSize, message::SettingsSection, message::CancelMutation,
    message::MutationFinished>;

// A class over the variant whose construction, copy, move, assignments and destructor happen
// in message.cpp: left to the variant, every file that makes or copies a message would build
// each of the alternatives' constructors. std::visit and std::get take it as the variant it is.
class FileManagerMessage : public FileManagerMessageVariant {
 public:
  FileManagerMessage();
  template <class T, class A = std::remove_cvref_t<T>>
  requires(toolkit::alternative_position<A, FileManagerMessageVariant> <
           std::variant_size_v<FileManagerMessageVariant>) FileManagerMessage(T&& alternative)
      : FileManagerMessage() {  // NOLINT(google-explicit-constructor)
    A value(std::forward<T>(alternative));
    place(toolkit::alternative_position<A, FileManagerMessageVariant>, &value);
  }
  FileManagerMessage(const FileManagerMessage&);
  FileManagerMessage(FileManagerMessage&&) noexcept;
  FileManagerMessage& operator=(const FileManagerMessage&);
  FileManagerMessage& operator=(FileManagerMessage&&) noexcept;
  ~FileManagerMessage();

  // What an enabled item of the row menu sends: the choice that closes the menu and then
  // applies `action`.
  static FileManagerMessage context_pick(FileManagerMessage action);

 private:
  // Moves the alternative at `position`, which `value` points to, into this message.
  void place(std::size_t position, void* value) noexcept;
};

// The message's tag: its variant's position in the declaration order.
[[nodiscard]] inline std::uint8_t tag(const FileManagerMessage& message) {
  return static_cast<std::uint8_t>(message.index());
}

}  // namespace app

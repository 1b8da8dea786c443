// The one message type of the editor window: every input event, widget gesture, timer tick
// and finished background task becomes one of these 116 values, in this fixed order, and is
// handed to the editor's update. Payloads are owned by the message; heavy ones are shared
// immutable values, so a message stays cheap to copy through the toolkit's tasks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "toolkit/src/alternative_position.hpp"
#include "toolkit/src/event.hpp"
#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/syntax_choice.hpp"

namespace editor_app {

// Defined with the file access (io_types.hpp) and with saving.
struct FileAccessPayload;
struct AfterSave;

// Window input of the editor's surfaces: pointer and window events, and the keyboard.
using InputEvent = std::variant<toolkit::Event, toolkit::KeyPressed, toolkit::KeyReleased,
                                toolkit::ModifiersChanged>;

namespace message {
struct Event {  // 0
  InputEvent event;
};
struct KeyChord {  // 1
  std::string chord;
};
struct PanePointerMoved {  // 2
  toolkit::Point position;
  std::uint32_t pane = 0;
};
struct PointerMoved {  // 3
  toolkit::Point position;
};
struct PanePointerLeft {};  // 4
struct PromptSave {};       // 5
struct PromptDiscard {};    // 6
struct PromptCancel {};     // 7
struct OpenPicked {         // 8
  std::optional<std::filesystem::path> path;
};
struct SaveAsPicked {  // 9
  std::optional<std::filesystem::path> path;
  std::shared_ptr<const AfterSave> continuation;
};
struct FileAccessEvent {  // 10
  std::shared_ptr<const FileAccessPayload> completion;
};
struct ExplorerPoll {};   // 11
struct SwitchWorkspace {  // 12
  std::uint64_t workspace = 0;
};
struct NewWorkspace {};          // 13
struct BeginWorkspaceRename {};  // 14
struct WorkspaceRenameInput {    // 15
  std::string text;
};
struct CommitWorkspaceRename {};  // 16
struct PickRootFolder {};         // 17
struct RootFolderPicked {         // 18
  std::optional<std::filesystem::path> path;
};
struct DetachRoot {  // 19
  std::uint64_t root = 0;
};
struct MoveRoot {  // 20
  std::uint64_t root = 0;
  std::int64_t step = 0;
};
// A press and a double click on a tree row, status rows included, by the row's tree key.
struct ExplorerPreview {  // 21
  std::string key;
};
struct ExplorerOpen {  // 22
  std::string key;
};
struct ExplorerMoveSelection {  // 23
  std::int64_t step = 0;
};
struct ExplorerPage {  // 24
  std::int64_t step = 0;
};
struct ExplorerExpandSelected {};    // 25
struct ExplorerCollapseSelected {};  // 26
struct ExplorerOpenSelected {};      // 27
struct RefreshExplorer {};           // 28
struct ExplorerToggleFolder {        // 29
  std::string path;
};
struct RevealActiveFile {};  // 30
struct ExplorerScrolled {    // 31
  std::int64_t rows = 0;       // a wheel step: -3 up, +3 down
};
struct BeginSidebarResize {};  // 32
struct EndSidebarResize {};    // 33
struct StartCompare {};        // 34
struct PickerMove {            // 35
  std::int64_t step = 0;
};
struct PickerQuery {  // 36
  std::string text;
};
struct PickerAccept {};    // 37
struct PickerClose {};     // 38
struct CompareInputChar {  // 39
  char32_t character = 0;
};
struct CompareInputBackspace {};  // 40
struct CompareInputMove {         // 41
  std::int64_t step = 0;
};
struct CompareInputSet {  // 42
  std::string text;
};
struct CompareInputToggle {};  // 43
struct CompareInputSubmit {};  // 44
struct CompareInputClose {};   // 45
struct ChangesMove {           // 46
  std::int64_t step = 0;
};
struct ChangesSelect {  // 47
  std::string path;
};
struct ChangesOpenSelected {};  // 48
struct RescanComparison {};     // 49
struct CloseComparison {};      // 50
struct BookmarkSelect {         // 51
  std::uint64_t row = 0;
};
struct BookmarkOpen {  // 52
  std::uint64_t row = 0;
};
struct ToggleBookmark {};  // 53
struct BookmarkRemove {    // 54
  std::uint64_t bookmark = 0;
};
struct BookmarkMove {  // 55
  std::uint64_t bookmark = 0;
  std::int64_t step = 0;
};
struct ToggleSettings {};    // 56
struct SetSettingsSection {  // 57
  std::uint8_t section = 0;
};
struct SaveSettings {};     // 58
struct DismissSettings {};  // 59
struct UngroupAllTabs {};   // 60
struct OpenColorPicker {    // 61
  std::uint64_t kind = 0;
  std::uint64_t id = 0;
};
struct SetColor {  // 62
  std::uint64_t kind = 0;
  std::uint64_t id = 0;
  bool slot_given = false;
  unsigned slot = 0;
};
struct CloseColorPicker {};  // 63
struct ColorPickerMove {     // 64
  std::int64_t step = 0;
};
struct ColorPickerAccept {};  // 65
struct SetKeymapProfile {     // 66
  std::uint8_t profile = 0;
};
struct ToggleHelp {};  // 67
struct SetHelpPage {   // 68
  std::uint8_t page = 0;
};
struct ShowAbout {};     // 69
struct ShowLicences {};  // 70
struct CloseLegal {};    // 71
struct ZoomBy {          // 72
  float step = 0;
};
struct ResetZoom {};   // 73
struct CycleTheme {};  // 74
struct SetTheme {      // 75
  std::string name;
};
struct ExternalChangeReload {};  // 76
struct SelectTab {               // 77
  std::uint64_t index = 0;
};
struct GroupPressed {  // 78
  bool activate = false;
  std::uint64_t index = 0;
  std::uint64_t group = 0;
};
struct DropTargetEntered {  // 79
  std::uint32_t kind = 0;
  std::uint64_t id = 0;
};
struct DropTargetLeft {  // 80
  std::uint32_t kind = 0;
  std::uint64_t id = 0;
};
struct ToggleGroupCollapsed {  // 81
  std::uint64_t group = 0;
};
struct BeginStripRename {  // 82
  std::uint8_t kind = 0;
  std::uint64_t id = 0;
};
struct StripRenameInput {  // 83
  std::string text;
};
struct CommitStripRename {};  // 84
struct CancelStripRename {};  // 85
struct CancelRenames {};      // 86
struct CloseTab {             // 87
  std::uint64_t index = 0;
};
struct PageScrolled {  // 88
  std::uint32_t pane = 0;
  float offset = 0;
};
struct PaneScrolled {  // 89
  toolkit::ScrollDelta delta;
  std::uint32_t pane = 0;
};
struct RevertHunkAt {  // 90
  std::uint64_t line = 0;
  std::uint32_t pane = 0;
};
struct ToggleFoldAt {  // 91
  std::uint64_t line = 0;
  std::uint32_t pane = 0;
};
struct FoldCommand {  // 92
  std::uint8_t command = 0;
};
struct NewTab {};        // 93
struct ScrollTabStrip {  // 94
  float step = 0;
};
struct StripAutoScroll {  // 95
  float speed = 0;
  bool active = false;
};
struct DragScrollTick {};       // 96
struct ScrollAnimationTick {};  // 97
struct PasteText {              // 98
  std::optional<std::string> text;
};
struct FindStep {  // 99
  bool forward = true;
};
struct ReplaceOne {};      // 100
struct ReplaceAll {};      // 101
struct ToggleFindOption {  // 102
  std::uint8_t option = 0;
};
struct CloseFind {};             // 103
struct ClearSearchHighlight {};  // 104
struct IndentWidthBy {           // 105
  std::int64_t step = 0;
};
struct SetWrap {  // 106
  bool on = false;
};
struct SetBasicLineNumbers {  // 107
  bool on = false;
};
struct SetSyntax {  // 108
  SyntaxChoice choice;
};
struct MenuTitlePressed {  // 109
  bool open = false;
  std::size_t title = 0;
};
struct MenuTitleHovered {  // 110
  std::size_t title = 0;
};
struct MenuItemHovered {  // 111
  std::size_t item = 0;
};
struct MenuAction {  // 112
  std::uint8_t command = 0;
};
struct SetMenuBarShown {  // 113
  bool shown = false;
};
struct ExternalChangeKeepMine {};  // 114
struct OpenInFocusedPane {         // 115
  std::filesystem::path path;
  bool open = false;
};
struct StopListing {  // 116: the Stop button of a folder being read slowly
  std::filesystem::path folder;
};
}  // namespace message

using EditorMessageVariant = std::variant<
    message::Event, message::KeyChord, message::PanePointerMoved, message::PointerMoved,
    message::PanePointerLeft, message::PromptSave, message::PromptDiscard, message::PromptCancel,
    message::OpenPicked, message::SaveAsPicked, message::FileAccessEvent, message::ExplorerPoll,
    message::SwitchWorkspace, message::NewWorkspace, message::BeginWorkspaceRename,
    message::WorkspaceRenameInput, message::CommitWorkspaceRename, message::PickRootFolder,
    message::RootFolderPicked, message::DetachRoot, message::MoveRoot, message::ExplorerPreview,
    message::ExplorerOpen, message::ExplorerMoveSelection, message::ExplorerPage,
    message::ExplorerExpandSelected, message::ExplorerCollapseSelected,
    message::ExplorerOpenSelected, message::RefreshExplorer, message::ExplorerToggleFolder,
    message::RevealActiveFile, message::ExplorerScrolled, message::BeginSidebarResize,
    message::EndSidebarResize, message::StartCompare, message::PickerMove, message::PickerQuery,
    message::PickerAccept, message::PickerClose, message::CompareInputChar,
    message::CompareInputBackspace, message::CompareInputMove, message::CompareInputSet,
    message::CompareInputToggle, message::CompareInputSubmit, message::CompareInputClose,
    message::ChangesMove, message::ChangesSelect, message::ChangesOpenSelected,
    message::RescanComparison, message::CloseComparison, message::BookmarkSelect,
    message::BookmarkOpen, message::ToggleBookmark, message::BookmarkRemove, message::BookmarkMove,
    message::ToggleSettings, message::SetSettingsSection, message::SaveSettings,
    message::DismissSettings, message::UngroupAllTabs, message::OpenColorPicker, message::SetColor,
    message::CloseColorPicker, message::ColorPickerMove, message::ColorPickerAccept,
    message::SetKeymapProfile, message::ToggleHelp, message::SetHelpPage, message::ShowAbout,
    message::ShowLicences, message::CloseLegal, message::ZoomBy, message::ResetZoom,
    message::CycleTheme, message::SetTheme, message::ExternalChangeReload, message::SelectTab,
    message::GroupPressed, message::DropTargetEntered, message::DropTargetLeft,
    message::ToggleGroupCollapsed, message::BeginStripRename, message::StripRenameInput,
    message::CommitStripRename, message::CancelStripRename, message::CancelRenames,
    message::CloseTab, message::PageScrolled, message::PaneScrolled, message::RevertHunkAt,
    message::ToggleFoldAt, message::FoldCommand, message::NewTab, message::ScrollTabStrip,
    message::StripAutoScroll, message::DragScrollTick, message::ScrollAnimationTick,
    message::PasteText, message::FindStep, message::ReplaceOne, message::ReplaceAll,
    message::ToggleFindOption, message::CloseFind, message::ClearSearchHighlight,
    message::IndentWidthBy, message::SetWrap, message::SetBasicLineNumbers, message::SetSyntax,
    message::MenuTitlePressed, message::MenuTitleHovered, message::MenuItemHovered,
    message::MenuAction, message::SetMenuBarShown, message::ExternalChangeKeepMine,
    message::OpenInFocusedPane, message::StopListing>;

// The message is a class over the variant whose construction, copy, move, assignments and
// destructor happen in message.cpp. Left to the variant, each file that makes a message would
// build the alternative through a chain of nested constructors as deep as its position and the
// variant's destructor over every alternative, and each file that copies one every
// alternative's copy: seconds per file for a few messages, and minutes with a hundred megabytes
// of object code for a copy. std::visit, std::get and std::holds_alternative take it as the
// variant it is.
class EditorMessage : public EditorMessageVariant {
 public:
  EditorMessage();
  template <class T, class A = std::remove_cvref_t<T>>
    requires(toolkit::alternative_position<A, EditorMessageVariant> <
             std::variant_size_v<EditorMessageVariant>)
  EditorMessage(T&& alternative) : EditorMessage() {  // NOLINT(google-explicit-constructor)
    A value(std::forward<T>(alternative));
    place(toolkit::alternative_position<A, EditorMessageVariant>, &value);
  }
  EditorMessage(const EditorMessage&);
  EditorMessage(EditorMessage&&) noexcept;
  EditorMessage& operator=(const EditorMessage&);
  EditorMessage& operator=(EditorMessage&&) noexcept;
  ~EditorMessage();

 private:
  // Moves the alternative at `position`, which `value` points to, into this message.
  void place(std::size_t position, void* value) noexcept;
};

// The position of a message in the declaration order.
inline std::size_t message_position(const EditorMessage& m) {
  return m.index();
}

}  // namespace editor_app

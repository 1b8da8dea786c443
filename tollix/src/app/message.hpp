// The workbench's messages: every key, pointer and window event, menu choice, timer tick and
// job answer becomes one of these and goes through the workbench's update. Numbered by their
// place in the list; the numbers are never stored or sent anywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/src/secret.hpp"
#include "tollix/src/app/task.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/search/search.hpp"
#include "tollix/src/settings/target_rows.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "tollix/src/updates/updates_action.hpp"
#include "toolkit/src/alternative_position.hpp"
#include "toolkit/src/event.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-file-manager/src/app/message.hpp"

namespace tollix_app {

// What the Explorer's folder commands ask: pick a folder to attach, detach the selected
// attached folder, or attach the folder the picker answered with, which belongs to the
// project that opened the picker.
namespace folder_request {
struct Add {};
struct Remove {};
struct Picked {
  std::filesystem::path context;                // the project folder when the picker opened
  std::optional<std::filesystem::path> folder;  // none: the picker was cancelled
};
}  // namespace folder_request
using FolderRequest =
    std::variant<folder_request::Add, folder_request::Remove, folder_request::Picked>;

// The Settings dialog's Machine page: typing into its fields changes only the page's texts, the
// buttons write the shared setup at once. A row is named by its machine's id, which a rename
// never changes.
namespace machine_edit {
enum class RowField : std::uint8_t { Name = 0, Address = 1, Drawer = 2 };
struct RowFieldEdited {
  std::string id;
  std::string text;
  RowField field = RowField::Name;
};
struct SaveRow {
  std::string id;
};
struct MakeDefault {
  std::string id;
};
struct PasswordEdited {
  std::string id;
  platform::Secret text;
};
struct SetPassword {
  std::string id;
};
struct ClearPassword {
  std::string id;
};
struct AskRemove {
  std::string id;
};
struct CancelRemove {};
struct ConfirmRemove {};
// The Add machine line's kind list: the chosen option's text.
struct ChooseNewKind {
  std::string label;
};
struct NewNameEdited {
  std::string text;
};
struct NewAddressEdited {
  std::string text;
};
struct AddMachine {};
}  // namespace machine_edit
using MachineSettingsEdit =
    std::variant<machine_edit::RowFieldEdited, machine_edit::SaveRow, machine_edit::MakeDefault,
                 machine_edit::PasswordEdited, machine_edit::SetPassword,
                 machine_edit::ClearPassword, machine_edit::AskRemove, machine_edit::CancelRemove,
                 machine_edit::ConfirmRemove, machine_edit::ChooseNewKind,
                 machine_edit::NewNameEdited, machine_edit::NewAddressEdited,
                 machine_edit::AddMachine>;

namespace message {

struct OpenFileManager {};  // 0
struct FileManager {       // 1
  std::uint64_t pane = 0;  // the instance that sent it
  app::FileManagerMessage message;
};
struct CapturedPointerEvent {  // 2
  toolkit::Event event;
};
struct MachineEdit {  // 3
  MachineSettingsEdit edit;
};
struct Event {  // 4
  toolkit::Event event;
};
struct MenuItem {  // 5
  std::shared_ptr<const WorkbenchMessage> message;
};
struct Editor {  // 6
  editor_app::EditorMessage message;
};
struct OpenRecentProject {  // 7
  std::filesystem::path folder;
};
struct ToggleOpenRecentDialog {};  // 8
struct MoveRecentSelection {       // 9
  std::int64_t step = 0;
};
struct OpenSample {  // 10
  std::string sample;
};
struct SetUpMachineKind {  // 11
  std::string kind;
};
struct OpenSetupChooser {};           // 12
struct ToggleChooserKind {  // 13
  std::string kind;
};
struct StartChosenSetup {};           // 14
struct CloseSetupChooser {};          // 15
struct CopyToProjectsFolder {         // 16
  std::string sample;                 // the sample's id
};
struct CheckSetupTools {};            // 17
struct InstallTool {  // 18
  std::string tool;  // the adapter id
  std::string field;
};
struct AllowDownloadedTool {  // 19
  std::string tool;           // the adapter id
  std::string field;
};
// A wizard row's setting: the tool and field it sets and the picker's title; a field key that
// ends in "folder" picks a folder. The kind is the wizard's when the picker opened.
struct PickMachineFile {  // 20
  std::string tool;
  std::string field;
  std::string title;
  std::string kind;
};
struct MachineFilePicked {  // 21
  std::optional<std::filesystem::path> path;  // none: cancelled
  std::string tool;
  std::string field;
  std::string title;
  std::string kind;
};
struct SetWizardStep {  // 22
  std::uint8_t step = 0;
};
struct ChooseWizardLanguage {  // 23
  std::string language;  // a toolchain id
};
struct ChooseWizardEmulator {  // 24
  std::string tool;  // a run-tool id
};
struct OpenEmulator {  // 25
  std::string tool;
};
struct Noop {};  // 26
struct RetryToolSearch {};  // 27
struct EditWizardMega65Address {  // 28
  std::string text;
};
struct SaveMega65Address {};          // 29
struct ToggleManualMega65Address {};  // 30
struct ListenForMega65 {};            // 31
struct UseFoundMega65Address {  // 32
  std::string address;
};
struct EditWizardHost {  // 33
  std::string text;
};
struct SaveWizardHost {};             // 34
struct TestWizardConnection {};       // 35
struct EditWizardApolloDrawer {  // 36
  std::string text;
};
struct ValidateApolloDrawer {};       // 37
struct CheckApolloDrawer {};          // 38
struct CloseSetupWizard {};           // 39
struct Tick {};                       // 40
struct SetSidebarFocus {              // 41
  bool focused = false;
};
struct Build {};                    // 42
struct Run {};                      // 43
struct BuildAndRun {};              // 44
struct CreateDistributionImage {};  // 45
struct PutAssetsOnMega65 {};        // 46
// 0: the C64 Ultimate command named by `command` (0 Reset, 1 Reboot, 2 Menu Button, 3 Pause,
// 4 Resume, 5 Power Off, 6 Clean Start); 1: pause or resume; 2: reset; 3: a MEGA65 reset into
// MEGA65 mode (`command` 1) or C64 mode (0).
struct MachineAction {  // 47
  std::uint8_t kind = 0;
  std::uint8_t command = 0;
};
struct NextDiagnostic {};  // 48
struct OpenDiagnostic {  // 49
  std::uint64_t index = 0;  // into the build's diagnostics
};
struct SplitPressed {      // 50
  std::uint8_t split = 0;  // 0 sidebar width, 1 bottom panel rows, 2 bottom panel body
};
struct SplitDoubleClicked {  // 51
  std::uint8_t split = 0;
};
struct NudgeSplit {  // 52
  std::int32_t steps = 0;
  std::uint8_t split = 0;
};
struct SwitchTarget {};          // 53
struct UseActiveFileAsEntry {};  // 54
struct OpenProjectFolder {};     // 55
struct CloseProject {};          // 56
struct Quit {};                  // 57
struct ProjectFolderPicked {  // 58
  std::optional<std::filesystem::path> folder;  // none: the picker was cancelled
};
struct ToggleSidebar {};         // 59
struct ShowSidebarPanel {        // 60
  std::uint8_t panel = 0;        // 0 Explorer, 1 Docs, 2 Outline
};
struct ToggleSidebarPanel {  // 61
  std::uint8_t panel = 0;
};
struct EscapeInWidget {};    // 62
struct SidebarRowPressed {  // 63
  std::uint64_t row = 0;
};
struct OpenSettings {       // 64
  std::uint8_t page = 255;  // 255: the page shown last
};
struct SelectSettingsPage {  // 65
  std::uint8_t page = 0;
};
struct ToggleKeyboardShortcuts {};  // 66
struct SelectShortcutCategory {  // 67
  std::string group;
};
struct SaveSettings {};             // 68
struct DismissSettings {};          // 69
struct ProjectNameEdited {  // 70
  std::string text;
};
struct OpenTargetSettings {  // 71
  std::string target;
};
struct AddTarget {};  // 72
struct DuplicateTarget {  // 73
  std::string target;
};
struct RemoveTarget {  // 74
  std::string target;
};
struct SetDefaultTarget {  // 75
  std::string target;
};
struct StartRenameTarget {  // 76
  std::string target;
};
struct RenameTargetInput {  // 77
  std::string target;
  std::string text;  // typed so far
};
struct CommitRenameTarget {};  // 78
// A tool-location row of the Machine page: the shared tool settings' field of that tool.
struct ToolSettingEdited {  // 79
  std::string tool;
  std::string field;
  std::string text;
};
struct BrowseToolSetting {  // 80
  std::string tool;
  std::string field;
};
struct ToolSettingPicked {  // 81
  std::string tool;
  std::string field;
  std::optional<std::filesystem::path> path;
};
struct MenuTitlePressed {           // 82
  std::optional<std::size_t> menu;  // none: the backdrop behind an open menu
};
struct MenuTitleHovered {  // 83
  std::size_t menu = 0;
};
struct MenuItemHovered {  // 84
  std::size_t item = 0;
};
struct ToggleBottomPanel {};  // 85
struct ShowBottomTab {        // 86
  std::uint8_t tab = 0;       // 0 Build, 1 Source Control, 2 Search
};
struct RunGitJob {  // 87
  source_control::GitJob job;
};
struct CommitMessageEdited {  // 88
  std::string text;
};
struct OpenChangedFile {  // 89
  std::filesystem::path path;  // relative to the repository root
};
struct ToggleGitMark {  // 90
  std::filesystem::path path;
  source_control::GitList list = source_control::GitList::Staged;
};
struct ToggleGitMarkAll {  // 91
  source_control::GitList list = source_control::GitList::Staged;
};
struct SearchInFiles {};  // 92
struct Search {           // 93
  search::SearchMessage message;
};
struct DocsSearchEdited {  // 94
  std::string query;
};
struct CycleTheme {};                // 95
struct SelectTheme {  // 96
  std::string name;
};
struct RevealThemesFolder {};        // 97
struct OpenStartPage {};             // 98
struct ToggleAbout {};               // 99
struct OpenThirdPartyLicences {};    // 100
struct Updates {  // 101
  UpdatesAction action;
};
struct ToggleReportProblem {};       // 102
struct OpenMailDraft {};             // 103
struct CopyReportText {};            // 104
struct OpenNewProjectDialog {};      // 105
struct NewProjectNameEdited {  // 106
  std::string name;
};
struct SelectProjectTemplate {  // 107
  std::uint64_t index = 0;  // in the template registry's list order
};
struct NewProjectCreateIn {  // 108
  std::uint8_t choice = 0;  // 0 a new folder, 1 an existing folder
};
struct BrowseNewProjectLocation {};  // 109
struct NewProjectLocationPicked {  // 110
  std::optional<std::filesystem::path> folder;
};
struct CreateProject {};             // 111
struct CloseNewProjectDialog {};     // 112
struct ChooseProjectsFolder {};      // 113
struct ProjectsFolderPicked {  // 114
  std::optional<std::filesystem::path> folder;
};
struct ResetProjectsFolder {};       // 115
struct RevealProjectsFolder {};      // 116
struct ZoomText {                    // 117
  ZoomStep step = ZoomStep::In;
};
struct TargetEntryEdited {  // 118
  std::string text;
};
struct BrowseTargetEntry {};  // 119
struct TargetEntryPicked {  // 120
  std::optional<std::filesystem::path> path;
};
struct DistributionInputs {  // 121
  distribution_inputs::DistributionInputsMessage message;
};
struct DiskFormatSelected {  // 122
  std::string text;  // "D64" or "D81"
};
struct DiskNameEdited {  // 123
  std::string text;
};
struct DiskIdEdited {  // 124
  std::string text;
};
struct ProgramNameEdited {  // 125
  std::string text;
};
struct IncludePaths {  // 126
  include_paths::IncludePathMessage message;
};
struct ToolchainSelected {  // 127
  std::string toolchain;
};
struct RunTargetSelected {  // 128
  std::string run_target;
};
struct RunArgumentsEdited {  // 129
  std::string text;
};
// A tool row of the Target page: the target's own settings' field of that tool.
struct TargetSettingEdited {  // 130
  std::string tool;
  std::string field;
  std::string text;
};
struct BrowseTargetSetting {  // 131
  std::string tool;
  std::string field;
};
struct TargetSettingPicked {  // 132
  std::string tool;
  std::string field;
  std::optional<std::filesystem::path> path;
};
struct CommandLineEdited {  // 133
  std::string text;
};
struct ResetCommandLine {};  // 134
struct NewExplorerFile {};      // 135
struct NewExplorerFolder {};    // 136
struct RenameExplorerEntry {};  // 137
struct NamePromptEdited {       // 138
  std::string text;
};
struct SubmitNamePrompt {};     // 139
struct CancelNamePrompt {};     // 140
struct DeleteExplorerEntry {};  // 141
struct AcceptConfirm {};        // 142
struct CancelConfirm {};        // 143
struct SidebarRowEntered {      // 144
  std::uint64_t row = 0;
};
struct SidebarRowLeft {  // 145
  std::uint64_t row = 0;
};
struct SidebarRowDoubleClicked {  // 146
  std::uint64_t row = 0;
};
struct SidebarRowMiddleClicked {  // 147
  std::uint64_t row = 0;
};
struct ScrollSidebarTabs {  // 148
  float amount = 0;         // horizontal; "‹" sends −240 and "›" +240
};
struct RefreshExplorer {};  // 149
struct ExplorerFolders {    // 150
  FolderRequest request;
};
struct TogglePin {};  // 151
struct OpenPinned {   // 152
  std::uint64_t index = 0;
};
struct OpenPinnedNailed {  // 153
  std::uint64_t index = 0;
};
struct MovePinned {  // 154
  std::uint64_t id = 0;
  std::int64_t step = 0;  // −1 "Move up", +1 "Move down"
};
struct Unpin {  // 155
  std::uint64_t id = 0;
};
}  // namespace message

using WorkbenchMessageVariant = std::variant<
    message::OpenFileManager, message::FileManager, message::CapturedPointerEvent,
    message::MachineEdit, message::Event, message::MenuItem, message::Editor,
    message::OpenRecentProject, message::ToggleOpenRecentDialog, message::MoveRecentSelection,
    message::OpenSample, message::SetUpMachineKind, message::OpenSetupChooser,
    message::ToggleChooserKind, message::StartChosenSetup, message::CloseSetupChooser,
    message::CopyToProjectsFolder, message::CheckSetupTools, message::InstallTool,
    message::AllowDownloadedTool, message::PickMachineFile, message::MachineFilePicked,
    message::SetWizardStep, message::ChooseWizardLanguage, message::ChooseWizardEmulator,
    message::OpenEmulator, message::Noop, message::RetryToolSearch,
    message::EditWizardMega65Address, message::SaveMega65Address,
    message::ToggleManualMega65Address, message::ListenForMega65, message::UseFoundMega65Address,
    message::EditWizardHost, message::SaveWizardHost, message::TestWizardConnection,
    message::EditWizardApolloDrawer, message::ValidateApolloDrawer, message::CheckApolloDrawer,
    message::CloseSetupWizard, message::Tick, message::SetSidebarFocus, message::Build,
    message::Run, message::BuildAndRun, message::CreateDistributionImage,
    message::PutAssetsOnMega65, message::MachineAction, message::NextDiagnostic,
    message::OpenDiagnostic, message::SplitPressed, message::SplitDoubleClicked,
    message::NudgeSplit, message::SwitchTarget, message::UseActiveFileAsEntry,
    message::OpenProjectFolder, message::CloseProject, message::Quit, message::ProjectFolderPicked,
    message::ToggleSidebar, message::ShowSidebarPanel, message::ToggleSidebarPanel,
    message::EscapeInWidget, message::SidebarRowPressed, message::OpenSettings,
    message::SelectSettingsPage, message::ToggleKeyboardShortcuts, message::SelectShortcutCategory,
    message::SaveSettings, message::DismissSettings, message::ProjectNameEdited,
    message::OpenTargetSettings, message::AddTarget, message::DuplicateTarget,
    message::RemoveTarget, message::SetDefaultTarget, message::StartRenameTarget,
    message::RenameTargetInput, message::CommitRenameTarget, message::ToolSettingEdited,
    message::BrowseToolSetting, message::ToolSettingPicked, message::MenuTitlePressed,
    message::MenuTitleHovered, message::MenuItemHovered, message::ToggleBottomPanel,
    message::ShowBottomTab, message::RunGitJob, message::CommitMessageEdited,
    message::OpenChangedFile, message::ToggleGitMark, message::ToggleGitMarkAll,
    message::SearchInFiles, message::Search, message::DocsSearchEdited, message::CycleTheme,
    message::SelectTheme, message::RevealThemesFolder, message::OpenStartPage, message::ToggleAbout,
    message::OpenThirdPartyLicences, message::Updates, message::ToggleReportProblem,
    message::OpenMailDraft, message::CopyReportText, message::OpenNewProjectDialog,
    message::NewProjectNameEdited, message::SelectProjectTemplate, message::NewProjectCreateIn,
    message::BrowseNewProjectLocation, message::NewProjectLocationPicked, message::CreateProject,
    message::CloseNewProjectDialog, message::ChooseProjectsFolder, message::ProjectsFolderPicked,
    message::ResetProjectsFolder, message::RevealProjectsFolder, message::ZoomText,
    message::TargetEntryEdited, message::BrowseTargetEntry, message::TargetEntryPicked,
    message::DistributionInputs, message::DiskFormatSelected, message::DiskNameEdited,
    message::DiskIdEdited, message::ProgramNameEdited, message::IncludePaths,
    message::ToolchainSelected, message::RunTargetSelected, message::RunArgumentsEdited,
    message::TargetSettingEdited, message::BrowseTargetSetting, message::TargetSettingPicked,
    message::CommandLineEdited, message::ResetCommandLine, message::NewExplorerFile,
    message::NewExplorerFolder, message::RenameExplorerEntry, message::NamePromptEdited,
    message::SubmitNamePrompt, message::CancelNamePrompt, message::DeleteExplorerEntry,
    message::AcceptConfirm, message::CancelConfirm, message::SidebarRowEntered,
    message::SidebarRowLeft, message::SidebarRowDoubleClicked, message::SidebarRowMiddleClicked,
    message::ScrollSidebarTabs, message::RefreshExplorer, message::ExplorerFolders,
    message::TogglePin, message::OpenPinned, message::OpenPinnedNailed, message::MovePinned,
    message::Unpin>;

// A class over the variant whose construction, copy, move, assignments and destructor happen
// in message.cpp: left to the variant, every file that makes or copies a message would build
// each of the alternatives' constructors. std::visit and std::get take it as the variant it is.
class WorkbenchMessage : public WorkbenchMessageVariant {
 public:
  WorkbenchMessage();
  template <class T, class A = std::remove_cvref_t<T>>
  requires(toolkit::alternative_position<A, WorkbenchMessageVariant> <
           std::variant_size_v<WorkbenchMessageVariant>) WorkbenchMessage(T&& alternative)
      : WorkbenchMessage() {  // NOLINT(google-explicit-constructor)
    A value(std::forward<T>(alternative));
    place(toolkit::alternative_position<A, WorkbenchMessageVariant>, &value);
  }
  WorkbenchMessage(const WorkbenchMessage&);
  WorkbenchMessage(WorkbenchMessage&&) noexcept;
  WorkbenchMessage& operator=(const WorkbenchMessage&);
  WorkbenchMessage& operator=(WorkbenchMessage&&) noexcept;
  ~WorkbenchMessage();

 private:
  // Moves the alternative at `position`, which `value` points to, into this message.
  void place(std::size_t position, void* value) noexcept;
};

// The editor's task with its messages coming back as the workbench's.
[[nodiscard]] Task lift(toolkit::Task<editor_app::EditorMessage> task);

}  // namespace tollix_app

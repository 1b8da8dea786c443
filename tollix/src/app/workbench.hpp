// The one state record of the windowed workbench: built by boot, changed only by the update,
// read by the view and the subscriptions, touched only on the user-interface thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/trash.hpp"
#include "tollix/src/app/file_changes.hpp"
#include "tollix/src/app/file_services.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/owned.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/autodocs/ndk_autodocs.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/build/build_jobs.hpp"
#include "tollix/src/catalog/doc_entry.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/machines/machine_jobs.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/search/search.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-editor/src/bookmarks/store.hpp"
#include "vessmer-editor/src/explorer/tree_list.hpp"
#include "vessmer-run/src/execute/run_executor.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/menu.hpp"

// Members that only some of the files including this header touch are held on the heap behind
// these declarations; those files include the records' own headers.
namespace editor_app {
struct EditorApp;
}  // namespace editor_app
namespace keychain {
class Keychain;
}  // namespace keychain
namespace report {
struct ReportDialog;
}  // namespace report
namespace settings {
struct SettingsDrafts;
}  // namespace settings
namespace setup {
struct SetupChooser;
struct SetupWizard;
}  // namespace setup
namespace tool_jobs {
struct ToolJobs;
}  // namespace tool_jobs
namespace updates {
struct UpdateCheckState;
}  // namespace updates

namespace tollix_app {

enum class SidebarPanel : std::uint8_t { Explorer = 0, Docs = 1, Outline = 2 };
enum class BottomTab : std::uint8_t { Build = 0, SourceControl = 1, Search = 2 };
enum class SettingsPage : std::uint8_t {
  General = 0,
  Editor = 1,
  Machine = 2,
  Project = 3,
  Target = 4
};
enum class AfterBuild : std::uint8_t { WriteFreshImage = 0, RunLastArtifact = 1, None = 2 };
// A divider being dragged: 0 sidebar width, 1 bottom panel rows, 2 bottom panel body height.
struct SplitDrag {
  std::uint8_t split = 0;
  float pointer_x_at_start = 0;
  float pointer_y_at_start = 0;
  float value_at_start = 0;
};

enum class NamePromptKind : std::uint8_t { Rename = 0, NewFile = 1, NewFolder = 2 };

// The Explorer's inline name field, drawn in the tree with the text input `tollix-tree-edit`.
struct NamePrompt {
  NamePromptKind kind = NamePromptKind::Rename;
  // The entry being renamed, or the folder that receives the new entry.
  std::filesystem::path path;
  std::string name;
  // Why the typed name was refused, shown under the field.
  std::optional<std::string> error;
};

// A press on a non-root Explorer row starts one; the release moves the entry into the drop
// target when the pointer is over a folder that may take it.
struct ExplorerDrag {
  std::filesystem::path source;
  std::optional<std::filesystem::path> drop_target;
};

// What accepting the confirmation dialog does.
namespace confirm_action {
struct DeletePath {
  std::filesystem::path path;
};
struct GitDiscard {
  std::filesystem::path path;  // relative to the repository root
};
struct RemoveTarget {
  std::string target;
};
struct PowerOff {};
// Builds and writes the distribution image with these files from outside the project folder.
struct CreateImage {
  std::vector<std::filesystem::path> outside;
};
// Sends the checked upload, whose files from outside the project folder the dialog listed.
struct SendAssets {
  machine_jobs::AssetUpload upload;
};
// Trusts the repository, then runs again the job that was refused for want of trust (none for
// a refusal of the editor's).
struct TrustRepository {
  std::filesystem::path root;
  std::optional<source_control::GitJob> retry;
};
}  // namespace confirm_action
using ConfirmAction = std::variant<confirm_action::DeletePath, confirm_action::GitDiscard,
                                   confirm_action::RemoveTarget, confirm_action::PowerOff,
                                   confirm_action::TrustRepository, confirm_action::CreateImage,
                                   confirm_action::SendAssets>;

// The one confirmation modal: it holds one pending action, and accepting or cancelling always
// closes it; a new confirmation replaces an open one.
struct ConfirmDialog {
  std::string title;
  std::string body;
  std::string confirm_label;
  ConfirmAction action;
};

// A machine-control request under way: the receiving end of its one reply, the progress text
// shown while it runs and the machine's name ("C64 Ultimate", "MEGA65").
struct MachineRequest {
  jobs::Receiver<machine_jobs::MachineRequestReply> reply;
  std::string progress;
  std::string machine;
};

using SetupChooser = setup::SetupChooser;

// The New Project dialog: what Create makes, and where.
struct NewProjectDialog {
  std::string name;
  // Create in a new folder: the parent; in an existing folder: the project folder itself.
  std::optional<std::filesystem::path> location;
  std::optional<StatusLine> message;
  std::uint64_t template_index = 0;
  std::uint8_t create_in = 0;  // 0 a new folder, 1 an existing folder
};

// How an opened row shows: a replaceable preview (single click), a kept tab (double click or
// Enter), a tab of its own (middle click).
enum class OpenIntent : std::uint8_t { Preview = 0, Nailed = 1, NewTab = 2 };
// What a sidebar row opens: a file, a reference page, a place in the focused document.
using OpenTarget = tree_list::TreeActivation;

// (document id, revision) of each document with unsaved changes, sorted.
using UnsavedSnapshot = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The one request that waits for the File Manager pane to become idle: show the pane, open or
// close a project, quit with the unsaved work seen when it was asked, or close the pane's tab.
namespace transition {
struct ShowFileManager {};
struct OpenProject {
  project::OpenProject project;
};
struct CloseProject {};
struct Quit {
  UnsavedSnapshot unsaved;
};
struct CloseFileManagerTab {};
}  // namespace transition
using PendingTransition =
    std::variant<transition::ShowFileManager, transition::OpenProject, transition::CloseProject,
                 transition::Quit, transition::CloseFileManagerTab>;

struct Workbench {
  Workbench(editor_app::EditorApp editor, FileServices files);
  Workbench(Workbench&&) noexcept;
  Workbench& operator=(Workbench&&) noexcept;
  ~Workbench();

  // Embedded components. The editor is held on the heap so this header only declares it.
  Owned<editor_app::EditorApp> editor;
  FileServices files;
  std::uint64_t file_manager_pane_id = 0;
  // The embedded File Manager pane, none until one is made; the verdicts on its approval
  // requests go to it.
  std::shared_ptr<fm_bridge::FileManagerPane> file_manager_pane;
  // A location waiting to be shown in the pane.
  std::optional<fm_bridge::NavigationRequest> file_manager_request;
  // Only one request waits; one asked while another waits is dropped.
  std::optional<PendingTransition> pending_transition;
  // The File Manager pane's session as last stored, saved again while no pane gives a newer one.
  std::optional<tollix_config::FileManagerSession> file_manager_session;
  // The resolved paths of each approved File Manager operation, by request id, from its
  // approval until its change report.
  std::map<std::uint64_t, std::vector<std::filesystem::path>> file_leases;
  // Written paths whose news waits until no lease covers them.
  std::set<fm_bridge::WrittenPath> pending_written;

  // Project and shared resources.
  std::optional<project::OpenProject> project;
  std::optional<std::string> active_target;
  bookmarks::StoredList bookmarks;
  // The pins and the theme as this window last read or saved them: a session save writes only
  // what it changed since, so another workbench's pins and theme choice stay in the file.
  bookmarks::StoredList bookmarks_as_saved;
  std::string theme_as_saved;
  std::uint64_t selected_bookmark = 0;
  std::optional<std::set<std::filesystem::path>> open_documents;
  std::vector<std::filesystem::path> recent_projects;
  std::optional<std::string> projects_dir;
  std::filesystem::path shared_setup_path;
  std::shared_ptr<keychain::Keychain> keychain;
  theme::ResolvedTheme theme;
  std::vector<std::string> theme_names;

  // Status. The latch keeps a failing settings file to one report until a write succeeds.
  std::optional<StatusLine> status;
  bool settings_problem = false;
  // Session saves are written by the settings file's writer; their outcomes come back here.
  tollix_config::SaveOutcomes session_saves;

  // Layout and view.
  float window_width = 0;
  float window_height = 0;
  // Set when the window loses the focus: the Explorer is listed again when it comes back, not
  // at the first focus after the start, whose listing was just made.
  bool window_was_away = false;
  float pointer_x = 0;
  float pointer_y = 0;
  float text_size = 15;
  float cell_width = 0;
  float line_height = 0;
  float sidebar_width = 240;
  float output_body_height = 180;
  std::uint64_t tool_rows = 12;
  std::optional<std::uint64_t> tool_rows_before_maximize;
  bool sidebar_visible = true;
  bool output_visible = false;
  SidebarPanel sidebar_panel = SidebarPanel::Explorer;
  BottomTab bottom_tab = BottomTab::Build;
  SettingsPage settings_page = SettingsPage::General;
  bool sidebar_has_keyboard = false;
  std::optional<SplitDrag> split_drag;
  std::uint32_t idle_ticks = 0;
  bool reveal_request = false;
  // The last update changed nothing the view shows (see `view_kept`).
  bool view_kept = false;
  // The last update left the view's layout as it was (see `layout_kept`).
  bool layout_kept = false;
  // The File Manager pane's requests carried out so far: an update that carried any out may
  // have changed anything.
  std::uint64_t file_manager_requests_carried = 0;
  // The last update was such a tick, and kept its view: the colouring it asked for then still
  // covers what the editor shows.
  bool quiet_tick_before = false;
  // What the subscriptions read, as the update before this one left it (see
  // `subscriptions_kept`); none before the first update.
  std::optional<std::uint64_t> subscriptions_read;
  // Closed, armed from the keyboard (a title focused) or a menu open.
  menu::MenuState menu_bar = menu::Closed{};

  // Sidebar trees and Explorer editing.
  std::optional<tree_list::TreeList> explorer_tree;
  std::optional<tree_list::TreeList> docs_tree;
  std::optional<tree_list::TreeList> outline_tree;
  // The active target's documents; none without an open project.
  docs::Catalogue docs_catalogue;
  std::string docs_search;
  // What `outline_tree` was built from, so an unchanged outline is not built again.
  sidebar::OutlineState outline_state;
  std::optional<NamePrompt> explorer_edit;
  std::optional<ExplorerDrag> explorer_drag;
  // The row under the pointer.
  std::optional<std::uint64_t> explorer_drop_marker;
  // The Trash the Explorer's deletions ask about; none: the user's own.
  std::optional<platform::trash::TrashContext> trash;

  // Dialogs and overlays. The Settings dialog is open exactly while its drafts exist.
  Held<settings::SettingsDrafts> settings;
  // The tool id of the machine kind the File Manager asked to set up: the Machine page names it
  // and lists that tool alone. Cleared whenever the dialog opens.
  std::optional<std::string> file_manager_setup_note;
  std::optional<ConfirmDialog> confirm;
  // At most one, for one machine kind; the chooser behind it is not frontmost while it is open.
  Held<setup::SetupWizard> setup_wizard;
  Held<SetupChooser> setup_chooser;
  bool about_open = false;
  bool shortcuts_open = false;
  std::string shortcut_category;
  bool open_recent_open = false;
  std::uint64_t open_recent_row = 0;
  std::optional<NewProjectDialog> new_project;
  Held<report::ReportDialog> report_dialog;

  // Background jobs.
  build::BuildState build;
  // Present while assets are on their way to a MEGA65, and while an image is being written:
  // each refuses a second job of its kind.
  jobs::Slot<machine_jobs::AssetTransferAnswer> mega65_assets;
  jobs::Slot<build_jobs::ImageAnswer> distribution_image;
  // Present while the NDK's autodocs of the active target are read; their pages then join the
  // catalogue shown (docs::collect_ndk_autodocs).
  jobs::Slot<autodocs::NdkAutodocs> ndk_autodocs;
  // At most one machine request at a time; whether the C64 Ultimate is paused as its last
  // reply said.
  std::optional<MachineRequest> machine_request;
  bool machine_paused = false;
  AfterBuild after_build = AfterBuild::None;
  // The files from outside the project folder that the user let into the image the build is
  // followed by; nothing else from outside goes in.
  std::vector<std::filesystem::path> image_outside_confirmed;
  std::optional<std::uint64_t> build_save_wait;
  std::uint64_t save_request_counter = 0;
  std::uint64_t next_diagnostic = 0;
  std::uint64_t build_counter = 0;
  std::shared_ptr<build::RunningProcessSlot> running_process =
      std::make_shared<build::RunningProcessSlot>();
  run::RunExecutor run;
  source_control::SourceControl source_control;
  search::SearchState search;
  Owned<updates::UpdateCheckState> update_check;
  // The tool installation and the tool search the setup wizard shows.
  Owned<tool_jobs::ToolJobs> tool_jobs;
};

// After a save of the session: a failure reaches the status line once, until a save succeeds
// again.
void report_session_save(Workbench& wb, std::optional<std::string> failure);
// Reports the outcomes of the saves written so far, in their order.
void collect_session_saves(Workbench& wb);
// Waits until every queued session save is written, then reports their outcomes.
void finish_session_saves(Workbench& wb);

}  // namespace tollix_app

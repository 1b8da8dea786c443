/*
 * Moves the workbench from one open project to another, or to none. open and close both ask
 * switch_guard first, save the session being left, drop the old editor's outstanding reads, put a
 * new editor in its place, replace the project's fields and then let follow_the_project bring the
 * panels along. guarded_switch does not switch by itself; it hands the wanted project on as a
 * transition. The order matters: the session save reads the old editor and project, the panels are
 * refreshed from the new ones.
 */
#include "tollix/src/app/project_lifecycle.hpp"

#include <algorithm>
#include <system_error>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/autodocs/catalogue.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-editor/src/app/files/host_info.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/keys.hpp"

namespace {

using tollix_app::Task;
using tollix_app::Workbench;

constexpr std::size_t kRecentLimit = 10;

// The answers of reads the old editor still waits for must not reach its successor, whose
// request numbers start again.
void abandon_reads(Workbench& wb) {
  wb.editor->pending_reads.clear();
  wb.editor->outbox.clear();
  if (wb.files.access) static_cast<void>(wb.files.access->route(*wb.editor));
}

// The newest first, no two equal, at most ten.
void put_first_in_recent(Workbench& wb, const std::filesystem::path& folder) {
  std::error_code error;
  // canonical fails for a folder that cannot be resolved, such as one that no longer exists; the
  // path is then kept as it was given.
  std::filesystem::path entry = std::filesystem::canonical(folder, error);
  if (error) entry = folder;
  // Equal entries go before the insert: reopening the fourth of ten leaves nine, then ten, and
  // nothing is lost. A folder not yet listed makes eleven, and the resize drops the oldest.
  std::erase_if(wb.recent_projects, [&](const std::filesystem::path& old) {
    return paths::same_components(old, entry);
  });
  wb.recent_projects.insert(wb.recent_projects.begin(), std::move(entry));
  if (wb.recent_projects.size() > kRecentLimit) wb.recent_projects.resize(kRecentLimit);
}

// What follows the open project everywhere: the Explorer's roots, Docs, source control, and a
// Build panel and diagnostic cursor that start again.
void follow_the_project(Workbench& wb, docs::Catalogue catalogue = nullptr) {
  // Reads wb.project and writes to wb.editor, so both must already be the new ones when this runs.
  explorer_folders::refresh_roots(wb);
  docs::sync_with_active_target(wb, std::move(catalogue));
  source_control::refresh_for_project(wb);
  static_cast<void>(build::clear_output(wb.build));
  wb.next_diagnostic = 0;
}

}  // namespace

namespace project {

std::string unsaved_changes_refusal() {
  return "unsaved changes \u2014 save first (:w / " + keys::shortcut_label(true, 0, "\u2318S") +
         ")";
}

// Gives the first reason not to leave the open project, or nullopt when there is none. It changes
// nothing, so a caller may ask as often as it likes.
std::optional<std::string> switch_guard(const Workbench& wb) {
  if (!wb.editor->pending_saves.empty()) return "a save is still running \u2014 project unchanged";
  if (editor_app::has_unsaved_changes(*wb.editor)) return unsaved_changes_refusal();
  if (wb.build.status == build::BuildStatus::Running)
    return "build in progress \u2014 switch after it finishes";
  return std::nullopt;
}

Task guarded_switch(Workbench& wb, OpenRequest request) {
  if (auto refused = switch_guard(wb)) {
    tollix_app::set_status(wb, std::move(*refused), tollix_app::kWarning);
    return Task::none();
  }
  return fm_bridge::request_transition(
      wb, tollix_app::transition::OpenProject{std::move(request.opened.project)});
}

// Both early returns come before abandon_reads, so a refusal or an unreadable setup leaves the
// open project in place. From there on no step returns early, and the workbench is not left half
// switched.
Task open(Workbench& wb, OpenProject project) {
  if (auto refused = switch_guard(wb)) {
    tollix_app::set_status(wb, std::move(*refused), tollix_app::kWarning);
    return Task::none();
  }
  // The project left is saved here, not queued: the file is read again at once.
  tollix_app::collect_session_saves(wb);
  tollix_app::report_session_save(wb, tollix_config::save_project_session(wb));
  const tollix_config::TollixConfig config = tollix_config::load("tollix");
  std::string active = stored_active_target(project, config);
  auto setup = setup_store::load(wb.shared_setup_path);
  if (!setup) {
    tollix_app::set_status(wb, setup.error().text(), tollix_app::kError);
    return Task::none();
  }
  // Points into `config`, which must therefore outlive the uses below. It is null for a project
  // with no record yet, so each use tests it and falls back to an empty value.
  const tollix_config::ProjectConfig* stored = stored_record(project, config);
  // Built once, before the editor: its restored pages come from it too. The NDK's autodocs
  // are read afterwards, as a job, and the restored tabs of their pages wait for them.
  const ActiveTarget context{project.folder, active_target_ref(project.manifest, active),
                             wb.keychain, std::move(*setup)};
  docs::Catalogue catalogue = autodocs::builtin_catalogue(context);
  const bool ndk_to_come = autodocs::ndk_folder(context).has_value();

  abandon_reads(wb);
  *wb.editor = tollix_app::editor_for_project(
      project, active, stored ? stored->editor_session : std::nullopt, catalogue, ndk_to_come);
  editor_app::set_theme(*wb.editor, wb.theme);
  wb.reveal_request = true;
  // Copied before the move below, because `project` is no longer usable when the recent list needs
  // the folder.
  const std::filesystem::path folder = project.folder;
  wb.project = std::move(project);
  wb.active_target = std::move(active);
  wb.file_manager_session = stored ? stored->file_manager_session : std::nullopt;
  tollix_app::next_file_manager_generation(wb);
  wb.docs_search.clear();
  put_first_in_recent(wb, folder);
  wb.explorer_tree = sidebar::files_model(folders::explorer_roots(*wb.project));
  wb.bookmarks = stored ? stored->bookmarks : bookmarks::StoredList{};
  // The state merge_pins compares against at the next save; a pin added or removed after this line
  // counts as this window's change.
  wb.bookmarks_as_saved = wb.bookmarks;
  wb.selected_bookmark = 0;
  if (stored && stored->compare_repository) {
    editor_app::set_compare_repository(
        *wb.editor, editor_app::CompareRepository{*stored->compare_repository, false});
  } else {
    editor_app::set_compare_repository(*wb.editor, std::nullopt);
  }
  wb.status.reset();
  follow_the_project(wb, std::move(catalogue));
  // The first save of this open wrote the project being left. This one records the new project as
  // the last one, with the new recent list.
  tollix_app::save_session_now(wb);
  if (wb.window_width > 0) return tollix_app::resize_editor(wb);
  return Task::none();
}

Task close(Workbench& wb) {
  if (auto refused = switch_guard(wb)) {
    tollix_app::set_status(wb, std::move(*refused), tollix_app::kWarning);
    return Task::none();
  }
  // Saved here, not queued: `last_project` is cleared right after it.
  tollix_app::collect_session_saves(wb);
  tollix_app::report_session_save(wb, tollix_config::save_project_session(wb));
  // Must follow the save: apply_session_copy writes `last_project` while a project is open, and
  // would bring back what is cleared here.
  if (auto failed = tollix_config::clear_last_project())
    tollix_app::set_status(wb, std::move(*failed), tollix_app::kError);
  abandon_reads(wb);
  *wb.editor = tollix_app::new_editor();
  editor_app::set_theme(*wb.editor, wb.theme);
  wb.project.reset();
  wb.active_target.reset();
  wb.file_manager_session.reset();
  tollix_app::next_file_manager_generation(wb);
  wb.explorer_tree.reset();
  wb.bookmarks = bookmarks::StoredList{};
  wb.bookmarks_as_saved = wb.bookmarks;
  wb.selected_bookmark = 0;
  wb.docs_search.clear();
  follow_the_project(wb);
  return Task::none();
}

}  // namespace project

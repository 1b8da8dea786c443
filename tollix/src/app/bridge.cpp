#include "tollix/src/app/bridge.hpp"

#include <algorithm>
#include <iostream>
#include <vector>

#include "tollix/src/app/build_start.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/repository_trust.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/search/search.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/files/host_info.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace tollix_app {
namespace {

// Themes are looked up in the workbench's own settings folder.
constexpr std::string_view kThemesApp = "tollix";

// What the request asks of the workbench; `quit` is set for the two quit requests, whose
// transition task replaces everything else of this message.
Task act_on(Workbench& wb, editor_app::HostRequest request, bool& quit) {
  namespace hr = editor_app::host_request;
  if (auto* close = std::get_if<hr::CloseHostTab>(&request)) {
    // The tab goes once the pane is idle, its session kept with the project first.
    if (close->key != kFileManagerKey) return Task::none();
    return fm_bridge::request_transition(wb, transition::CloseFileManagerTab{});
  }
  if (std::holds_alternative<hr::CloseWindow>(request) ||
      std::holds_alternative<hr::Quit>(request)) {
    quit = true;
    return request_quit(wb);
  }
  if (auto* definition = std::get_if<hr::GoToDefinition>(&request)) {
    search::go_to_definition(wb, definition->word);
    return Task::none();
  }
  if (auto* trust = std::get_if<hr::TrustRepository>(&request)) {
    wb.confirm = trust_question(trust->root, trust->named, "unstaging the hunk", std::nullopt);
    return Task::none();
  }
  if (auto* saved = std::get_if<hr::SaveAllFinished>(&request)) {
    if (wb.build_save_wait != saved->request) return Task::none();
    wb.build_save_wait.reset();
    if (!saved->failed) return build::start_active_target(wb);
    set_status(wb, "not built: the save failed (" + saved->text + ")", kError);
    return Task::none();
  }
  // Windows and workspaces are the workbench's own business: the editor's asks are dropped.
  return Task::none();
}

// The workbench takes the theme the editor now paints with, and the choice is saved.
void adopt_theme(Workbench& wb, theme::ResolvedTheme theme) {
  if (wb.file_manager_pane) wb.file_manager_pane->set_theme(theme);
  wb.theme = std::move(theme);
  save_session_now(wb);
}

}  // namespace

void apply_theme(Workbench& wb, std::string_view name) {
  if (use_theme(wb, name)) save_session_now(wb);
}

bool use_theme(Workbench& wb, std::string_view name) {
  auto loaded = theme::load(kThemesApp, name);
  if (!loaded) {
    std::cerr << "tollix: theme '" << name << "': " << loaded.error().message() << '\n';
    return false;
  }
  editor_app::set_theme(*wb.editor, *loaded);
  if (wb.file_manager_pane) wb.file_manager_pane->set_theme(*loaded);
  wb.theme = std::move(*loaded);
  return true;
}

Task update_editor(Workbench& wb, editor_app::EditorMessage message) {
  std::vector<Task> tasks;
  const std::optional<editor_app::StatusLine> before = wb.editor->status;
  tasks.push_back(lift(editor_app::update(*wb.editor, std::move(message))));
  // The editor's own status bar is not drawn while the start page stands in its place (a file
  // that could not be opened from there leaves the page as it was): what it says now moves to
  // the workbench's status line, so that saying it again is seen again.
  if (wb.editor->status && wb.editor->status != before && start_page_shown(wb)) {
    const editor_app::StatusLine said = *std::exchange(wb.editor->status, std::nullopt);
    set_status(wb, said.text, said.tone);
  }
  if (auto request = std::exchange(wb.editor->host_request, std::nullopt)) {
    bool quit = false;
    Task asked = act_on(wb, std::move(*request), quit);
    if (quit) return asked;
    tasks.push_back(std::move(asked));
  }
  sync_open_documents(wb);
  if (wb.editor->theme.name != wb.theme.name) adopt_theme(wb, wb.editor->theme);
  tasks.push_back(apply_text_size(wb));
  return Task::batch(std::move(tasks));
}

Task request_quit(Workbench& wb) {
  return fm_bridge::request_transition(wb,
                                       transition::Quit{editor_app::unsaved_changes(*wb.editor)});
}

Task confirm_leave(Workbench& wb, const UnsavedSnapshot& snapshot) {
  const UnsavedSnapshot now = editor_app::unsaved_changes(*wb.editor);
  if (!wb.editor->pending_saves.empty() || (!now.empty() && now != snapshot)) {
    return update_editor(wb, editor_app::message::MenuAction{kEditorQuit});
  }
  save_session_now(wb);
  // The latest session is on disk before the window goes.
  finish_session_saves(wb);
  run::stop(wb.run);
  build::kill_running(*wb.running_process);
  return toolkit::task::exit<WorkbenchMessage>();
}

std::vector<editor_app::EditorMessage> route_editor_io(FileServices& files, Workbench& wb) {
  return files.access->route(*wb.editor);
}

std::vector<editor_app::EditorMessage> collect_editor_io_answers(FileServices& files) {
  return files.access->collect();
}

void save_session_now(Workbench& wb) {
  collect_session_saves(wb);
  const auto path = tollix_config::settings_path();
  if (!path) {
    report_session_save(wb, std::string(config::no_home_status()));
    return;
  }
  project::SessionChange change = project::session_change(wb);
  tollix_config::session_writer().save(*path, std::move(change.scope), std::move(change.change),
                                       wb.session_saves.reply);
}

bool outline_shown(const Workbench& wb) {
  return chrome_metrics(wb).sidebar_shown && wb.sidebar_panel == SidebarPanel::Outline;
}

bool outline_waits(const Workbench& wb) {
  return editor_app::outline_pending(*wb.editor) && outline_shown(wb);
}

void sync_open_documents(Workbench& wb) {
  // Mostly as they were (a typed key opens and closes nothing): told without copying them.
  if (!wb.open_documents || !editor_app::open_document_paths_are(*wb.editor, *wb.open_documents)) {
    std::set<std::filesystem::path> paths;
    for (auto& open : editor_app::open_document_paths(*wb.editor))
      paths.insert(std::move(open.path));
    wb.open_documents = std::move(paths);
  }
  // The Outline follows the focused document only while it is on show.
  if (!outline_shown(wb)) return;
  sidebar::OutlineState now =
      sidebar::outline_state_of(editor_app::focused_document_info(*wb.editor));
  if (wb.outline_tree && wb.outline_state == now) return;
  wb.outline_tree = sidebar::outline_model(sidebar::outline_items(now));
  wb.outline_state = std::move(now);
}

}  // namespace tollix_app

namespace fm_bridge {

tollix_app::Task request_transition(tollix_app::Workbench& wb,
                                    tollix_app::PendingTransition transition) {
  if (wb.pending_transition) return tollix_app::Task::none();
  wb.pending_transition = std::move(transition);
  // A busy pane shows its wait dialog; its idle report or its cancelled wait ends the wait.
  if (wb.file_manager_pane && wb.file_manager_pane->busy_guard()) return tollix_app::Task::none();
  return run_pending_transition(wb);
}

tollix_app::Task run_pending_transition(tollix_app::Workbench& wb) {
  auto taken = std::exchange(wb.pending_transition, std::nullopt);
  if (!taken) return tollix_app::Task::none();
  if (auto* quit = std::get_if<tollix_app::transition::Quit>(&*taken))
    return tollix_app::confirm_leave(wb, quit->unsaved);
  if (auto* open = std::get_if<tollix_app::transition::OpenProject>(&*taken))
    return project::open(wb, std::move(open->project));
  if (std::holds_alternative<tollix_app::transition::CloseProject>(*taken))
    return project::close(wb);
  if (std::holds_alternative<tollix_app::transition::CloseFileManagerTab>(*taken)) {
    // The pane stays: reopening the tab shows it as it was.
    if (const app::FileManager* fm =
            wb.file_manager_pane ? wb.file_manager_pane->embedded() : nullptr) {
      wb.file_manager_session = app::session(*fm);
    }
    return tollix_app::lift(
        editor_app::close_host_tab(*wb.editor, std::string(tollix_app::kFileManagerKey)));
  }
  return show_file_manager(wb);
}

}  // namespace fm_bridge

#include "tollix/src/app/update.hpp"

#include <utility>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/layers.hpp"
#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/updates/updates.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/io_types.hpp"
#include "vessmer-editor/src/app/syntax_port.hpp"
#include "vessmer-editor/src/app/syntax_requests.hpp"

namespace tollix_app {
namespace {

bool is_save_finished(const editor_app::EditorMessage& m) {
  const auto* event = std::get_if<editor_app::message::FileAccessEvent>(&m);
  return event != nullptr && event->completion != nullptr &&
         std::holds_alternative<editor_app::file_access::SaveFinished>(event->completion->value);
}

}  // namespace

Task update(Workbench& wb, WorkbenchMessage message) {
  const bool tick = std::holds_alternative<message::Tick>(message);
  const bool quiet = tick && tick_finds_nothing(wb);
  const bool idle_release = release_ends_nothing(wb, message);
  const bool idle_move = moves_nothing(wb, message);
  const void* pane_before = wb.file_manager_pane.get();
  const std::uint64_t requests_before = wb.file_manager_requests_carried;
  std::vector<Task> tasks;
  tasks.push_back(handle_message(wb, std::move(message)));
  // A restored session may hold the File Manager's tab before any pane was made for it.
  if (editor_app::host_tab_index(*wb.editor, kFileManagerKey))
    tasks.push_back(fm_bridge::create_file_manager_pane(wb));
  fm_bridge::update_pane_metrics(wb);
  Task reveal = lift(editor_app::reveal_active_tab(*wb.editor));
  editor_app::set_keyboard_owner(*wb.editor, editor_owns_keyboard(wb));

  std::vector<editor_app::EditorMessage> routed = route_editor_io(wb.files, wb);
  if (tick) {
    for (auto& arrived : collect_editor_io_answers(wb.files)) routed.push_back(std::move(arrived));
    // A quiet tick straight after another asks for the lines it asked for: nothing in between
    // moved the text, its panes or its language, and no colouring was pending.
    if (!(quiet && wb.quiet_tick_before)) static_cast<void>(editor_app::request_syntax(*wb.editor));
  }
  if (!file_services_idle(wb.files) || editor_app::has_pending_reads(*wb.editor) ||
      editor_app::syntax_pending(*wb.editor)) {
    wb.idle_ticks = 0;
  }
  bool saved = false;
  for (auto& m : routed) {
    saved = saved || is_save_finished(m);
    tasks.push_back(update_editor(wb, std::move(m)));
    for (auto& again : route_editor_io(wb.files, wb))
      tasks.push_back(update_editor(wb, std::move(again)));
  }
  // A save may have changed what git sees: one status refresh however many saves finished.
  if (saved) source_control::refresh_for_project(wb);
  tasks.push_back(std::move(reveal));
  // Nothing found before the tick, and nothing started by it.
  wb.view_kept = quiet && tick_finds_nothing(wb);
  wb.quiet_tick_before = wb.view_kept;
  // Nor does a release that ended no drag, unless the editor's reads or saves were routed on it
  // or the File Manager's restored tab got its pane.
  if (idle_release && routed.empty() && wb.file_manager_pane.get() == pane_before)
    wb.view_kept = true;
  // A move or a row's shade keeps every part in its place unless the pane carried out a
  // request of its own on it (a file opened, folders refreshed) or the editor's answers came.
  wb.layout_kept = idle_move && routed.empty() && wb.file_manager_pane.get() == pane_before &&
                   wb.file_manager_requests_carried == requests_before;
  return Task::batch(std::move(tasks));
}

bool view_kept(Workbench& wb) {
  return std::exchange(wb.view_kept, false);
}

bool layout_kept(Workbench& wb) {
  return std::exchange(wb.layout_kept, false);
}

bool tick_finds_nothing(const Workbench& wb) {
  // Only the slow tick: for ninety ticks nothing has started or reported pending work.
  if (wb.idle_ticks < kIdleAfterTicks) return false;
  if (wb.reveal_request || editor_app::pending_scroll(*wb.editor).first) return false;
  if (!jobs::quiet()) return false;
  if (wb.run.running || wb.run.worker || wb.run.result || wb.update_check->thread) return false;
  if (wb.report_dialog || wb.setup_wizard || wb.file_manager_pane) return false;
  return file_services_idle(wb.files) && !editor_app::has_pending_reads(*wb.editor) &&
         !editor_app::syntax_pending(*wb.editor) && !outline_waits(wb);
}

bool first_screen_ready(const Workbench& wb) {
  return !wb.project || (!editor_app::has_pending_shown_reads(*wb.editor) &&
                         !editor_app::syntax_pending(*wb.editor));
}

Task handle_message(Workbench& wb, WorkbenchMessage message) {
  if (menus::blocks_message(wb, message)) return Task::none();
  return dispatch(wb, message);
}

std::optional<WorkbenchMessage> input_layer(const Workbench& wb) {
  // The Explorer's name field has its own place in the input order.
  const auto layer = layers::frontmost(wb);
  if (!layer || *layer == layers::Layer::NamePrompt) return std::nullopt;
  return layers::close_message(*layer);
}

bool editor_owns_keyboard(const Workbench& wb) {
  if (input_layer(wb)) return false;
  if (!std::holds_alternative<menu::Closed>(wb.menu_bar)) return false;
  if (wb.explorer_edit) return false;
  if (editor_app::has_modal_state(*wb.editor)) return false;
  // A dialog, picker or menu of the File Manager pane's own keeps the keys while another tab
  // is in front too.
  if (fm_bridge::pane_is_active(wb)) return false;
  return !wb.sidebar_has_keyboard;
}

void frame_shown(Workbench& wb) {
  if (wb.editor->syntax) wb.editor->syntax->frame_shown();
}

}  // namespace tollix_app

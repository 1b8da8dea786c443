// The periodic tick: the focused pane revealed once after a restore, the idle count that slows
// the timer down, the editor's smooth scrolling stepped, and the answers of the background jobs
// (session saves first) collected in a fixed order.
#include <chrono>
#include <limits>

#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/build/build_commands.hpp"
#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/setup/setup_frame.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/src/updates/updates.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/resume.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace tollix_app::arms {
namespace {

constexpr auto kGitRefreshInterval = std::chrono::seconds(30);

}  // namespace

Task handle(Workbench& wb, message::Tick&) {
  Task reveal;
  if (std::exchange(wb.reveal_request, false)) {
    wb.editor->tabs.reveal_pending = true;
    reveal = lift(editor_app::scroll_focused_into_view(*wb.editor));
  }
  if (wb.idle_ticks != std::numeric_limits<std::uint32_t>::max()) ++wb.idle_ticks;
  if (editor_app::pending_scroll(*wb.editor).first) {
    wb.idle_ticks = 0;
    // Applied now; its follow-up is not scheduled.
    static_cast<void>(update_editor(wb, editor_app::message::ScrollAnimationTick{}));
  }
  if (outline_waits(wb)) {
    wb.idle_ticks = 0;
    sync_open_documents(wb);
  }
  collect_session_saves(wb);
  build::collect_run(wb);
  build::collect_asset_transfer(wb);
  build::collect_distribution_image(wb);
  docs::collect_ndk_autodocs(wb);
  // Searches.
  Task searched = search::poll_results(wb);
  // Git jobs, then the periodic git refresh. A finished job may have rewritten files, unless it
  // only read the status: listing a large project again after each read would cost more than
  // the read.
  const auto now = source_control::Clock::now();
  const bool only_read = wb.source_control.only_reading;
  if (source_control::poll_job(wb, now) && !only_read) {
    if (wb.explorer_tree) tree_list::rebuild(*wb.explorer_tree);
    editor_app::reload_documents(*wb.editor);
  }
  if (wb.output_visible && wb.bottom_tab == BottomTab::SourceControl &&
      source_control::refresh_due(wb.source_control, kGitRefreshInterval, now)) {
    source_control::start_job(wb, source_control::git_job::Refresh{});
  }
  // The setup's tool jobs, then a machine request's answer, then the update check. When both
  // report in one tick the request's text is the one left on the status line.
  const std::optional<StatusLine> notice_before =
      wb.setup_wizard ? wb.setup_wizard->install_notice : std::nullopt;
  setup::poll_jobs(wb);
  // A new installation notice stands at the end of the wizard's body: bring it into view.
  Task revealed = wb.setup_wizard && wb.setup_wizard->install_notice &&
                          wb.setup_wizard->install_notice != notice_before
                      ? setup::reveal_install_notice()
                      : Task::none();
  machine_control::take_request_result(wb);
  updates::take_check_result(*wb.update_check);
  if (wb.report_dialog) report::poll_workers(*wb.report_dialog);
  Task resized = build::collect_build(wb);
  std::vector<Task> tasks;
  tasks.push_back(std::move(searched));
  tasks.push_back(std::move(resized));
  tasks.push_back(std::move(reveal));
  tasks.push_back(std::move(revealed));
  return Task::batch(std::move(tasks));
}

}  // namespace tollix_app::arms

/*
 * Builds and ends the workbench state and brings the results of background session saves to its
 * status line. Outcomes wait in the `session_saves` inbox until collect_session_saves passes each
 * to report_session_save, where the `settings_problem` latch decides whether a failure is shown.
 * The destructor only flushes the writer and reports nothing.
 */
#include "tollix/src/app/workbench.hpp"

#include "tollix/src/manifest/tool_jobs.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/updates/updates.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-run/src/setup/keychain.hpp"

namespace tollix_app {

Workbench::Workbench(editor_app::EditorApp e, FileServices f)
    : editor(std::move(e)),
      files(std::move(f)),
      update_check(updates::UpdateCheckState{}),
      tool_jobs(tool_jobs::ToolJobs{}) {}
Workbench::Workbench(Workbench&&) noexcept = default;
Workbench& Workbench::operator=(Workbench&&) noexcept = default;
// A session save still queued is written before the state that asked for it goes.
Workbench::~Workbench() {
  tollix_config::session_writer().flush();
}

void set_status(Workbench& wb, std::string text, std::uint8_t level) {
  wb.status = StatusLine{std::move(text), level};
}

void report_session_save(Workbench& wb, std::optional<std::string> failure) {
  // Success only rearms the latch and leaves the status text alone: fail, fail, success, fail
  // reports the first and the last failure.
  if (!failure) {
    wb.settings_problem = false;
    return;
  }
  if (wb.settings_problem) return;
  set_status(wb, std::move(*failure), kError);
  wb.settings_problem = true;
}

void collect_session_saves(Workbench& wb) {
  for (;;) {
    jobs::Received<tollix_config::SaveOutcome> got = wb.session_saves.inbox.try_receive();
    if (got.poll != jobs::Poll::Answer) return;
    report_session_save(wb, std::move(*got.value));
  }
}

void finish_session_saves(Workbench& wb) {
  // Flushing comes first; collecting earlier would miss the outcomes of saves still queued.
  tollix_config::session_writer().flush();
  collect_session_saves(wb);
}

}  // namespace tollix_app

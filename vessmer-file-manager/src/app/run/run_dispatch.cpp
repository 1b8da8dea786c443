/*
 * Gives a plan to the File Manager's own executor when there is one and otherwise queues it for
 * the host, then turns what the executor leaves behind into notices on later polls. A remote run's
 * name waits in the run state between dispatch and result.
 */
#include "vessmer-file-manager/src/app/run/run_dispatch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-run/src/execute/run_executor.hpp"

namespace run {

DispatchResult dispatch_plan(app::FileManager& fm, std::string status, RunPlan plan) {
  if (fm.run.run_executor) {
    RunOutcome outcome = execute_plan(*fm.run.run_executor, std::move(plan));
    if (auto* failed = std::get_if<RunFailed>(&outcome))
      return dispatched::Failed{std::move(failed->text)};
    return dispatched::Executed{std::move(outcome)};
  }
  fm.host_requests.push_back(app::host_request::ExecutePlan{std::move(status), std::move(plan)});
  return dispatched::Queued{};
}

DispatchResult dispatch_titled_plan(app::FileManager& fm, RunPlan plan, std::string_view a,
                                    std::string_view b) {
  std::string status = std::string(a) + " \u2014 " + std::string(b);
  return dispatch_plan(fm, std::move(status), std::move(plan));
}

void poll_executor(app::FileManager& fm) {
  if (!fm.run.run_executor) return;
  RunExecutor& executor = *fm.run.run_executor;
  poll(executor);
  // Taking the failure out while reading it keeps the next poll from reporting it again; the
  // result below is cleared for the same reason.
  if (auto failed = std::exchange(executor.failed_start, std::nullopt))
    app::push_notice(fm, std::move(*failed), 2);
  if (!executor.result) return;
  RunReport report = std::move(*executor.result);
  executor.result.reset();
  // The pending name goes together with its result, so a later result cannot be reported under an
  // old name.
  std::string name = std::exchange(fm.run.pending_remote_run, std::nullopt).value_or("");
  if (report) {
    app::push_notice(fm, name + ": " + *report, 0);
  } else {
    app::push_notice(fm, "Could not run " + name + ": " + report.error(), 2);
  }
}

void set_up_machine(app::FileManager& fm) {
  std::optional<RunChoice> open = take_run_dialog(fm);
  // Machine 1 stands when no dialog was open or it was of another kind. The numbers match those
  // machine_planning puts in the dialog: 1 is "c64-ultimate", 2 "apollo", 3 "mega65-etherload".
  std::uint8_t machine = 1;
  if (open) {
    if (auto* not_set_up = std::get_if<dialog::MachineNotSetUp>(&open->dialog))
      machine = not_set_up->machine;
  }
  if (fm.surface == app::SurfaceKind::OwnWindow) {
    static_cast<void>(app::file_manager_update(
        fm, app::FileManagerMessage(app::message::OpenConnections{app::active_side(fm)})));
    // Set after the update has handled the opening message, so this machine's section is the one
    // that stays chosen.
    fm.connections_tab = machine;
    return;
  }
  fm.overlay = app::kNoOverlay;
  const char* key = machine == 2 ? "apollo" : machine == 3 ? "mega65-etherload" : "c64-ultimate";
  fm.host_requests.push_back(app::host_request::OpenMachineSettings{key});
}

}  // namespace run

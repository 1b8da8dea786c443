// Build, Run, Build and Run, the distribution image, sending assets to a MEGA65, the machine
// actions and walking the build's diagnostics. Each command checks again what it needs and
// refuses with one status line instead of trusting the menu.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/build/build_commands.hpp"
#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/small_ops.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/distribution.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-editor/src/app/open.hpp"

namespace tollix_app::arms {

Task handle(Workbench& wb, message::Build&) {
  // Before any check: a Build given while a build runs also drops what was queued behind it.
  wb.after_build = AfterBuild::None;
  return build::build_command(wb);
}

Task handle(Workbench& wb, message::Run&) {
  build::run_last_artifact(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::BuildAndRun&) {
  if (wb.build.status != build::BuildStatus::Running) wb.after_build = AfterBuild::RunLastArtifact;
  return build::build_command(wb);
}

Task handle(Workbench& wb, message::CreateDistributionImage&) {
  if (wb.distribution_image || wb.build.status == build::BuildStatus::Running) {
    set_status(wb, "a build or distribution image is already in progress", kWarning);
    return Task::none();
  }
  const auto active = project::take_active_target(wb);
  if (!active) return Task::none();
  if (!project::distribution_or_default(active->target)) {
    set_status(wb, "D64/D81 distributions require a C64 or MEGA65 target", kWarning);
    return Task::none();
  }
  // Asked every time, before the build: nothing in the project can carry the answer.
  auto outside = distribution::outside_inputs(active->project_folder, active->target.assets);
  if (!outside.empty()) {
    wb.confirm = build::image_question(std::move(outside));
    return Task::none();
  }
  return build::build_fresh_image(wb, {});
}

Task handle(Workbench& wb, message::PutAssetsOnMega65&) {
  if (wb.mega65_assets) {
    set_status(wb, "assets are already on their way to the MEGA65", kWarning);
    return Task::none();
  }
  const auto active = project::take_active_target(wb);
  if (!active) return Task::none();
  auto plan = machine_settings::mega65_deploy_check(*active);
  if (!plan) {
    wb.status = std::move(plan.error());
    return Task::none();
  }
  machine_jobs::start_asset_transfer(wb, std::move(*plan));
  return Task::none();
}

Task handle(Workbench& wb, message::MachineAction& m) {
  machine_control::run_action(wb, m);
  return Task::none();
}

Task handle(Workbench& wb, message::NextDiagnostic&) {
  const std::vector<std::size_t> positions =
      diagnostics::visitable_positions(wb.build.diagnostics, 0);
  if (positions.empty()) return Task::none();
  const std::size_t n = positions.size();
  const std::size_t at = positions[wb.next_diagnostic % n];
  wb.next_diagnostic = (wb.next_diagnostic + 1) % n;
  return update(wb, message::OpenDiagnostic{at});
}

Task handle(Workbench& wb, message::OpenDiagnostic& m) {
  if (m.index >= wb.build.diagnostics.size()) return Task::none();
  const build::Diagnostic& diagnostic = wb.build.diagnostics[m.index];
  if (!diagnostic.file) return Task::none();
  wb.sidebar_has_keyboard = false;
  editor_app::open_file_at_line(*wb.editor, *diagnostic.file, diagnostic.line.value_or(1),
                                diagnostic.column.value_or(1));
  return Task::none();
}

}  // namespace tollix_app::arms

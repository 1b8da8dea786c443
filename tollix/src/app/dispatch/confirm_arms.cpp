// The shared confirmation dialog: what each confirmed action does (a deletion, a git discard,
// removing a target, trusting a repository, powering a machine off, an image or an asset upload
// with files from outside the project folder), and cancelling it.
#include <utility>
#include <variant>

#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/build/build_commands.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/repository_trust.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/write_guard.hpp"

namespace tollix_app::arms {

Task handle(Workbench& wb, message::AcceptConfirm&) {
  auto taken = std::exchange(wb.confirm, std::nullopt);
  if (!taken) return Task::none();
  ConfirmAction& action = taken->action;
  if (auto* del = std::get_if<confirm_action::DeletePath>(&action))
    return explorer_files::delete_entry(wb, del->path);
  if (auto* discard = std::get_if<confirm_action::GitDiscard>(&action)) {
    // Dropped after the guard's warning; the user confirms again later.
    if (write_guard::file_manager_busy_message(wb)) return Task::none();
    source_control::start_job(wb, source_control::git_job::Discard{discard->path});
    return Task::none();
  }
  if (auto* target = std::get_if<confirm_action::RemoveTarget>(&action)) {
    project::remove_target(wb, target->target);
    return Task::none();
  }
  if (auto* trust = std::get_if<confirm_action::TrustRepository>(&action)) {
    accept_trust(wb, *trust);
    return Task::none();
  }
  if (auto* image = std::get_if<confirm_action::CreateImage>(&action))
    return build::build_fresh_image(wb, std::move(image->outside));
  if (auto* assets = std::get_if<confirm_action::SendAssets>(&action)) {
    assets->upload.outside_confirmed = true;
    machine_jobs::start_asset_transfer(wb, std::move(assets->upload));
    return Task::none();
  }
  // Power Off: started only when no other machine request runs.
  machine_control::start_c64u_action(wb, machine_control::MachineCommand::PowerOff);
  return Task::none();
}

Task handle(Workbench& wb, message::CancelConfirm&) {
  wb.confirm.reset();
  return Task::none();
}

}  // namespace tollix_app::arms

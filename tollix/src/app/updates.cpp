/*
 * Starts the manifest check as a background job, collects its answer and carries out the update
 * actions. The job's slot lives in UpdateCheckState from the start until collected, and opening
 * the notes takes two passes: a task opens the address, then its outcome comes back here as
 * ReleaseNotesOpened.
 */
#include "tollix/src/app/updates.hpp"

#include "platform/src/open.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/status/status.hpp"

namespace updates {

// The release feed is read once its reader and verifier exist; until then the check learns
// only the manifest's status, and nothing is offered.
UpdateCheckState start_at_boot(bool check_for_updates, bool offer_betas) {
  // Values match fields by position: were the two bools reordered in the struct, they would swap
  // here without a compile error.
  UpdateCheckState state{check_for_updates, offer_betas,  std::nullopt,
                         std::nullopt,      std::nullopt, std::nullopt};
  if (!check_for_updates) return state;
  auto [check, refused] = tool_jobs::start_manifest();
  if (refused) state.failure = "could not start a background job: " + *refused;
  state.check = std::move(check);
  return state;
}

void take_check_result(UpdateCheckState& state) {
  jobs::Received<manifest::ManifestStatus> got = tool_jobs::collect_joined(state.check);
  // Any other poll result leaves the state untouched. An answer clears an older failure, while a
  // closed job keeps the older manifest.
  if (got.poll == jobs::Poll::Answer) {
    state.manifest = std::move(*got.value);
    state.failure.reset();
  } else if (got.poll == jobs::Poll::Closed) {
    state.failure = "the check stopped without answering";
  }
}

std::optional<Release> compare_release_version(const UpdateCheckState& state) {
  return state.offered;
}

tollix_app::Task open_release_notes(tollix_app::Workbench& wb, tollix_app::UpdatesAction action) {
  namespace a = tollix_app::updates_action;
  if (std::holds_alternative<a::OpenReleaseNotes>(action)) {
    const std::optional<Release> release = compare_release_version(wb.update_check);
    if (!release) return tollix_app::Task::none();
    // The address is copied into the task because `release` is a local that is gone once this
    // returns.
    return tollix_app::Task::perform([url = release->notes_url] {
      auto opened = platform::desktop::open_url(url);
      return tollix_app::WorkbenchMessage{tollix_app::message::Updates{
          a::ReleaseNotesOpened{opened ? std::nullopt : std::optional(opened.error().message)}}};
    });
  }
  if (auto* opened = std::get_if<a::ReleaseNotesOpened>(&action)) {
    if (opened->error)
      tollix_app::set_status(wb, "could not open the release notes: " + *opened->error,
                             tollix_app::kError);
    return tollix_app::Task::none();
  }
  // What is left are the switches, which write to the dialog's drafts; without an open dialog
  // there is nothing to change.
  if (!wb.settings) return tollix_app::Task::none();
  if (auto* check = std::get_if<a::SetCheckForUpdates>(&action))
    wb.settings->check_for_updates = check->on;
  if (auto* betas = std::get_if<a::SetOfferBetas>(&action)) wb.settings->offer_betas = betas->on;
  wb.settings->globals_changed = true;
  return tollix_app::Task::none();
}

}  // namespace updates

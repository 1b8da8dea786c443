// Whether a newer release is offered: the two switches, the check that runs in the background
// and its answer, and the actions of the Release Notes buttons and the update switches.
#pragma once

#include <optional>
#include <string>

#include "tollix/src/app/message.hpp"
#include "tollix/src/manifest/tool_jobs.hpp"

namespace updates {

struct Release {
  std::string version;
  std::string notes_url;
};

struct UpdateCheckState {
  bool check_for_updates = true;
  bool offer_betas = false;
  std::optional<Release> offered;
  // The check in flight: the hosted manifest's status, as its thread's result.
  tool_jobs::JoinSlot<manifest::ManifestStatus> check;
  std::optional<manifest::ManifestStatus> manifest;
  // Why the last check gave no answer.
  std::optional<std::string> failure;
};

// With checks on, the first check starts on a thread of its own.
[[nodiscard]] UpdateCheckState start_at_boot(bool check_for_updates, bool offer_betas);
// Takes the check's answer once its thread has given it; a thread that ended without one is
// "the check stopped without answering". Never waits.
void take_check_result(UpdateCheckState& state);
[[nodiscard]] std::optional<Release> compare_release_version(const UpdateCheckState& state);
// The Release Notes buttons open the offered release's notes; the switches change the open
// Settings dialog's drafts only.
[[nodiscard]] tollix_app::Task open_release_notes(tollix_app::Workbench& wb,
                                                  tollix_app::UpdatesAction action);

}  // namespace updates

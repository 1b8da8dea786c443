// Whether a newer release is offered: the two switches, the check that runs in the background
// and its answer. The Release Notes buttons and the update switches (updates_action.hpp) are
// handled with the workbench's other messages.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tollix/src/manifest/tool_jobs.hpp"
#include "tollix/src/manifest/versions.hpp"

namespace updates {

// The running version of this build.
inline constexpr std::string_view kRunningVersion = "0.5.0-beta.7";

struct UpdateCheckState {
  // Absent while no check has answered: the manifest's status, or why the check failed.
  std::optional<std::variant<manifest::ManifestStatus, std::string>> answer;
  // The check in flight: the hosted manifest's fetch outcome, as its thread's result.
  tool_jobs::JoinSlot<manifest::ManifestStatus> thread;
  bool check_for_updates = true;
  bool offer_betas = false;
};

namespace update_status {
struct Off {
  friend bool operator==(Off, Off) = default;
};
struct Checking {
  friend bool operator==(Checking, Checking) = default;
};
struct Failed {
  std::string text;
  friend bool operator==(const Failed&, const Failed&) = default;
};
struct NothingNewer {
  friend bool operator==(NothingNewer, NothingNewer) = default;
};
struct Newer {
  manifest::Release release;
  friend bool operator==(const Newer&, const Newer&) = default;
};
}  // namespace update_status
// What the check has to say now.
using UpdateStatus =
    std::variant<update_status::Off, update_status::Checking, update_status::Failed,
                 update_status::NothingNewer, update_status::Newer>;

// With checks on, the first check starts on a thread of its own.
[[nodiscard]] UpdateCheckState start_at_boot(bool check_for_updates, bool offer_betas);
// The saved switches applied to the running check. Switching checks on starts the same check
// when none has run since the start; switching them off stops nothing and forgets no answer, so
// switching on again reuses it. Whether a check started, or why it could not; the switches stay
// as saved either way.
[[nodiscard]] std::expected<bool, std::string> set_update_settings(UpdateCheckState& state,
                                                                   bool check_for_updates,
                                                                   bool offer_betas);
// Takes the check's answer once its thread has given it; a thread that ended without one is
// "the check stopped without answering". Never waits.
void take_check_result(UpdateCheckState& state);
// The status against this build's running version.
[[nodiscard]] UpdateStatus compare_release_version(const UpdateCheckState& state);
// The same against any running version.
[[nodiscard]] UpdateStatus compare_release_version(const UpdateCheckState& state,
                                                   std::string_view running);
// The one line the status bar and the About dialog show.
[[nodiscard]] std::string status_text(const UpdateStatus& status);

}  // namespace updates

/*
 * Runs the background check of the hosted manifest and turns its answer into a status and a line
 * of text. A check starts at boot or when the switches change, take_check_result moves its outcome
 * into UpdateCheckState, and compare_release_version works the status out afresh from that state
 * on each call. While checks are on and no answer is stored, the status is checking.
 */
#include "tollix/src/updates/updates.hpp"

#include "tollix/src/manifest/hosted_status.hpp"

namespace updates {

namespace {

// Starts the check's thread; the reason when none could start, which then stands as the
// check's answer, so that nothing claims a check is under way.
std::optional<std::string> start_check(UpdateCheckState& state) {
  auto [thread, refused] = tool_jobs::start_manifest();
  // Kept as a string answer, the refusal reads as a failed check and also stops
  // set_update_settings from trying again.
  if (refused) state.answer = "could not start a background job: " + *refused;
  state.thread = std::move(thread);
  return refused;
}

}  // namespace

UpdateCheckState start_at_boot(bool check_for_updates, bool offer_betas) {
  UpdateCheckState state{std::nullopt, std::nullopt, check_for_updates, offer_betas};
  // The result can be dropped because start_check has already stored the reason in the state.
  if (check_for_updates) static_cast<void>(start_check(state));
  return state;
}

std::expected<bool, std::string> set_update_settings(UpdateCheckState& state,
                                                     bool check_for_updates, bool offer_betas) {
  state.check_for_updates = check_for_updates;
  state.offer_betas = offer_betas;
  // An answer of either kind blocks a new check, so a failed one is not repeated by switching
  // checks off and on.
  if (!check_for_updates || state.thread || state.answer) return false;
  if (auto refused = start_check(state)) return std::unexpected(std::move(*refused));
  return true;
}

void take_check_result(UpdateCheckState& state) {
  jobs::Received<manifest::ManifestStatus> got = tool_jobs::collect_joined(state.thread);
  // With neither outcome the state is left alone, and a later call can look again.
  if (got.poll == jobs::Poll::Answer) {
    state.answer = std::move(*got.value);
  } else if (got.poll == jobs::Poll::Closed) {
    state.answer = std::string("the check stopped without answering");
  }
}

UpdateStatus compare_release_version(const UpdateCheckState& state) {
  return compare_release_version(state, kRunningVersion);
}

UpdateStatus compare_release_version(const UpdateCheckState& state, std::string_view running) {
  namespace s = update_status;
  // Tested before the answer, which may still be held from before checks were switched off.
  if (!state.check_for_updates) return s::Off{};
  if (!state.answer) return s::Checking{};
  if (const auto* failure = std::get_if<std::string>(&*state.answer)) return s::Failed{*failure};
  const auto& status = std::get<manifest::ManifestStatus>(*state.answer);
  if (status.note) return s::Failed{manifest::hosted::note_text(*status.note)};
  const std::optional<SemanticVersion> current = parse_version(running);
  if (!current)
    return s::Failed{"this Tollix's own version " + std::string(running) + " is not semver"};
  if (!status.releases) return s::NothingNewer{};
  // A pre-release build considers betas even with the switch off: 0.5.0-beta.7 has a pre part.
  const bool betas = state.offer_betas || !current->pre.empty();
  // A release is a candidate when its version reads and is above the running one.
  const auto candidate = [&](const std::optional<manifest::Release>& release)
      -> std::optional<std::pair<SemanticVersion, const manifest::Release*>> {
    if (!release) return std::nullopt;
    auto version = parse_version(release->version);
    if (!version || *version <= *current) return std::nullopt;
    // The pointer leads into the state's answer; the release is copied only when Newer is built.
    return std::pair{std::move(*version), &*release};
  };
  auto offered = candidate(status.releases->stable);
  // The beta wins when equal or higher: against stable 0.6.0, 0.7.0-beta.1 replaces it and
  // 0.6.0-beta.2 does not.
  if (betas)
    if (auto beta = candidate(status.releases->beta);
        beta && (!offered || offered->first <= beta->first))
      offered = std::move(beta);
  if (!offered) return s::NothingNewer{};
  return s::Newer{*offered->second};
}

std::string status_text(const UpdateStatus& status) {
  namespace s = update_status;
  if (std::holds_alternative<s::Off>(status)) return "Update check is off (Settings ▸ General).";
  if (std::holds_alternative<s::Checking>(status)) return "Checking for updates…";
  if (const auto* failed = std::get_if<s::Failed>(&status))
    return "Could not check for updates: " + failed->text + ".";
  if (std::holds_alternative<s::NothingNewer>(status)) return "No newer version is published.";
  return "Version " + std::get<s::Newer>(status).release.version + " is available.";
}

}  // namespace updates

#include "tollix/src/updates.hpp"

namespace updates {

// The release feed is asked once its reader and verifier exist; until then nothing is
// started and nothing is offered.
UpdateCheckState start_at_boot(bool check_for_updates, bool offer_betas) {
  return UpdateCheckState{check_for_updates, offer_betas, std::nullopt};
}

std::optional<Release> compare_release_version(const UpdateCheckState& state) {
  return state.offered;
}

}  // namespace updates

// Whether a newer release is offered: the two switches and the check's answer.
#pragma once

#include <optional>
#include <string>

namespace updates {

struct Release {
  std::string version;
  std::string notes_url;
};

struct UpdateCheckState {
  bool check_for_updates = true;
  bool offer_betas = false;
  std::optional<Release> offered;
};

[[nodiscard]] UpdateCheckState start_at_boot(bool check_for_updates, bool offer_betas);
[[nodiscard]] std::optional<Release> compare_release_version(const UpdateCheckState& state);

}  // namespace updates

// Deploying an Amiga executable to an Apollo Vampire: the volume check made before anything is
// written, and the two uploads that leave the executable and deploy.txt in the drawer that the
// Amiga-side varadad watches.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-run/src/plan/run_plan.hpp"

namespace apollo {
class ApolloSession;
}

namespace apollo_deploy {

// An "amiga-exe" artifact and a deploy.txt for varadad, both into the machine's deploy drawer.
// Planning opens no connection; the upload checks the rest of the paths when the plan runs.
[[nodiscard]] run::PlanResult plan(const run::LaunchSettings& settings,
                                   const run::RunRequest& request);

// One machine setting of the "apollo" tool that must be there, trimmed.
[[nodiscard]] std::expected<std::string, std::string> required_setting(
    const run::LaunchSettings& settings, std::string_view field, std::string_view label);

// The volume must be one of the machine's, ASCII case folded: writing to a volume the Amiga
// does not have raises a system requester that blocks its file server.
[[nodiscard]] std::expected<void, std::string> check_volume(std::string_view label,
                                                            std::string_view volume,
                                                            const std::vector<std::string>& names);

// The executable first, then the deploy line, each replacing a file of its name in its drawer;
// the byte count of the executable's upload.
[[nodiscard]] std::expected<std::uint64_t, std::string> send_files(
    apollo::ApolloSession& session, std::string_view executable_destination,
    std::span<const char> executable, std::string_view deploy_file_destination,
    std::string_view deploy_line, std::string_view label);

}  // namespace apollo_deploy

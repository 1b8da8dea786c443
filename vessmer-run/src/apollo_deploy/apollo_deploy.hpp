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

namespace apollo {
class ApolloSession;
}

namespace apollo_deploy {

// The volume must be one of the machine's, ASCII case folded: writing to a volume the Amiga
// does not have raises a system requester that blocks its file server.
[[nodiscard]] std::expected<void, std::string> check_volume(std::string_view label,
                                                            std::string_view volume,
                                                            const std::vector<std::string>& names);

// The executable first, then the deploy line; the byte count of the executable's upload.
[[nodiscard]] std::expected<std::uint64_t, std::string> send_files(
    apollo::ApolloSession& session, std::string_view executable_destination,
    std::span<const char> executable, std::string_view deploy_file_destination,
    std::string_view deploy_line, std::string_view label);

}  // namespace apollo_deploy

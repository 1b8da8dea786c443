// The blocking bodies of connecting a retro machine: build its provider, list its root on the
// provider itself and only then register it in the router, so a failed connect leaves the
// router as it was and connecting again swaps in the newer provider.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vessmer-file-manager/src/app/message.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace router {
class ProviderRouter;
}  // namespace router

namespace connect_tasks {

[[nodiscard]] provider::ProviderResult<app::ConnectedRoot> connect_ultimate_work(
    std::string host, std::shared_ptr<router::ProviderRouter> router);
[[nodiscard]] provider::ProviderResult<app::ConnectedRoot> connect_apollo_work(
    std::string host, std::shared_ptr<router::ProviderRouter> router);
// No address: the MEGA65 the tool discovers.
[[nodiscard]] provider::ProviderResult<app::ConnectedRoot> connect_mega65_work(
    std::string tool, std::optional<std::string> address,
    std::shared_ptr<router::ProviderRouter> router);

}  // namespace connect_tasks

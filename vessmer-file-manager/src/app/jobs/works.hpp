// The blocking bodies of the File Manager's listing and navigation jobs: each takes copies of
// what it works on and a share of the router, calls the router in a fixed order, and returns
// its result or the first provider error unchanged. They run on worker threads only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/router.hpp"

namespace app {

using Entries = std::vector<provider::ProviderEntry>;

// The parent with its entries; none at the provider's root, where nothing is listed.
[[nodiscard]] provider::ProviderResult<std::optional<ListedLocation>> parent_work(
    provider::LocationId location, std::shared_ptr<router::ProviderRouter> router);
// The entries of the folder the entry opens into.
[[nodiscard]] provider::ProviderResult<Entries> expand_work(
    provider::EntryId folder, std::shared_ptr<router::ProviderRouter> router);
[[nodiscard]] provider::ProviderResult<ListedLocation> navigate_work(
    provider::LocationId location, std::shared_ptr<router::ProviderRouter> router);
[[nodiscard]] provider::ProviderResult<Entries> reload_work(
    provider::LocationId location, std::shared_ptr<router::ProviderRouter> router);
// A folder, or a disk image its provider opens as a location.
[[nodiscard]] provider::ProviderResult<ListedLocation> open_entry_work(
    provider::EntryId entry, std::shared_ptr<router::ProviderRouter> router);

}  // namespace app

namespace context {

// At most `limit` bytes from the start of the entry; the buffer is reserved before anything
// is opened, and a failed read is the system's text alone (kind Other).
[[nodiscard]] provider::ProviderResult<std::string> read_head_work(
    provider::EntryId entry, std::uint64_t limit, std::shared_ptr<router::ProviderRouter> router);

}  // namespace context

namespace connect_tasks {

// This build knows no unmount program: the answer is always that none of them is available.
// Success would be the parent folder listed and "Disconnected '{mount point}'.".
[[nodiscard]] provider::ProviderResult<std::pair<app::ListedLocation, std::string>>
disconnect_remote_mount_work(std::string mount_point, std::string parent_folder);

}  // namespace connect_tasks

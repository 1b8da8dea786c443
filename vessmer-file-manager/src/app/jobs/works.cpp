/*
 * Runs the router's provider calls for listing, navigating and reading, and folds each outcome
 * into one expected value. Every fallible step is checked before the next begins, so a failure
 * ends the job and later calls are not made. Jobs that yield a location with its rows share one
 * helper, which lists whatever location it is handed. No state is kept between calls; the
 * shared_ptr parameter keeps the router alive until the job returns.
 */
#include "vessmer-file-manager/src/app/jobs/works.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/src/os_error.hpp"

namespace app {

using provider::ProviderResult;

namespace {

// Takes the lookup's result unchecked, so a router call can be passed straight in; a failed lookup
// returns before anything is listed.
ProviderResult<ListedLocation> with_entries(router::ProviderRouter& router,
                                            ProviderResult<provider::ProviderLocation> location) {
  if (!location) return std::unexpected(std::move(location.error()));
  auto entries = router.list(location->id);
  if (!entries) return std::unexpected(std::move(entries.error()));
  // The moves come last because the listing above still needs the id inside location.
  return ListedLocation{std::move(*location), std::move(*entries)};
}

}  // namespace

ProviderResult<std::optional<ListedLocation>> parent_work(
    provider::LocationId location, std::shared_ptr<router::ProviderRouter> router) {
  auto parent = router->parent(location);
  if (!parent) return std::unexpected(std::move(parent.error()));
  // Having no parent is a success holding an empty optional, which keeps the root distinct from a
  // failed lookup.
  if (!*parent) return std::optional<ListedLocation>();
  auto arrived = with_entries(*router, std::move(**parent));
  if (!arrived) return std::unexpected(std::move(arrived.error()));
  return std::optional(std::move(*arrived));
}

ProviderResult<Entries> expand_work(provider::EntryId folder,
                                    std::shared_ptr<router::ProviderRouter> router) {
  auto opened = router->open_folder(folder);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return router->list(opened->id);
}

ProviderResult<ListedLocation> navigate_work(provider::LocationId location,
                                             std::shared_ptr<router::ProviderRouter> router) {
  return with_entries(*router, router->location(location));
}

ProviderResult<Entries> reload_work(provider::LocationId location,
                                    std::shared_ptr<router::ProviderRouter> router) {
  return router->list(location);
}

ProviderResult<ListedLocation> open_entry_work(provider::EntryId entry,
                                               std::shared_ptr<router::ProviderRouter> router) {
  return with_entries(*router, router->open(entry));
}

}  // namespace app

namespace context {

provider::ProviderResult<std::string> read_head_work(
    provider::EntryId entry, std::uint64_t limit, std::shared_ptr<router::ProviderRouter> router) {
  std::string head;
  head.reserve(limit);
  auto reader = router->open_read(entry);
  if (!reader) return std::unexpected(std::move(reader.error()));
  // The chunk holds at most 64 KiB: a limit of 100000 gives 65536 bytes, then at most 34464 remain
  // to read. With limit 0 the loop is skipped, though the entry is still opened.
  std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 64 * 1024)));
  while (head.size() < limit) {
    const auto want = std::min<std::uint64_t>(limit - head.size(), chunk.size());
    auto got = (*reader)->read(std::span(chunk.data(), static_cast<std::size_t>(want)));
    if (!got) return provider::refuse(provider::ProviderErrorKind::Other, got.error().message);
    // A read of zero bytes is the end of the entry, so a short entry gives a shorter string, not
    // an error.
    if (*got == 0) break;
    head.append(chunk.data(), *got);
  }
  return head;
}

}  // namespace context

namespace connect_tasks {

provider::ProviderResult<std::pair<app::ListedLocation, std::string>> disconnect_remote_mount_work(
    std::string mount_point, std::string parent_folder) {
  // The programs this platform could unmount with; none here, so nothing is tried.
  const std::vector<std::string> programs;
  std::string names;
  for (const auto& program : programs) names += (names.empty() ? "" : ", ") + program;
  (void)mount_point;
  (void)parent_folder;
  return provider::refuse(
      provider::ProviderErrorKind::Unavailable,
      "Cannot disconnect the remote mount: none of " + names + " is available.");
}

}  // namespace connect_tasks

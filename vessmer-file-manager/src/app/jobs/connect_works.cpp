/*
 * Connects three kinds of device along one path. A device-specific function opens or identifies
 * the provider, then works out its root location, name and detail text. The shared last step lists
 * that root and hands the provider to the router. An error at either stage returns early with the
 * provider's own error, and the calling thread waits for the device throughout.
 */
#include "vessmer-file-manager/src/app/jobs/connect_works.hpp"

#include <utility>

#include "vessmer-file-manager/src/apollo_volume/apollo_provider.hpp"
#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/ultimate/ultimate_provider.hpp"

namespace connect_tasks {
namespace {

using provider::ProviderResult;

// Steps 3 to 7 of every connect: the texts, the root's listing on the provider itself, and the
// registration once that listing succeeded.
ProviderResult<app::ConnectedRoot> finish(std::shared_ptr<provider::Provider> device,
                                          std::string name, std::string detail,
                                          provider::ProviderLocation root,
                                          router::ProviderRouter& router) {
  // The listing reads root.id, so it has to come before root is moved into the result below.
  auto entries = device->list(root.id);
  if (!entries) return std::unexpected(std::move(entries.error()));
  // Braced initialisers run left to right, so the target copies root before the listing takes it
  // by move; in the opposite order the target would hold a moved-from location.
  app::ConnectedRoot connected{
      app::ConnectedTarget{device->id().text, std::move(name), std::move(detail), root},
      app::ListedLocation{std::move(root), std::move(*entries)}};
  // The pointer is given away last because device->id() is still read above.
  router.register_provider(std::move(device));
  return connected;
}

}  // namespace

ProviderResult<app::ConnectedRoot> connect_ultimate_work(
    std::string host, std::shared_ptr<router::ProviderRouter> router) {
  auto device = ultimate::open_provider(host);
  if (!device) return std::unexpected(std::move(device.error()));
  std::shared_ptr<ultimate::UltimateProvider> shared = std::move(*device);
  // Root, name and detail go into locals first: call arguments have no fixed evaluation order, and
  // shared is moved in the same call.
  auto root = ultimate::location_from_path(shared->id(), shared->host(), "/");
  std::string name = shared->host();
  std::string detail = shared->label();
  return finish(std::move(shared), std::move(name), std::move(detail), std::move(root), *router);
}

ProviderResult<app::ConnectedRoot> connect_apollo_work(
    std::string host, std::shared_ptr<router::ProviderRouter> router) {
  auto device = apollo_volume::open_provider(host);
  if (!device) return std::unexpected(std::move(device.error()));
  std::shared_ptr<apollo_volume::ApolloProvider> shared = std::move(*device);
  auto root = shared->location_for_path("");
  std::string name = shared->host();
  std::string detail = shared->server_version();
  return finish(std::move(shared), std::move(name), std::move(detail), std::move(root), *router);
}

ProviderResult<app::ConnectedRoot> connect_mega65_work(
    std::string tool, std::optional<std::string> address,
    std::shared_ptr<router::ProviderRouter> router) {
  auto device = mega65_card::identity(tool, mega65_ftp::Network{std::move(address)});
  if (!device) return std::unexpected(std::move(device.error()));
  std::shared_ptr<mega65_card::Mega65CardProvider> shared = std::move(*device);
  auto root = shared->location_for_path("/");
  std::string title = shared->title();
  return finish(std::move(shared), title, title, std::move(root), *router);
}

}  // namespace connect_tasks

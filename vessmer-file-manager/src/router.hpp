// The one provider the File Manager, its jobs and the transfer engine hold: the host-folder
// provider, fixed for its life, and a registry of further providers that come and go as
// devices connect. Every operation goes to the provider whose id its identifier names, on a
// reference of its own, with no lock held, so a slow device never blocks a registration and
// an operation running when its provider is unregistered finishes on it.
#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <utility>

#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace router {

class ProviderRouter final : public provider::Provider {
 public:
  explicit ProviderRouter(std::shared_ptr<local::LocalProvider> local);

  // The local provider for its id, else the registered provider of the id, else nothing.
  [[nodiscard]] std::shared_ptr<provider::Provider> get(const provider::ProviderId& id) const;
  [[nodiscard]] bool contains(const provider::ProviderId& id) const;
  // Stores the provider under its own id, replacing one registered earlier under it.
  void register_provider(std::shared_ptr<provider::Provider> provider);
  // True when a provider of that id was removed; the local provider is never in the registry.
  bool unregister(const provider::ProviderId& id);
  // The kind and display text of a location: the local provider's title without touching the
  // file system, else what its owner's location says.
  [[nodiscard]] provider::ProviderResult<std::pair<provider::LocationKind, std::string>>
  location_title(const provider::LocationId& location) const;

  [[nodiscard]] const provider::ProviderId& id() const override { return id_; }
  // The local provider's roots, then those of every registered provider by id.
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderLocation>> roots() override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderLocation> location(
      const provider::LocationId& location) override;
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderEntry>> list(
      const provider::LocationId& location) override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderLocation> open_folder(
      const provider::EntryId& entry) override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderLocation> open(
      const provider::EntryId& entry) override;
  [[nodiscard]] provider::ProviderResult<std::optional<provider::ProviderLocation>> parent(
      const provider::LocationId& location) override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderEntry> create_folder(
      const provider::LocationId& location, std::string_view name) override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderEntry> create_file(
      const provider::LocationId& location, std::string_view name) override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderEntry> rename(
      const provider::EntryId& entry, std::string_view new_name) override;
  [[nodiscard]] provider::ProviderResult<bool> delete_entry(const provider::EntryId& entry,
                                                            bool permanent,
                                                            bool recursive_confirmed) override;
  [[nodiscard]] provider::ProviderResult<std::unique_ptr<provider::Reader>> open_read(
      const provider::EntryId& entry) override;
  [[nodiscard]] provider::ProviderResult<provider::OpenedUpload> open_write(
      const provider::LocationId& location, std::string_view name) override;
  // Refused (CrossDevice) between two providers before either is asked.
  [[nodiscard]] provider::ProviderResult<provider::ProviderEntry> move_within(
      const provider::EntryId& entry, const provider::LocationId& destination,
      std::string_view name) override;
  [[nodiscard]] std::optional<std::filesystem::path> host_path(
      const provider::EntryId& entry) override;

 private:
  [[nodiscard]] provider::ProviderResult<std::shared_ptr<provider::Provider>> owner(
      const provider::ProviderId& id) const;

  provider::ProviderId id_{"router"};
  std::shared_ptr<local::LocalProvider> local_;
  mutable std::shared_mutex lock_;
  std::map<provider::ProviderId, std::shared_ptr<provider::Provider>> providers_;
};

}  // namespace router

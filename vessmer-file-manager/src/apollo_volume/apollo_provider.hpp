// An Apollo's volumes as a place: the root lists the mounted volumes, a location is an Amiga
// path ("Work:", "Work:Sources/Demo") and an entry is its name in ISO-8859-1 as the server
// sent it. Every request goes through the connector, one connection each. The server blocks on
// a system requester when asked about a volume that is not mounted, so no request names a
// volume the last root listing did not report; it cannot confirm a rename or an empty file,
// so both are refused, and a move in place is answered CrossDevice so that it becomes a copy
// and a delete. Contents move through host temporary files (apollo_transfers.cpp).
#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-file-manager/src/apollo_volume/connector.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace apollo_volume {

using provider::ProviderResult;

class ApolloProvider final : public provider::Provider {
 public:
  ApolloProvider(std::string host, std::string server_version,
                 std::shared_ptr<const ApolloRequests> client, std::vector<std::string> volumes);

  [[nodiscard]] const std::string& host() const { return host_; }
  // "ApolloExplorer 1.2.3".
  [[nodiscard]] const std::string& server_version() const { return server_version_; }
  [[nodiscard]] std::vector<std::string> volumes() const;

  [[nodiscard]] const provider::ProviderId& id() const override { return id_; }
  [[nodiscard]] ProviderResult<std::vector<provider::ProviderLocation>> roots() override;
  [[nodiscard]] ProviderResult<provider::ProviderLocation> location(
      const provider::LocationId& location) override;
  [[nodiscard]] ProviderResult<std::vector<provider::ProviderEntry>> list(
      const provider::LocationId& location) override;
  [[nodiscard]] ProviderResult<provider::ProviderLocation> open_folder(
      const provider::EntryId& entry) override;
  [[nodiscard]] ProviderResult<std::optional<provider::ProviderLocation>> parent(
      const provider::LocationId& location) override;
  [[nodiscard]] ProviderResult<provider::ProviderEntry> create_folder(
      const provider::LocationId& location, std::string_view name) override;
  [[nodiscard]] ProviderResult<provider::ProviderEntry> create_file(
      const provider::LocationId& location, std::string_view name) override;
  [[nodiscard]] ProviderResult<provider::ProviderEntry> rename(const provider::EntryId& entry,
                                                               std::string_view new_name) override;
  [[nodiscard]] ProviderResult<bool> delete_entry(const provider::EntryId& entry, bool permanent,
                                                  bool recursive_confirmed) override;
  [[nodiscard]] ProviderResult<std::unique_ptr<provider::Reader>> open_read(
      const provider::EntryId& entry) override;
  [[nodiscard]] ProviderResult<provider::OpenedUpload> open_write(
      const provider::LocationId& location, std::string_view name) override;
  [[nodiscard]] ProviderResult<provider::ProviderEntry> move_within(
      const provider::EntryId& entry, const provider::LocationId& destination,
      std::string_view name) override;

  // The steps the operations share.
  [[nodiscard]] ProviderResult<std::string> path_of_location(
      const provider::LocationId& location) const;
  [[nodiscard]] ProviderResult<std::string> path_of_entry(const provider::EntryId& entry) const;
  [[nodiscard]] ProviderResult<std::string> check_mounted(std::string_view full_path) const;
  [[nodiscard]] ProviderResult<std::vector<apollo::ApolloEntry>> list_mounted_drawer(
      std::string_view path) const;
  [[nodiscard]] ProviderResult<std::optional<apollo::ApolloEntry>> find_in_drawer(
      std::string_view drawer, std::string_view name) const;
  [[nodiscard]] provider::ProviderLocation location_for_path(std::string_view path) const;
  [[nodiscard]] const std::shared_ptr<const ApolloRequests>& client() const { return client_; }

 private:
  provider::ProviderId id_;
  std::string host_;
  std::string server_version_;
  std::shared_ptr<const ApolloRequests> client_;
  mutable std::shared_mutex volumes_lock_;
  std::vector<std::string> volumes_;
};

// Trims the host, probes the server once (3 s to connect, 10 s for each read and write) and
// builds the provider; refused when the host is blank or the server reports no volume.
[[nodiscard]] ProviderResult<std::shared_ptr<ApolloProvider>> open_provider(std::string_view host);
// The same with other time-outs.
[[nodiscard]] ProviderResult<std::shared_ptr<ApolloProvider>> open_provider(
    std::string_view host, const apollo::ApolloTimeouts& timeouts);

// A new name as text the Amiga can hold: UTF-8, not empty, "." or "..", no "/" or ":", no
// character above U+00FF.
[[nodiscard]] ProviderResult<std::string> check_name(std::string_view name);
// The client's error as the provider's, for messages naming the host.
[[nodiscard]] provider::ProviderError provider_error(const apollo::ApolloError& error,
                                                     std::string_view host);

// The path of a name in a drawer: at the root the volume "Name:", after "Vol:" directly, else
// with "/".
[[nodiscard]] std::string join_path(std::string_view drawer, std::string_view name);
// The text after the last "/"; without one, after the first ":", or before it when it ends the
// path.
[[nodiscard]] std::string last_component(std::string_view path);
// UTF-8 text of characters up to U+00FF as ISO-8859-1 bytes, and back.
[[nodiscard]] std::string to_latin1(std::string_view text);
[[nodiscard]] std::string from_latin1(std::string_view bytes);

}  // namespace apollo_volume

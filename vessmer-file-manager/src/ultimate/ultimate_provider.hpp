// A C64 Ultimate's file system as File Manager locations, over the device's FTP server:
// browsing, listing, new folders, renames and moves on the device, permanent deletion, and
// files read with RETR and written with STOR under a hidden staging name that is published by
// a rename once the device has stored it whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/ultimate/ftp/ftp.hpp"

namespace ultimate {

// The largest file the device's FAT storage can hold: no download is longer, listed or not.
inline constexpr std::uint64_t kLargestFile = 4'294'967'295;

// Where the device answers: FTP on port 21 and its REST interface on the host itself; tests
// point both at stand-ins, and may hold downloads to a smaller largest file.
struct Endpoints {
  std::uint16_t ftp_port = 21;
  std::optional<std::string> rest_host;  // the trimmed host when absent
  std::uint64_t largest_file = kLargestFile;
};

class UltimateProvider final : public provider::Provider {
 public:
  UltimateProvider(std::string host, std::string label,
                   std::shared_ptr<ultimate_ftp::ConnectionPool> pool,
                   std::uint64_t largest_file = kLargestFile);

  [[nodiscard]] const std::string& host() const { return host_; }
  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] const std::shared_ptr<ultimate_ftp::ConnectionPool>& pool() const { return pool_; }

  [[nodiscard]] const provider::ProviderId& id() const override { return id_; }
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderLocation>> roots() override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderLocation> location(
      const provider::LocationId& location) override;
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderEntry>> list(
      const provider::LocationId& location) override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderLocation> open_folder(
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
  [[nodiscard]] provider::ProviderResult<provider::ProviderEntry> move_within(
      const provider::EntryId& entry, const provider::LocationId& destination,
      std::string_view name) override;

 private:
  [[nodiscard]] provider::ProviderResult<std::string> checked(const provider::LocationId& id) const;
  [[nodiscard]] provider::ProviderResult<std::string> checked(const provider::EntryId& id) const;

  provider::ProviderId id_;
  std::string host_;
  std::string label_;
  std::shared_ptr<ultimate_ftp::ConnectionPool> pool_;
  std::uint64_t largest_file_;
};

// Logs in, asks the REST interface for the label, and holds the login's connection as the
// pool's first idle one.
[[nodiscard]] provider::ProviderResult<std::shared_ptr<UltimateProvider>> open_provider(
    std::string_view host, const Endpoints& endpoints = {});

[[nodiscard]] provider::ProviderLocation location_from_path(const provider::ProviderId& id,
                                                            std::string_view host,
                                                            std::string_view path);
[[nodiscard]] provider::ProviderEntry entry_from_facts(const provider::LocationId& parent,
                                                       std::string_view path,
                                                       const ultimate_ftp::MlsxFacts& facts);

[[nodiscard]] provider::ProviderResult<void> check_path(std::string_view path);
[[nodiscard]] provider::ProviderResult<void> check_name(std::string_view name);
[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);
[[nodiscard]] std::string base_name(std::string_view path);
// The folder holding a path: "/" for a path right under the root.
[[nodiscard]] std::string folder_of(std::string_view path);

// The facts of a path, or none when the device has nothing there.
[[nodiscard]] provider::ProviderResult<std::optional<ultimate_ftp::MlsxFacts>> inspect(
    ultimate_ftp::FtpConnection& connection, std::string_view path);

// ".zqm-fm-{pid}-{nanoseconds}-{sequence}.part": hidden in listings, unique in the process.
[[nodiscard]] std::string staging_name();

// The reader and the upload, opened on the caller's lease. The reader fails once the device
// sends more than `largest_file` bytes, which its storage cannot hold.
[[nodiscard]] provider::ProviderResult<std::unique_ptr<provider::Reader>> open_download(
    ultimate_ftp::ConnectionLease lease, std::string_view path,
    std::uint64_t largest_file = kLargestFile);
[[nodiscard]] provider::ProviderResult<provider::OpenedUpload> open_upload(
    ultimate_ftp::ConnectionLease lease, const provider::LocationId& destination,
    std::string_view name);

}  // namespace ultimate

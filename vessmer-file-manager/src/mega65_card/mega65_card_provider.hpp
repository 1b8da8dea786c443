// A MEGA65's SD card as a place, reached only through runs of mega65_ftp: one run per driver
// call, on the calling thread. Card paths are absolute "/"-separated text, the root "/"; a
// location holds its folder's path, an entry its full path. Nothing is cached and no check
// runs the tool, so a refused request leaves the card untouched. Reading and writing go through
// host temporary files and, on the card, a ".ZQM…" staging name renamed to the final name only
// when the copy is complete (card_staging.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-transfer/src/mega65ftp/driver.hpp"
#include "vessmer-transfer/src/mega65ftp/listing.hpp"

namespace mega65_card {

using provider::ProviderResult;

// How long one tool run may take: a large file over a slow link.
inline constexpr mega65_ftp::Limit kRunLimit{600, 0};

class Mega65CardProvider final : public provider::Provider {
 public:
  Mega65CardProvider(std::string id, mega65_ftp::Mega65FtpTool options, std::string title)
      : id_{std::move(id)}, options_(std::move(options)), title_(std::move(title)) {}

  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] const mega65_ftp::Mega65FtpTool& options() const { return options_; }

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

  [[nodiscard]] provider::ProviderLocation location_for_path(std::string_view path) const;
  // The folder path of a location, after the location and card path checks.
  [[nodiscard]] ProviderResult<std::string> folder_of(const provider::LocationId& location) const;
  // The full path of an entry, after the entry and card path checks.
  [[nodiscard]] ProviderResult<std::string> path_of(const provider::EntryId& entry) const;
  [[nodiscard]] ProviderResult<std::vector<mega65_ftp::CardEntry>> list_folder(
      std::string_view folder) const;
  // Conflict when a record of the folder has the name, ignoring ASCII case.
  [[nodiscard]] ProviderResult<void> ensure_name_free(std::string_view folder,
                                                      std::string_view name) const;

 private:
  provider::ProviderId id_;
  mega65_ftp::Mega65FtpTool options_;
  std::string title_;
};

// Checks the tool's path, names the card by where it is and probes it with one listing of "/".
[[nodiscard]] ProviderResult<std::shared_ptr<Mega65CardProvider>> identity(
    const std::string& program, const mega65_ftp::Mega65Target& source,
    mega65_ftp::Limit limit = kRunLimit);

// The card path of an identifier's bytes: UTF-8 text starting with "/".
[[nodiscard]] ProviderResult<std::string> card_path(std::string_view opaque);
// Not UTF-8, empty, "." and ".." and names holding "/" are refused; the rest is the driver's.
[[nodiscard]] ProviderResult<std::string> check_name(std::string_view name);
// The text after the last "/", the whole text when there is none.
[[nodiscard]] std::string base_name(std::string_view path);
// The folder before the last "/" ("/" for a child of the root) and the name after it.
struct SplitPath {
  std::string folder;
  std::string name;
};
[[nodiscard]] SplitPath split_path(std::string_view path);
[[nodiscard]] std::string child_path(std::string_view folder, std::string_view name);

[[nodiscard]] provider::ProviderEntry entry_from_record(const provider::LocationId& folder,
                                                        const mega65_ftp::CardEntry& record);

// A driver failure as the provider's error; `path` is the card path or name it concerns.
[[nodiscard]] provider::ProviderError provider_error(const mega65_ftp::Mega65FtpError& error,
                                                     std::string_view path);
// A failure of an upload's finish or abort: "<target path>: <driver's message>".
[[nodiscard]] provider::ProviderError upload_error(const mega65_ftp::Mega65FtpError& error,
                                                   std::string_view target_path);

// ".ZQM", the time and the counter in lower-case hexadecimal, ".PRT".
[[nodiscard]] std::string staging_name(std::uint32_t time, std::uint16_t counter);
// A fresh staging name from the clock and the process-wide counter.
[[nodiscard]] std::string next_staging_name();

}  // namespace mega65_card

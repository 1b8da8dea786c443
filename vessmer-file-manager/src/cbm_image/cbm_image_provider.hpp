// A D64 or D81 image on the host shown as one flat folder of Commodore files. Nothing is kept
// between calls outside a copy job: every operation reads the image anew. Inside a job
// (image_reuse) the listing is read once and used again while the image file is unchanged.
// Every change is made on a checked copy that then takes the image's place (disk_edit), so a
// failed change leaves it as it was, and drops whatever the job kept of the image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vessmer-disk/src/lib.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace cbm_image {

inline constexpr std::string_view kProviderId = "cbm-image";

// The location of an image file: its absolute path; the image must read.
[[nodiscard]] provider::ProviderResult<provider::ProviderLocation> open_host_image(
    const provider::ProviderId& id, const std::string& path);

// "GAME.PRG" is GAME, PRG; "notes,s" is notes, SEQ; "readme.txt" has no type.
struct SplitName {
  std::string name;
  std::optional<disk::DiskFileType> type;
};
[[nodiscard]] SplitName split_host_name(std::string_view host_name);
// The PETSCII bytes an import of the host name would store, when it can be imported.
[[nodiscard]] std::optional<disk::Bytes> import_name_bytes(std::string_view host_name);
// Whether two names denote one file inside an image (GAME.PRG and GAME,P do).
[[nodiscard]] bool same_file_name(std::string_view a, std::string_view b);

// How many times the provider has read and parsed an image, on every thread.
[[nodiscard]] std::uint64_t image_reads();

[[nodiscard]] provider::ProviderError error_from_disk(const disk::DiskImageError& error);
[[nodiscard]] provider::ProviderError error_from_io(const platform::OsError& error);

// An entry id's image path and stored name bytes.
[[nodiscard]] provider::ProviderResult<std::pair<std::string, disk::Bytes>> decode_entry_id(
    const provider::ProviderId& id, const provider::EntryId& entry);
[[nodiscard]] provider::ProviderEntry entry_from_disk(const provider::LocationId& location,
                                                      const disk::DiskEntry& entry);

class CbmImageProvider final : public provider::Provider {
 public:
  explicit CbmImageProvider(provider::ProviderId id = {std::string(kProviderId)})
      : id_(std::move(id)) {}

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

  // An import under `name` that takes the place of `old`, a file of the same image: the old
  // file goes in the same edit that writes the new one, so that a failed import (a disk with
  // room for the new file only once the old one's blocks are free, and not even then) leaves
  // the old file as it was. Another file of the name is a Conflict as for open_write.
  [[nodiscard]] provider::ProviderResult<provider::OpenedUpload> open_replacing(
      const provider::LocationId& location, std::string_view name, const provider::EntryId& old);

 private:
  [[nodiscard]] provider::ProviderResult<provider::OpenedUpload> import(
      const provider::LocationId& location, std::string_view name,
      std::optional<disk::Bytes> replaces);
  [[nodiscard]] provider::ProviderResult<std::string> image_path(
      const provider::LocationId& location) const;

  provider::ProviderId id_;
};

}  // namespace cbm_image

// The read-only provider "amiga-image": the partitions, folders and files of an Amiga floppy or
// hard-disk image that lies in a host folder. It keeps nothing but its id; every identity it
// issues names the image's host path, the partition and the path inside the volume, and every
// operation reads the image again, unless a copy job reads it (amiga_disk keeps what the job
// read while the image file is unchanged).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/amiga_disk/amiga_disk.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace amiga_image {

// What one location shows: the partition list, or a folder of one volume.
struct AmigaTarget {
  bool partition_list = false;
  std::optional<std::uint32_t> partition = {};  // none for an image without a partition table
  std::vector<std::string> components = {};     // raw Amiga names from the volume's root
  friend bool operator==(const AmigaTarget&, const AmigaTarget&) = default;
};

struct DecodedLocation {
  std::filesystem::path image;
  AmigaTarget target;
};

[[nodiscard]] provider::ProviderError error_from_disk(const amiga_disk::AmigaDiskError& error);
[[nodiscard]] provider::ProviderError error_from_io(const platform::OsError& error);

[[nodiscard]] provider::ProviderResult<DecodedLocation> decode_location(
    const provider::ProviderId& ours, const provider::LocationId& location);
// "DOS3": the first three bytes as text, the fourth as a decimal number.
[[nodiscard]] std::string dos_type_text(std::string_view dos_type);
[[nodiscard]] provider::ProviderResult<amiga_disk::VolumeSpan> partition_span(
    const std::filesystem::path& image, std::optional<std::uint32_t> partition);
[[nodiscard]] provider::ProviderResult<provider::ProviderLocation> build_location(
    const provider::ProviderId& ours, const std::filesystem::path& image, const AmigaTarget& target,
    std::size_t partitions);

// The first location of the image at `path`: its partition list, or its only volume's root.
[[nodiscard]] provider::ProviderResult<provider::ProviderLocation> open_image(
    const provider::ProviderId& ours, const std::filesystem::path& path);

class AmigaImageProvider final : public provider::Provider {
 public:
  AmigaImageProvider() = default;

  [[nodiscard]] const provider::ProviderId& id() const override { return id_; }
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderLocation>> roots() override {
    return provider::no_roots();
  }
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
  provider::ProviderId id_{"amiga-image"};
};

}  // namespace amiga_image

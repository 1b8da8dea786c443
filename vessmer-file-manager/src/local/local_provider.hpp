// The provider of the host's own file system: the home folder, the drives overview ("This
// PC", the mounted volumes) and every folder and file below them. It keeps no state between
// calls, so any number of threads may call it at once; creation and renames never replace,
// so two callers racing for one name end in a Conflict rather than in lost bytes.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/src/environment.hpp"
#include "platform/src/mounts.hpp"
#include "vessmer-file-manager/src/local/records.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace local {

// What the provider asks of the system beyond the files themselves; each has the system's own
// answer by default, and a test gives its own.
struct LocalServices {
  // Where roots finds the home folder: HOME, else this user's password database entry.
  platform::Environment environment = platform::Environment::current();
  uid_t uid = ::getuid();
  // The Trash of deletions that are not permanent: the environment's user's unless one is
  // given here, or none at all with no_trash.
  TrashChoice trash;
  bool no_trash = false;
  // The mount table the drives overview lists, with labels and removable flags.
  std::function<platform::OsResult<std::vector<platform::mounts::MountedVolume>>()> volumes;
};

class LocalProvider final : public provider::Provider {
 public:
  explicit LocalProvider(provider::ProviderId id, LocalServices services = {});

  [[nodiscard]] const provider::ProviderId& id() const override { return id_; }
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderLocation>> roots() override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderLocation> location(
      const provider::LocationId& location) override;
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderEntry>> list(
      const provider::LocationId& location) override;
  [[nodiscard]] provider::ProviderResult<provider::ProviderLocation> open_folder(
      const provider::EntryId& entry) override;
  // A disk-image file enters its image (defined with the image providers, host_images);
  // anything else as open_folder.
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
  [[nodiscard]] provider::ProviderResult<provider::ProviderEntry> move_within(
      const provider::EntryId& entry, const provider::LocationId& destination,
      std::string_view name) override;
  [[nodiscard]] std::optional<std::filesystem::path> host_path(
      const provider::EntryId& entry) override;

 private:
  // The host path of a child of a folder location: not in the drives overview, the name one
  // path component.
  [[nodiscard]] provider::ProviderResult<std::string> child_path(
      const provider::LocationId& location, std::string_view name) const;
  [[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderEntry>> list_drives(
      const provider::LocationId& location) const;

  provider::ProviderId id_;
  LocalServices services_;
};

// The host path of a child of one of the provider's folders: not in the drives overview, the
// name one path component.
[[nodiscard]] provider::ProviderResult<std::string> child_path(const provider::ProviderId& id,
                                                               const provider::LocationId& location,
                                                               std::string_view name);

// The entries of a host folder: all of them or an error, folders first, then links, files
// and disk images, then anything else, each group by the names' bytes.
[[nodiscard]] provider::ProviderResult<std::vector<provider::ProviderEntry>> list_folder(
    const provider::LocationId& location, const std::string& path);

}  // namespace local

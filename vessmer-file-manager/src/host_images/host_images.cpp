// Entering a disk image from a host folder: the host-folder provider's open hands an image
// file to its image provider, whose top location leads back to the folder through parent. It
// lives beside the image providers, which build their way back with the host-folder records,
// so that the host-folder provider itself needs none of them.
#include <sys/stat.h>

#include "vessmer-file-manager/src/amiga_image/amiga_image.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/local/records.hpp"

namespace local {

provider::ProviderResult<provider::ProviderLocation> LocalProvider::open(
    const provider::EntryId& entry) {
  auto path = path_of(id_, entry);
  if (!path) return std::unexpected(path.error());
  // A folder is never taken for an image, whatever its name.
  struct stat metadata {};
  const bool folder = ::stat(path->c_str(), &metadata) == 0 && S_ISDIR(metadata.st_mode);
  if (!folder && is_commodore_image_name(*path))
    return cbm_image::open_host_image(provider::ProviderId{std::string(cbm_image::kProviderId)},
                                      *path);
  if (!folder && is_amiga_image_name(*path))
    return amiga_image::open_image(provider::ProviderId{"amiga-image"}, *path);
  return open_folder(entry);
}

}  // namespace local

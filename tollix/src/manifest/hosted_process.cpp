// The process's hosted manifest: the build's download server and key, the data folder, and
// this build's built-in table.
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

namespace manifest::hosted {

HostedManifests& process_manifest() {
  static HostedManifests manifests(FetchSettings{"https://" + std::string(download_host()),
                                                 compiled_key(), data_root(), linux_pins()});
  return manifests;
}

void load_saved_copy() {
  process_manifest().load_saved_copy();
}

ManifestStatus fetch_outcome(const std::function<void()>& meanwhile) {
  return process_manifest().fetch_outcome(meanwhile);
}

std::span<const ToolPin> pins_in_force() {
  return process_manifest().pins_in_force();
}

}  // namespace manifest::hosted

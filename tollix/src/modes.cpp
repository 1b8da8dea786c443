#include "tollix/src/modes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tollix/src/discovery/tools/report.hpp"
#include "tollix/src/manifest/embedded_manifest.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/config.hpp"

namespace tollix_main {

Mode choose_mode(std::span<const std::string> arguments) {
  if (arguments.size() >= 2 && arguments[1] == "--zqm-fs-helper") return Mode::FsHelper;
  if (std::ranges::find(arguments, "--discover") != arguments.end()) return Mode::Discover;
  if (std::ranges::find(arguments, "--embedded-manifest") != arguments.end())
    return Mode::EmbeddedManifest;
  return Mode::Windowed;
}

int discover_report() {
  const auto settings =
      config::config_file_path("tollix").value_or(config::config_file_path_in(".", "tollix"));
  auto keys = keychain::system_keychain();
  if (auto notice =
          shared_setup::migrate_legacy_settings(settings, setup_store::default_path(), *keys)) {
    std::fprintf(stderr, "%s\n", notice->text.c_str());
  }
  auto locations = shared_setup::load_tool_settings(setup_store::default_path());
  if (!locations) {
    // No report was made: a script that runs the report must not take this for one.
    std::fprintf(stderr, "%s\n", locations.error().c_str());
    return 1;
  }
  // The manifest status settles which pins are in force, and so the install folders the
  // search looks in. The probes run while the fetch waits on the network, over the pins in
  // force then; a fetch that puts a manifest in force re-pins them, and the search runs again.
  const std::span<const manifest::ToolPin> pins = manifest::hosted::pins_in_force();
  std::string report;
  const manifest::ManifestStatus status = manifest::hosted::fetch_outcome(
      [&] { report = discovery::report_text(discovery::search_locations(), *locations); });
  const std::span<const manifest::ToolPin> in_force = manifest::hosted::pins_in_force();
  if (in_force.data() != pins.data() || in_force.size() != pins.size())
    report = discovery::report_text(discovery::search_locations(), *locations);
  const std::string text = report + manifest::status_text(status);
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

int embedded_manifest_report() {
  const std::string text = manifest::hosted::embedded_manifest_json();
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

toolkit::Size window_size(std::optional<float> width, std::optional<float> height,
                          toolkit::Size available) {
  const auto usable = [](std::optional<float> v) { return v && std::isfinite(*v) && *v >= 1; };
  if (!usable(width) || !usable(height)) return kDefaultWindow;
  const auto cut = [](float v, float most) { return most >= 1 ? std::min(v, most) : v; };
  return {cut(*width, available.width), cut(*height, available.height)};
}

}  // namespace tollix_main

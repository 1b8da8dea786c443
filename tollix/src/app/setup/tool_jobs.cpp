/*
 * Runs the setup wizard's slow work as background jobs: installing a pinned tool, searching for
 * tools and fetching the manifest status. Each start function checks its input on the caller's
 * side, hands the worker its own copies and reports a refused start as text. An install sends
 * Progress events while it runs and then one Finished event, which the wizard receives through the
 * Installation stored in it.
 */
#include "tollix/src/manifest/tool_jobs.hpp"

#include "tollix/src/discovery/tools/discovery.hpp"

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/src/status/status.hpp"

namespace manifest {

void start_install(tollix_app::Workbench& wb, std::string_view tool, std::string_view field) {
  start_install(wb, tool, field, hosted::pins_in_force(), install_tool);
}

void start_install(tollix_app::Workbench& wb, std::string_view tool, std::string_view field,
                   std::span<const ToolPin> pins, Installer installer) {
  // With the wizard closed or an install already running, the request is dropped without a status
  // message, so one wizard holds at most one install.
  if (!wb.setup_wizard || wb.setup_wizard->install) return;
  const ToolPin* found = find_pin(pins, tool, field);
  if (found == nullptr) {
    tollix_app::set_status(
        wb, std::string(tool) + "." + std::string(field) + " is not a tool this build pins",
        tollix_app::kError);
    return;
  }
  // Copied out of the span because the job can outlive it. The closure takes a second copy, which
  // leaves this one free to move into the Installation below.
  ToolPin pin = *found;
  auto [events, refused] = jobs::start<tool_jobs::InstallEvent>(
      [pin, installer = std::move(installer)](const jobs::Sender<tool_jobs::InstallEvent>& answer) {
        tool_jobs::install(answer, pin, installer);
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return;
  }
  // Reached only once the job has started, so an earlier notice survives an unknown pin or a
  // refused start.
  wb.setup_wizard->install_notice.reset();
  wb.setup_wizard->install =
      tool_jobs::Installation{std::move(pin), 0, InstallPhase::Downloading, std::move(*events)};
  wb.idle_ticks = 0;
}

}  // namespace manifest

namespace tool_jobs {

void install(const jobs::Sender<InstallEvent>& answer, const manifest::ToolPin& pin,
             const manifest::Installer& installer) {
  const jobs::Sender<InstallEvent> progress_end = answer;
  const manifest::ProgressReport progress = [&progress_end](std::uint64_t bytes,
                                                            manifest::InstallPhase phase) {
    static_cast<void>(progress_end.send(install_event::Progress{bytes, phase}));
  };
  // A folder error becomes a DownloadFailed result instead of an early return, so Finished is sent
  // on this path too.
  auto folder = manifest::tools_folder(pin);
  manifest::InstallResult result =
      folder ? installer(pin, *folder, progress)
             : manifest::InstallResult(
                   std::unexpected(manifest::install_error::DownloadFailed{folder.error()}));
  static_cast<void>(answer.send(install_event::Finished{std::move(result)}));
}

void tool_discovery(const std::vector<discovery::ToolLocation>& locations,
                    const jobs::Sender<discovery::Findings>& answer) {
  static_cast<void>(answer.send(discovery::discover_all(discovery::search_locations(), locations)));
}

std::pair<JoinSlot<manifest::ManifestStatus>, std::optional<std::string>> start_manifest() {
  return start_joined<manifest::ManifestStatus>([] { return manifest::hosted::fetch_outcome(); });
}

}  // namespace tool_jobs

namespace shared_setup {

std::expected<jobs::Receiver<discovery::Findings>, std::string> start_discovery(
    const std::filesystem::path& shared_file) {
  // Settings are read before the job starts, so a load error goes straight back to the caller and
  // no search runs.
  auto locations = load_tool_settings(shared_file);
  if (!locations) return std::unexpected(std::move(locations.error()));
  auto [slot, refused] = jobs::start<discovery::Findings>(
      [locations = std::move(*locations)](const jobs::Sender<discovery::Findings>& answer) {
        tool_jobs::tool_discovery(locations, answer);
      });
  if (refused) return std::unexpected("could not start a background job: " + *refused);
  return std::move(*slot);
}

}  // namespace shared_setup

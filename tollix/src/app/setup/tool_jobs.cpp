#include "tollix/src/manifest/tool_jobs.hpp"

#include "tollix/src/discovery/tools/discovery.hpp"

#include "tollix/src/app/workbench.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/src/status/status.hpp"

namespace manifest {

void start_install(tollix_app::Workbench& wb, std::string_view tool, std::string_view field) {
  if (wb.tool_jobs.installation && wb.tool_jobs.installation->events) return;
  const ToolPin* pin = find_pin(hosted::pins_in_force(), tool, field);
  if (pin == nullptr) {
    tollix_app::set_status(
        wb, std::string(tool) + "." + std::string(field) + " is not a tool this build pins",
        tollix_app::kError);
    return;
  }
  start_install(wb, *pin, install_tool);
}

void start_install(tollix_app::Workbench& wb, ToolPin pin, Installer installer) {
  if (wb.tool_jobs.installation && wb.tool_jobs.installation->events) return;
  auto [events, refused] = jobs::start<tool_jobs::InstallEvent>(
      [pin, installer = std::move(installer)](const jobs::Sender<tool_jobs::InstallEvent>& answer) {
        tool_jobs::install(answer, pin, installer);
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return;
  }
  wb.tool_jobs.installation = tool_jobs::Installation{std::move(pin), 0, InstallPhase::Downloading,
                                                      std::move(events), std::nullopt};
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

void start_discovery(tollix_app::Workbench& wb,
                     std::move_only_function<discovery::Findings()> search) {
  auto [slot, refused] = jobs::start<discovery::Findings>(
      [search = std::move(search)](const jobs::Sender<discovery::Findings>& answer) mutable {
        static_cast<void>(answer.send(search()));
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return;
  }
  // The running search's receiving end goes: its answer is dropped when it comes.
  wb.tool_jobs.discovery = std::move(slot);
  wb.idle_ticks = 0;
}

std::pair<JoinSlot<manifest::ManifestStatus>, std::optional<std::string>> start_manifest() {
  return start_joined<manifest::ManifestStatus>([] { return manifest::hosted::fetch_outcome(); });
}

void collect_installation(tollix_app::Workbench& wb) {
  if (!wb.tool_jobs.installation || !wb.tool_jobs.installation->events) return;
  Installation& job = *wb.tool_jobs.installation;
  while (true) {
    jobs::Received<InstallEvent> got = job.events->try_receive();
    if (got.poll == jobs::Poll::Empty) return;
    if (got.poll == jobs::Poll::Closed) {
      job.events.reset();
      job.result = std::unexpected("the download of " + job.pin.label + " " + job.pin.version +
                                   " stopped without answering");
      return;
    }
    if (auto* progress = std::get_if<install_event::Progress>(&*got.value)) {
      job.bytes = progress->bytes;
      job.phase = progress->phase;
      continue;
    }
    job.events.reset();
    manifest::InstallResult& result = std::get<install_event::Finished>(*got.value).result;
    if (result) {
      job.result = std::move(*result);
    } else {
      job.result = std::unexpected(manifest::install_error_text(result.error(), job.pin));
    }
    return;
  }
}

void collect_discovery(tollix_app::Workbench& wb) {
  jobs::Received<discovery::Findings> got = jobs::collect(wb.tool_jobs.discovery);
  if (got.poll == jobs::Poll::Answer) {
    wb.tool_jobs.findings = std::move(*got.value);
  } else if (got.poll == jobs::Poll::Closed) {
    wb.tool_jobs.findings =
        std::unexpected(std::string("the tool search stopped without answering"));
  }
}

}  // namespace tool_jobs

namespace shared_setup {

std::expected<jobs::Receiver<discovery::Findings>, std::string> start_discovery(
    const std::filesystem::path& shared_file) {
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

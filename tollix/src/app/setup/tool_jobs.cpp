#include "tollix/src/manifest/tool_jobs.hpp"

#include "platform/src/home.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/status/status.hpp"

namespace manifest {

std::expected<ToolPin, std::string> builtin_tool(std::string_view tool, std::string_view field) {
  return std::unexpected(std::string(tool) + "." + std::string(field) +
                         ": the tool pin table is not built yet");
}

std::expected<std::filesystem::path, std::string> install_root() {
  return std::unexpected(std::string("the per-user programs folder is not built yet"));
}

std::expected<std::filesystem::path, std::string> data_root() {
  auto data = platform::home::data_home(platform::Environment::current());
  if (!data) return std::unexpected(std::move(data.error().message));
  return std::filesystem::path(*data) / "tollix";
}

InstallResult install_tool(const ToolPin&, const std::filesystem::path&, const ProgressReport&) {
  return std::unexpected(InstallError{"installing tools is not built yet"});
}

namespace {

// The process-wide status: the first caller computes it under a once-guard, callers arriving
// meanwhile wait for it, and every later one gets a copy of the same value.
ManifestStatus hosted_status() {
  static const ManifestStatus status = [] {
    ManifestStatus unfetched;
    unfetched.note = hosted::note::Unreachable{"fetching the hosted manifest is not built yet"};
    return unfetched;
  }();
  return status;
}

}  // namespace

void start_install(tollix_app::Workbench& wb, std::string_view tool, std::string_view field) {
  if (wb.tool_jobs.installation && wb.tool_jobs.installation->events) return;
  auto pin = builtin_tool(tool, field);
  if (!pin) {
    tollix_app::set_status(wb, std::move(pin.error()), tollix_app::kError);
    return;
  }
  start_install(wb, std::move(*pin), install_tool);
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
  wb.tool_jobs.installation =
      tool_jobs::Installation{std::move(pin), 0, kDownloading, std::move(events), std::nullopt};
  wb.idle_ticks = 0;
}

}  // namespace manifest

namespace discovery {

std::expected<DiscoveryResult, std::string> discover_tools() {
  return std::unexpected(std::string("tool discovery is not built yet"));
}

std::vector<ToolFinding> discover_all(DiscoveryResult found, const settings::ToolSettings&) {
  return std::move(found.tools);
}

}  // namespace discovery

namespace tool_jobs {

void install(const jobs::Sender<InstallEvent>& answer, const manifest::ToolPin& pin,
             const manifest::Installer& installer) {
  const jobs::Sender<InstallEvent> progress_end = answer;
  const manifest::ProgressReport progress = [&progress_end](std::uint64_t bytes,
                                                            std::uint8_t phase) {
    static_cast<void>(progress_end.send(install_event::Progress{bytes, phase}));
  };
  auto folder = pin.programs_folder ? manifest::install_root() : manifest::data_root();
  if (folder && !pin.programs_folder) *folder /= "tools";
  manifest::InstallResult result =
      folder ? installer(pin, *folder, progress)
             : manifest::InstallResult(std::unexpected(manifest::InstallError{folder.error()}));
  static_cast<void>(answer.send(install_event::Finished{std::move(result)}));
}

discovery::Findings find_tools(const settings::ToolSettings& settings) {
  auto found = discovery::discover_tools();
  if (!found) return std::unexpected(std::move(found.error()));
  return discovery::discover_all(std::move(*found), settings);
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
  return start_joined<manifest::ManifestStatus>([] { return manifest::hosted_status(); });
}

void collect_installation(tollix_app::Workbench& wb) {
  if (!wb.tool_jobs.installation || !wb.tool_jobs.installation->events) return;
  Installation& job = *wb.tool_jobs.installation;
  while (true) {
    jobs::Received<InstallEvent> got = job.events->try_receive();
    if (got.poll == jobs::Poll::Empty) return;
    if (got.poll == jobs::Poll::Closed) {
      job.events.reset();
      job.result =
          std::unexpected(manifest::InstallError{"the download of " + job.pin.name + " " +
                                                 job.pin.version + " stopped without answering"});
      return;
    }
    if (auto* progress = std::get_if<install_event::Progress>(&*got.value)) {
      job.bytes = progress->bytes;
      job.phase = progress->phase;
      continue;
    }
    job.events.reset();
    job.result = std::move(std::get<install_event::Finished>(*got.value).result);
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

std::optional<std::string> reload_in_background(tollix_app::Workbench& wb) {
  auto settings = load_tool_settings(wb.shared_setup_path);
  if (!settings) return std::move(settings.error());
  tool_jobs::start_discovery(
      wb, [settings = std::move(*settings)] { return tool_jobs::find_tools(settings); });
  return std::nullopt;
}

}  // namespace shared_setup

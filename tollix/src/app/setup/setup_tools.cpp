// The setup wizard's tool rows and the work behind them: the rows made from a search's answer,
// the install a row starts and the result it comes back with, the download flag taken off a
// blocked tool, a tool path picked in the wizard, and the found paths written when the user
// moves on. The tick collects the tool jobs here.
#include <algorithm>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/discovery/tested_versions.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/tool_install.hpp"
#include "tollix/src/status/status.hpp"

namespace setup {

namespace fs = std::filesystem;

std::optional<WizardToolRow> tool_row(const std::vector<discovery::ToolFinding>& found,
                                      const SetupToolRow& row) {
  const auto hit = std::ranges::find_if(found, [&](const discovery::ToolFinding& finding) {
    return finding.entry != nullptr && finding.entry->adapter_id == row.tool &&
           finding.entry->field_key == row.field;
  });
  if (hit == found.end()) return std::nullopt;
  WizardToolRow made{row, hit->state, hit->entry, version_note::Nothing{}};
  const auto tested = manifest::tested_version(row.tool, row.field);
  const auto* ok = std::get_if<discovery::tool_state::Ok>(&made.state);
  if (tested && ok != nullptr && ok->version) {
    if (*ok->version == *tested) {
      made.note = version_note::Matches{};
    } else {
      made.note = version_note::Differs{*ok->version, std::string(*tested)};
    }
  }
  return made;
}

std::vector<WizardToolRow> tool_rows(const std::vector<discovery::ToolFinding>& found,
                                     std::string_view kind) {
  std::vector<WizardToolRow> rows;
  for (const SetupToolRow& row : setup_tool_rows(kind)) {
    if (auto made = tool_row(found, row)) rows.push_back(std::move(*made));
  }
  return rows;
}

std::optional<tollix_app::StatusLine> take_install_result(
    std::optional<tool_jobs::Installation>& slot, const fs::path& setup_path) {
  if (!slot) return std::nullopt;
  tool_jobs::Installation& job = *slot;
  tollix_app::StatusLine line;
  while (true) {
    jobs::Received<tool_jobs::InstallEvent> got = job.events.try_receive();
    if (got.poll == jobs::Poll::Empty) return std::nullopt;
    if (got.poll == jobs::Poll::Closed) {
      line = {
          "the download of " + job.pin.label + " " + job.pin.version + " stopped without answering",
          tollix_app::kError};
      break;
    }
    if (const auto* progress = std::get_if<tool_jobs::install_event::Progress>(&*got.value)) {
      job.bytes = progress->bytes;
      job.phase = progress->phase;
      continue;
    }
    manifest::InstallResult& result =
        std::get<tool_jobs::install_event::Finished>(*got.value).result;
    if (!result) {
      line = {manifest::install_error_text(result.error(), job.pin), tollix_app::kError};
      break;
    }
    const shared_setup::InstalledTool installed[] = {
        {job.pin.adapter_id, job.pin.field_key, std::move(*result)}};
    line.text = job.pin.package + " " + job.pin.version + " installed";
    if (auto warning = shared_setup::record_installed_tools(setup_path, installed)) {
      line.text += ", but " + *warning;
      line.level = tollix_app::kError;
    } else {
      line.text += ".";
      line.level = tollix_app::kInfo;
    }
    break;
  }
  slot.reset();
  return line;
}

namespace {

void collect_tool_search(tollix_app::Workbench& wb, SetupWizard& wizard) {
  jobs::Received<discovery::Findings> got = jobs::collect(wizard.tool_search);
  if (got.poll == jobs::Poll::Empty) return;
  if (got.poll == jobs::Poll::Answer && *got.value) {
    wizard.tool_rows = ToolRows{tool_rows(**got.value, wizard.kind), wizard.kind};
    return;
  }
  wizard.search_failed = true;
  // A search that could not run says why; one that vanished has nothing to say.
  if (got.poll == jobs::Poll::Answer)
    tollix_app::set_status(wb, std::move(got.value->error()), tollix_app::kError);
}

void collect_manifest_status(SetupWizard& wizard) {
  jobs::Received<manifest::ManifestStatus> got = tool_jobs::collect_joined(wizard.manifest_status);
  if (got.poll == jobs::Poll::Answer)
    wizard.manifest_status_line = manifest::hosted::status_line(*got.value);
}

void collect_install(tollix_app::Workbench& wb, SetupWizard& wizard) {
  auto line = take_install_result(wizard.install, wb.shared_setup_path);
  if (!line) return;
  const bool installed = line->level == tollix_app::kInfo;
  wizard.install_notice = std::move(*line);
  // Probe the new tool so that its row shows it.
  if (!installed) return;
  if (auto failed = restart_tool_search(wizard)) {
    wizard.install_notice = tollix_app::StatusLine{*failed, tollix_app::kError};
    tollix_app::set_status(wb, std::move(*failed), tollix_app::kError);
  }
}

}  // namespace

void poll_tool_jobs(tollix_app::Workbench& wb) {
  if (auto line = take_install_result(wb.tool_jobs->installation, wb.shared_setup_path))
    tollix_app::set_status(wb, std::move(line->text), line->level);
  if (!wb.setup_wizard) return;
  SetupWizard& wizard = *wb.setup_wizard;
  collect_tool_search(wb, wizard);
  collect_manifest_status(wizard);
  collect_install(wb, wizard);
}

}  // namespace setup

namespace machine_settings {

tollix_app::Task apply_found_tool_paths(tollix_app::Workbench& wb) {
  if (!wb.setup_wizard || !wb.setup_wizard->tool_rows) return tollix_app::Task::none();
  setup::SetupWizard& wizard = *wb.setup_wizard;
  std::vector<discovery::ToolFinding> found;
  for (const setup::WizardToolRow& row : wizard.tool_rows->rows)
    found.push_back({row.entry, row.state});
  std::size_t adopted = 0;
  std::uint64_t written = 0;
  auto done = shared_setup::update_setup(
      wb.shared_setup_path, shared_setup::adopt_found_paths_closure(std::move(found), adopted));
  if (!done) {
    tollix_app::set_status(wb, done.error().text(), tollix_app::kError);
  } else if (adopted > 0) {
    written = adopted;
    tollix_app::set_status(wb,
                           wizard.tool_rows->kind + ": wrote " + std::to_string(written) +
                               " tool path(s) to this machine's settings",
                           tollix_app::kInfo);
  }
  wizard.phase = setup::wizard_phase::Steps{written};
  static_cast<void>(setup::reload_saved_settings(wb));
  return tollix_app::Task::none();
}

void allow_downloaded_tool(tollix_app::Workbench& wb, const std::string& tool,
                           const std::string& field) {
  if (!wb.setup_wizard || !wb.setup_wizard->tool_rows) return;
  setup::SetupWizard& wizard = *wb.setup_wizard;
  const auto& rows = wizard.tool_rows->rows;
  const auto row = std::ranges::find_if(rows, [&](const setup::WizardToolRow& r) {
    return r.setup_row.tool == tool && r.setup_row.field == field;
  });
  if (row == rows.end()) return;
  const auto* blocked = std::get_if<discovery::tool_state::Blocked>(&row->state);
  if (blocked == nullptr) return;
  const std::filesystem::path bundle = blocked->bundle;
  const std::string name = tools::program_display_name(bundle);
  if (auto removed = tool_install::remove_quarantine(bundle); !removed) {
    wizard.allow_notice = setup::AllowNotice{
        "Could not allow " + name + "'s tools: " + removed.error(), tool, field, false};
    return;
  }
  // The row goes with the restarted search; nothing of it is used below.
  if (auto failed = setup::restart_tool_search(wizard)) {
    tollix_app::set_status(wb, std::move(*failed), tollix_app::kError);
    return;
  }
  wizard.allow_notice = setup::AllowNotice{
      "Allowed " + name + ": the download flag is removed, and Tollix checked its tools again.",
      tool, field, true};
}

void save_machine_row(tollix_app::Workbench& wb, const std::string& kind, const std::string& tool,
                      const std::string& field, const std::filesystem::path& picked) {
  auto stored = shared_setup::update_setup(
      wb.shared_setup_path, shared_setup::store_tool_path_closure(tool, field, picked));
  if (!stored) tollix_app::set_status(wb, stored.error().text(), tollix_app::kError);
  if (!wb.setup_wizard) return;
  static_cast<void>(setup::reload_saved_settings(wb));
  if (wb.setup_wizard->kind != kind) return;
  if (auto failed = setup::restart_tool_search(*wb.setup_wizard))
    tollix_app::set_status(wb, std::move(*failed), tollix_app::kError);
}

}  // namespace machine_settings

// The setup wizard's tool rows and the work behind them: the rows made from a search's answer,
// the install a row starts and the result it comes back with, the download flag taken off a
// blocked tool, a tool path picked in the wizard, and the found paths written when the user
// moves on. The tick collects the tool jobs here.
#include <algorithm>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/discovery/tested_versions.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/tool_install.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/status/status.hpp"

namespace setup {

namespace fs = std::filesystem;

// Both the tool and the field must match, since one tool can have several settings. Findings
// without an entry are skipped, so a row made here has a non-null entry.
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
  // A note needs a tested version, a tool in the Ok state and a version it reported; otherwise it
  // stays Nothing. The comparison is plain equality, not an ordering: with 1.2 tested, a found 1.2
  // gives Matches, while 1.1 and 1.3 both give Differs, found version first.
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
    // A table row without a finding is left out, so the result can be shorter than the table and
    // its indexes do not match the table's.
    if (auto made = tool_row(found, row)) rows.push_back(std::move(*made));
  }
  return rows;
}

// Runs on the tick and does not wait. With two Progress events and a Finished queued, one call
// applies both, records the tool, empties the slot and returns the line; with Progress alone it
// updates the job, meets Empty and returns nothing, the slot kept for the next tick.
std::optional<tollix_app::StatusLine> take_install_result(
    std::optional<tool_jobs::Installation>& slot, const fs::path& setup_path) {
  if (!slot) return std::nullopt;
  tool_jobs::Installation& job = *slot;
  tollix_app::StatusLine line;
  while (true) {
    jobs::Received<tool_jobs::InstallEvent> got = job.events.try_receive();
    if (got.poll == jobs::Poll::Empty) return std::nullopt;
    // The sending end went away without a Finished event. Ending the job here frees the slot;
    // otherwise the install would seem to run for ever.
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
    // Whatever is not Progress is taken to be Finished: std::get throws on another alternative, so
    // a new event kind needs its own branch above.
    manifest::InstallResult& result =
        std::get<tool_jobs::install_event::Finished>(*got.value).result;
    if (!result) {
      line = {manifest::install_error_text(result.error(), job.pin), tollix_app::kError};
      break;
    }
    const shared_setup::InstalledTool installed[] = {
        {job.pin.adapter_id, job.pin.field_key, std::move(*result)}};
    line.text = job.pin.package + " " + job.pin.version + " installed";
    // The tool is installed by now, but a failure to record its path still makes the line an
    // error. The level matters beyond display: collect_install reads kInfo as success and searches
    // again only then.
    if (auto warning = shared_setup::record_installed_tools(setup_path, installed)) {
      line.text += ", but " + *warning;
      line.level = tollix_app::kError;
    } else {
      line.text += ".";
      line.level = tollix_app::kInfo;
    }
    break;
  }
  // Must come after the text is built, because job refers to the install inside the slot.
  slot.reset();
  return line;
}

namespace {

// vc answering is not all a build needs: the aos68k config in its directory and the stage
// programs on the PATH it is given. Checked as a build would check them, on a target made from
// the shared setup alone; the first piece missing shows on the row instead of Ready.
void check_vbcc_rows(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                     std::vector<WizardToolRow>& rows) {
  const toolchains::ToolchainAdapter* adapter = toolchains::adapter_by_id("vbcc");
  for (WizardToolRow& row : rows) {
    if (row.setup_row.tool != "vbcc" || row.setup_row.field != "program") continue;
    const auto* ok = std::get_if<discovery::tool_state::Ok>(&row.state);
    // Rows in another state already say what is wrong, so only a row that would show as ready gets
    // the deeper check.
    if (ok == nullptr || adapter == nullptr) continue;
    auto setup = setup_store::load(wizard.setup_path);
    // Without a readable setup there is nothing to check against, so the rows keep the state the
    // search gave them.
    if (!setup) return;
    project::Target target;
    target.name = "amiga-c";
    target.machine = "amiga";
    target.language = "c";
    target.dialect = "c";
    target.toolchain = "vbcc";
    target.entry = "main.c";
    // The path the search found goes into the target itself, since it may not be in the shared
    // setup yet: apply_found_tool_paths writes it later, when the user moves on.
    settings_map::set_str(target.settings, "vbcc", "program", zqm::json::Value{ok->path.string()});
    const project::ActiveTarget context{wizard.setup_path.parent_path(), std::move(target),
                                        wb.keychain, std::move(*setup)};
    // The Broken value is complete, with its own copy of the path, before the assignment replaces
    // the state that ok points into.
    if (auto missing = toolchains::first_missing_piece(*adapter, context))
      row.state = discovery::tool_state::Broken{ok->path, std::move(*missing)};
  }
}

// An Empty poll changes nothing. An answer with findings becomes the rows; an answer with an
// error, or a job that closed, sets search_failed, which tells a failed search from one still
// running while there are no rows.
void collect_tool_search(tollix_app::Workbench& wb, SetupWizard& wizard) {
  jobs::Received<discovery::Findings> got = jobs::collect(wizard.tool_search);
  if (got.poll == jobs::Poll::Empty) return;
  if (got.poll == jobs::Poll::Answer && *got.value) {
    wizard.tool_rows = ToolRows{tool_rows(**got.value, wizard.kind), wizard.kind};
    // Has to run before the notice test below, which asks row.ready(): a vbcc that lacks a piece
    // must not clear the notice of its failed installation.
    check_vbcc_rows(wb, wizard, wizard.tool_rows->rows);
    // A failed installation stops mattering once its tool is ready some other way.
    if (wizard.install_notice && wizard.install_notice->level == tollix_app::kError &&
        std::ranges::any_of(wizard.tool_rows->rows, [&](const WizardToolRow& row) {
          return row.setup_row.tool == wizard.install_notice_tool && row.ready();
        })) {
      wizard.install_notice.reset();
    }
    return;
  }
  wizard.search_failed = true;
  // A search that could not run says why; one that vanished has nothing to say.
  if (got.poll == jobs::Poll::Answer)
    tollix_app::set_status(wb, std::move(got.value->error()), tollix_app::kError);
}

void collect_manifest_status(SetupWizard& wizard) {
  jobs::Received<manifest::ManifestStatus> got = tool_jobs::collect_joined(wizard.manifest_status);
  // Any other poll leaves the line as it was, so a status that never arrives shows no line and no
  // error.
  if (got.poll == jobs::Poll::Answer)
    wizard.manifest_status_line = manifest::hosted::status_line(*got.value);
}

void collect_install(tollix_app::Workbench& wb, SetupWizard& wizard) {
  // Copied before the call, because take_install_result empties the slot when it returns a line.
  std::string tool = wizard.install ? wizard.install->pin.adapter_id : std::string();
  auto line = take_install_result(wizard.install, wb.shared_setup_path);
  if (!line) return;
  const bool installed = line->level == tollix_app::kInfo;
  wizard.install_notice = std::move(*line);
  wizard.install_notice_tool = std::move(tool);
  // Probe the new tool so that its row shows it; its documents join the Docs.
  if (!installed) return;
  // The success notice set above survives the new search, since restart_tool_search does not touch
  // install_notice.
  docs::sync_with_active_target(wb);
  if (auto failed = restart_tool_search(wizard)) {
    // The notice takes a copy first; the status line may then take the text itself. This replaces
    // the notice of the successful install.
    wizard.install_notice = tollix_app::StatusLine{*failed, tollix_app::kError};
    tollix_app::set_status(wb, std::move(*failed), tollix_app::kError);
  }
}

}  // namespace

// The workbench's own install is collected even with no wizard open. The wizard's install comes
// last: when it succeeds it replaces the search slot and clears the rows, and the next tick looks
// for the new answer.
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
  // The closure gets this counter by reference and counts into it while update_setup runs, so it
  // has to outlive that call and is read only after success.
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
  // The wizard moves on even when the write failed, with the error in the status line. Two adopted
  // paths give Steps{2}; a failed write or nothing to adopt gives Steps{0}.
  wizard.phase = setup::wizard_phase::Steps{written};
  // The result can be dropped because a failed reload reports itself and keeps the old settings.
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
  // The name is made while the row still exists; the success text needs it after the restart has
  // cleared the rows that blocked points into.
  const std::string name = tools::program_display_name(bundle);
  if (auto removed = tool_install::remove_quarantine(bundle); !removed) {
    // The rows stay as they are, so the tool is still shown as blocked next to this notice.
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

// The path is written even when no wizard is open, and a failed write is reported without stopping
// the reload and the search below.
void save_machine_row(tollix_app::Workbench& wb, const std::string& kind, const std::string& tool,
                      const std::string& field, const std::filesystem::path& picked) {
  auto stored = shared_setup::update_setup(
      wb.shared_setup_path, shared_setup::store_tool_path_closure(tool, field, picked));
  if (!stored) tollix_app::set_status(wb, stored.error().text(), tollix_app::kError);
  if (!wb.setup_wizard) return;
  static_cast<void>(setup::reload_saved_settings(wb));
  // The wizard may have moved to another kind since the picker was opened; its search then has no
  // use for this path and is left alone.
  if (wb.setup_wizard->kind != kind) return;
  if (auto failed = setup::restart_tool_search(*wb.setup_wizard))
    tollix_app::set_status(wb, std::move(*failed), tollix_app::kError);
}

}  // namespace machine_settings

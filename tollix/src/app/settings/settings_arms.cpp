// Opening, paging, saving and dismissing the Settings dialog, and the Project page's name.
// The dialog edits drafts only: Save writes what changed, Dismiss puts the previews back.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/src/status/status.hpp"
#include "tollix/src/updates/updates.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/session/live_settings.hpp"

namespace settings {
namespace {

using tollix_app::kError;
using tollix_app::kInfo;
using tollix_app::kWarning;
using tollix_app::SettingsPage;
using tollix_app::Workbench;

constexpr std::uint8_t kLastPage = 255;

// The pending target rename, then the Target page's form, into the manifest in memory.
std::optional<std::string> apply_target_edits(Workbench& wb) {
  if (auto renamed = project::edit_targets(wb); !renamed) return std::move(renamed.error());
  if (auto applied = target_page::apply_form(wb); !applied) return std::move(applied.error());
  return std::nullopt;
}

std::optional<std::string> write_global_settings(const SettingsDrafts& drafts) {
  return tollix_config::save_general_settings(drafts.projects_dir, drafts.check_for_updates,
                                              drafts.offer_betas);
}

// Every target checked as the Target page checks its form, the first failure as
// "target “{}”: {}".
std::optional<std::string> validate_all_targets(const project::ProjectManifest& manifest) {
  if (auto checked = project::validate_manifest(manifest); !checked) return checked.error().text();
  for (const project::Target& target : manifest.targets) {
    if (auto valid = project::validate_target(target_page::form_from_target(target), target);
        !valid) {
      return "target \u201C" + target.name + "\u201D: " + valid.error();
    }
  }
  return std::nullopt;
}

// The build panel starts empty after a save, and Next Diagnostic from the first.
void clear_build_output(Workbench& wb) {
  if (build::clear_output(wb.build)) wb.next_diagnostic = 0;
}

}  // namespace

void open_with_setup(Workbench& wb, std::uint8_t page, setup_store::SetupDocument setup) {
  if (page <= static_cast<std::uint8_t>(SettingsPage::Target))
    wb.settings_page = static_cast<SettingsPage>(page);
  if (!wb.project &&
      (wb.settings_page == SettingsPage::Project || wb.settings_page == SettingsPage::Target)) {
    wb.settings_page = SettingsPage::General;
  }
  // An open dialog's record goes without restoring anything: the new one starts from the values
  // in force now. The Editor page shows the settings file's values, which the standalone editor
  // or another workbench may have changed since this window read them: the window takes them
  // now, so what the page shows is what its Save keeps, and Dismiss keeps them too.
  const editor_app::EditorSettings from_file = session::file_settings(*wb.editor);
  if (from_file != editor_host::focused_syntax(*wb.editor)) {
    editor_host::apply_settings(*wb.editor, from_file);
    // The editor has taken the new size already; the workbench's cells follow it.
    static_cast<void>(tollix_app::apply_text_size(wb));
  }
  wb.settings = build_drafts(tollix_config::load("tollix"), wb.project ? &*wb.project : nullptr,
                             wb.active_target, wb.theme.name, from_file, std::move(setup));
}

void open_settings(Workbench& wb, std::uint8_t page) {
  wb.file_manager_setup_note.reset();
  auto setup = setup_store::load(wb.shared_setup_path);
  if (!setup) {
    tollix_app::set_status(wb, setup.error().text(), kError);
    return;
  }
  open_with_setup(wb, page, std::move(*setup));
}

namespace {

// What one Save tells: each step's text replaces the last, except that a step's failure stays
// once shown, so a later step's success never hides it. The later steps still run.
class SaveReport {
 public:
  explicit SaveReport(Workbench& wb) : wb_(wb) {}
  void tell(std::string text, std::uint8_t level) {
    if (failed_) return;
    tollix_app::set_status(wb_, std::move(text), level);
    failed_ = level == kError;
  }

 private:
  Workbench& wb_;
  bool failed_ = false;
};

// The project step of Save: the drafts applied to a copy of the open manifest, checked, and
// written; a refusal or a failed write leaves the manifest in memory as it was before.
void save_project(Workbench& wb, const SettingsDrafts& drafts, SaveReport& report) {
  project::ProjectManifest edited = wb.project->manifest;
  if (auto applied = project::apply_project_settings(edited, drafts); !applied) {
    report.tell(std::move(applied.error()), kError);
    return;
  }
  if (auto failed = validate_all_targets(edited)) {
    report.tell(std::move(*failed), kError);
    return;
  }
  project::ProjectManifest before = std::exchange(wb.project->manifest, std::move(edited));
  if (auto saved = project::save_manifest(*wb.project, std::move(before)); !saved) {
    report.tell(std::move(saved.error()), kError);
    return;
  }
  clear_build_output(wb);
  docs::sync_with_active_target(wb);
  report.tell("project settings saved", kInfo);
}

}  // namespace

void save(Workbench& wb) {
  if (wb.build.status == build::BuildStatus::Running) {
    tollix_app::set_status(wb, "build in progress — save after it finishes", kWarning);
    return;
  }
  if (!wb.settings) return;
  if (auto failed = apply_target_edits(wb)) {
    tollix_app::set_status(wb, std::move(*failed), kError);
    return;
  }
  SettingsDrafts drafts = std::move(*wb.settings);
  wb.settings.reset();
  SaveReport report(wb);

  if (!drafts.edited_tool_fields.empty()) {
    if (auto failed = machine_settings::save_tool_fields(
            wb.shared_setup_path, drafts.edited_tool_fields, drafts.tool_settings)) {
      // Nothing else is written: the dialog opens again with every draft as it was.
      tollix_app::set_status(wb, std::move(*failed), kError);
      wb.settings = std::move(drafts);
      return;
    }
    clear_build_output(wb);
    // A changed NDK folder changes the Docs.
    docs::sync_with_active_target(wb);
    report.tell("shared tool settings saved", kInfo);
  }
  if (drafts.general_changed) {
    if (auto failed = write_global_settings(drafts)) report.tell(std::move(*failed), kError);
    wb.projects_dir = drafts.projects_dir;
    const std::expected<bool, std::string> started =
        updates::set_update_settings(*wb.update_check, drafts.check_for_updates.value_or(true),
                                     drafts.offer_betas.value_or(false));
    if (!started) {
      tollix_app::set_status(wb, "could not start the update check: " + started.error(), kError);
    } else if (*started) {
      // The answer is collected on the timer's ticks, which run fast again.
      wb.idle_ticks = 0;
    }
  }
  if (drafts.project_changed && wb.project) save_project(wb, drafts, report);
}

tollix_app::Task apply_and_store_globals(Workbench& wb) {
  if (!wb.settings) return tollix_app::Task::none();
  SettingsDrafts drafts = std::move(*wb.settings);
  wb.settings.reset();
  if (wb.project && drafts.manifest_before && wb.project->manifest != *drafts.manifest_before)
    wb.project->manifest = std::move(*drafts.manifest_before);
  if (wb.project && drafts.active_target_before && wb.active_target)
    static_cast<void>(
        project::select_target(wb.active_target, *wb.project, *drafts.active_target_before));
  editor_host::apply_settings(*wb.editor, drafts.editor_before);
  tollix_app::Task resized = tollix_app::apply_text_size(wb);
  if (wb.theme.name != drafts.theme_before)
    static_cast<void>(tollix_app::use_theme(wb, drafts.theme_before));
  tollix_app::save_session_now(wb);
  return resized;
}

}  // namespace settings

namespace tollix_app::arms {

Task handle(Workbench& wb, message::OpenSettings& m) {
  settings::open_settings(wb, m.page);
  return Task::none();
}

Task handle(Workbench& wb, message::SelectSettingsPage& m) {
  if (m.page <= static_cast<std::uint8_t>(SettingsPage::Target))
    wb.settings_page = static_cast<SettingsPage>(m.page);
  if (wb.settings) wb.settings->rename.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::SaveSettings&) {
  settings::save(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::DismissSettings&) {
  return settings::apply_and_store_globals(wb);
}

Task handle(Workbench& wb, message::ProjectNameEdited& m) {
  if (!wb.settings) return Task::none();
  wb.settings->project_name = std::move(m.text);
  wb.settings->project_changed = true;
  return Task::none();
}

}  // namespace tollix_app::arms

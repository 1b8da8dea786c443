// Switch Target, Use Active File as Entry and the Settings dialog's target list. Every list
// action applies the dialog's pending edits first (the rename being typed, then the Target
// page's form); list actions change the manifest in memory and leave writing it to the
// dialog's Save, while Use Active File as Entry writes the project file at once.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "zqm-core/src/os.hpp"

namespace tollix_app::arms {
namespace {

namespace fs = std::filesystem;

// Widget id that StartRenameTarget hands to both the focus and the select-all task; the rename
// input has to carry the same id for them to reach it.
constexpr const char* kRenameInput = "tollix-target-rename";

void refuse_without_project(Workbench& wb) {
  wb.status = project::no_project_status();
}

// The target a list action acts on, after the pending edits; none (the failure shown) when
// they were refused.
std::optional<std::string> after_pending_edits(Workbench& wb, const std::string& name) {
  // The returned name can differ from the one passed in: with main being renamed to demo, an
  // action sent for main goes on with demo. Callers look the target up by this result, since the
  // name in their message may be gone from the manifest by now.
  auto applied = target_page::apply_edits(wb, name);
  if (!applied) {
    set_status(wb, std::move(applied.error()), kError);
    return std::nullopt;
  }
  return std::move(*applied);
}

// A target the list just made opens on the Target page.
void show_new_target(Workbench& wb, const std::string& name) {
  auto form = target_page::form_for_named(wb, name);
  if (wb.settings) {
    wb.settings->project_changed = true;
    wb.settings->target_form = std::move(form);
  }
  wb.settings_page = SettingsPage::Target;
}

}  // namespace

Task handle(Workbench& wb, message::SwitchTarget&) {
  wb.status.reset();
  if (!wb.project) {
    refuse_without_project(wb);
    return Task::none();
  }
  if (wb.project->manifest.targets.size() < 2) {
    set_status(wb, "project defines only one target", kInfo);
    return Task::none();
  }
  // The call is the gate as well as the clearing: false means a build is running. It comes before
  // the active target moves, so a refused switch leaves target, session and documents alone.
  if (!build::clear_output(wb.build)) {
    set_status(wb, "build in progress \u2014 switch after it finishes", kWarning);
    return Task::none();
  }
  // Moves wb.active_target in place; the session save, the document sync and the lookup below work
  // with the new target, so they have to come after.
  project::next_target_name(wb.active_target, *wb.project);
  wb.next_diagnostic = 0;
  save_session_now(wb);
  docs::sync_with_active_target(wb);
  const project::Target& target = project::active_target_ref(wb.active_target, *wb.project);
  editor_app::open_file_at_line(*wb.editor, wb.project->folder / target.entry, 1, 1);
  sync_open_documents(wb);
  return resize_editor(wb);
}

Task handle(Workbench& wb, message::UseActiveFileAsEntry&) {
  wb.status.reset();
  if (!wb.project) {
    refuse_without_project(wb);
    return Task::none();
  }
  const auto file = editor_app::focused_document_path(*wb.editor);
  if (!file) {
    set_status(wb, "the active tab is not a file", kWarning);
    return Task::none();
  }
  // The entry is kept relative to the project folder: /work/game/src/main.asm in /work/game
  // becomes src/main.asm. A file elsewhere has no such path and is refused.
  const auto relative = folders::path_in_folder(wb.project->folder, *file);
  if (!relative) {
    set_status(wb, os::path_text(*file) + " is outside the project", kWarning);
    return Task::none();
  }
  if (!build::clear_output(wb.build)) {
    set_status(wb, "build in progress \u2014 change the entry after it finishes", kWarning);
    return Task::none();
  }
  const std::string shown = os::path_text(*relative);
  // Copied before set_target_entry edits the manifest in place, because save_manifest is given the
  // earlier state along with the changed project.
  project::ProjectManifest before = wb.project->manifest;
  const auto changed =
      project::set_target_entry(wb.project->manifest, wb.active_target.value_or(""), *relative);
  if (!changed) {
    set_status(wb, changed.error().text(), kError);
    return Task::none();
  }
  // Three outcomes: an error, false for an entry that was this file already, true for a change.
  // False returns here, before the project file would be written.
  if (!*changed) {
    set_status(wb, shown + " is already the entry", kInfo);
    return Task::none();
  }
  wb.next_diagnostic = 0;
  if (auto saved = project::save_manifest(*wb.project, std::move(before)); !saved) {
    set_status(wb, std::move(saved.error()), kError);
    return Task::none();
  }
  set_status(
      wb,
      "entry is now " + shown + " \u2014 " + shortcuts::display_for_chord("\u2318B") + " builds it",
      kInfo);
  return Task::none();
}

Task handle(Workbench& wb, message::OpenTargetSettings& m) {
  const auto name = after_pending_edits(wb, m.target);
  if (!name) return Task::none();
  // Looked up by the name after the edits. Without a project or such a target there is no form,
  // and the page shown stays as it was.
  auto form = target_page::form_for_named(wb, *name);
  if (!form) return Task::none();
  wb.settings_page = SettingsPage::Target;
  if (wb.settings) wb.settings->target_form = std::move(form);
  return Task::none();
}

Task handle(Workbench& wb, message::AddTarget&) {
  // The steps of after_pending_edits without a name to follow, as the message names no target.
  // They run before the list grows because show_new_target replaces the open form, and edits still
  // in it would be lost.
  auto renamed = project::apply_pending_rename(wb);
  if (!renamed) {
    set_status(wb, std::move(renamed.error()), kError);
    return Task::none();
  }
  if (auto applied = target_page::apply_after_list_edit(wb, std::move(*renamed)); !applied) {
    set_status(wb, std::move(applied.error()), kError);
    return Task::none();
  }
  // Reached without a project when neither a rename nor a form was pending, as both steps then
  // succeed with nothing to do.
  if (!wb.project) return Task::none();
  const auto added = project::new_target(wb.project->manifest);
  if (!added) {
    set_status(wb, added.error().text(), kError);
    return Task::none();
  }
  show_new_target(wb, *added);
  return Task::none();
}

Task handle(Workbench& wb, message::DuplicateTarget& m) {
  const auto name = after_pending_edits(wb, m.target);
  if (!name || !wb.project) return Task::none();
  // The edits are in the manifest by now, so the copy is made from what was just typed; the result
  // is the name given to the copy.
  const auto copy = project::duplicate_target(wb.project->manifest, *name);
  if (!copy) {
    set_status(wb, copy.error().text(), kError);
    return Task::none();
  }
  show_new_target(wb, *copy);
  return Task::none();
}

Task handle(Workbench& wb, message::RemoveTarget& m) {
  const auto name = after_pending_edits(wb, m.target);
  if (!name || !wb.project) return Task::none();
  // Nothing goes until the user confirms; accepting removes it.
  wb.confirm = ConfirmDialog{"Remove target \u201C" + *name + "\u201D?",
                             "Its toolchain, run adapter and settings are removed from " +
                                 wb.project->manifest.name +
                                 "'s manifest. The source files it builds are untouched.",
                             "Remove", confirm_action::RemoveTarget{*name}};
  return Task::none();
}

Task handle(Workbench& wb, message::SetDefaultTarget& m) {
  const auto name = after_pending_edits(wb, m.target);
  if (!name || !wb.project) return Task::none();
  if (auto set = project::set_default_target(wb.project->manifest, *name); !set) {
    set_status(wb, set.error().text(), kError);
    return Task::none();
  }
  if (wb.settings) wb.settings->project_changed = true;
  return Task::none();
}

Task handle(Workbench& wb, message::StartRenameTarget& m) {
  // The text starts as the current name and is selected as a whole, so that typing replaces it,
  // while submitting at once leaves the name the same.
  if (wb.settings) wb.settings->rename = project::PendingRename{m.target, m.target};
  return Task::batch({toolkit::task::focus<WorkbenchMessage>(kRenameInput),
                      toolkit::task::select_all<WorkbenchMessage>(kRenameInput)});
}

Task handle(Workbench& wb, message::RenameTargetInput& m) {
  // Replaces the draft as the text changes; the manifest keeps the old name until the rename is
  // committed or a list action applies it.
  if (wb.settings) wb.settings->rename = project::PendingRename{m.target, m.text};
  return Task::none();
}

Task handle(Workbench& wb, message::CommitRenameTarget&) {
  if (auto renamed = project::apply_pending_rename(wb); !renamed)
    set_status(wb, std::move(renamed.error()), kError);
  return Task::none();
}

}  // namespace tollix_app::arms

// The Target page's field messages and the tool-location rows: each edit lands in the Settings
// dialog's drafts and nothing touches a file until Save. A message that arrives after the
// dialog closed (a late picker answer) is dropped.
#include <algorithm>

#include "platform/src/utf8.hpp"
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/settings/target_lists.hpp"
#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/status/status.hpp"
#include "toolkit/src/platform_tasks.hpp"

namespace tollix_app::arms {
namespace {

namespace fs = std::filesystem;
using target_page::TargetForm;

constexpr const char* kNotText = settings::kPickedPathNotText;

// The common rule of the field messages: nothing while the dialog is closed; otherwise the
// project counts as changed, with or without a form. Null when there is no form to change.
TargetForm* marked_form(Workbench& wb) {
  // The flag is set before the form is looked at, so callers must drop cancelled or refused picks
  // before they call this; otherwise Save would run its project step for an edit that never
  // happened.
  if (!wb.settings) return nullptr;
  wb.settings->project_changed = true;
  return wb.settings->target_form ? &*wb.settings->target_form : nullptr;
}

// The form a row change edits: the dialog open with a form.
TargetForm* row_form(Workbench& wb) {
  // Unlike `marked_form`, this leaves `project_changed` alone. The row arms call `row_changed`
  // once something really changed, so a click that moves nothing does not make Save rewrite the
  // project.
  if (!wb.settings || !wb.settings->target_form) return nullptr;
  return &*wb.settings->target_form;
}

// Needs an open dialog, which a form obtained from `row_form` guarantees. The notice goes as well,
// since it may speak of an earlier refused pick.
void row_changed(Workbench& wb, TargetForm& form) {
  wb.settings->project_changed = true;
  form.notice.reset();
}

std::optional<fs::path> project_folder(const Workbench& wb) {
  if (!wb.project) return std::nullopt;
  return wb.project->folder;
}

bool is_text(const fs::path& path) {
  return platform::utf8::valid(path.native());
}

// A pick the form cannot store faithfully: the reason goes where the user looks, and nothing
// else changes.
void refuse_pick(Workbench& wb) {
  // With a form the reason is shown as its notice, which the next row or entry edit clears;
  // without one it goes to the status line.
  if (wb.settings && wb.settings->target_form) {
    wb.settings->target_form->notice = kNotText;
  } else {
    set_status(wb, kNotText, kError);
  }
}

// The entry: relative to the project folder when the path lies inside it (the folder itself
// does not count), else as given.
fs::path stored_path(const Workbench& wb, const fs::path& picked) {
  if (const auto folder = project_folder(wb)) {
    // With the project in /home/p, a pick of /home/p/src/main.s is stored as src/main.s. Picking
    // /home/p itself gives an empty relative path, which would read as no entry at all, so the
    // full path is kept.
    if (auto relative = paths::relative_to(picked, *folder); relative && !relative->empty())
      return *relative;
  }
  return picked;
}

// A picked row path as the open project stores it (canonical, then relative with ".." steps
// where it lies outside); refused, with nothing changed, when the pick or that form is no text.
std::optional<fs::path> stored_pick(Workbench& wb, const fs::path& picked) {
  // Both forms are checked, because making the path canonical can follow a link to a folder whose
  // name is not text even when the picked path is. `wb.project` is dereferenced here, so callers
  // must have checked it.
  if (is_text(picked)) {
    fs::path stored = folders::picked_relative(picked, wb.project->folder);
    if (is_text(stored)) return stored;
  }
  refuse_pick(wb);
  return std::nullopt;
}

// Swaps the row with its neighbour; whether it moved.
template <class Row>
bool move_row(std::vector<Row>& rows, std::uint64_t id, bool up) {
  // Rows are found by id, not by position, so a message still reaches its row after others were
  // moved or removed.
  const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
  if (at == rows.end()) return false;
  const auto index = static_cast<std::size_t>(at - rows.begin());
  // The ends are tested before the neighbour's index is computed, as `index - 1` would wrap around
  // for index 0. With three rows, moving index 2 down stops because 2 + 1 equals the size.
  if (up ? index == 0 : index + 1 == rows.size()) return false;
  std::swap(rows[index], rows[up ? index - 1 : index + 1]);
  return true;
}

template <class Row>
bool remove_row(std::vector<Row>& rows, std::uint64_t id) {
  // False when no row has the id, which lets the caller skip `row_changed`.
  return std::erase_if(rows, [&](const Row& r) { return r.id == id; }) > 0;
}

template <class Row>
Row* find_row(std::vector<Row>& rows, std::uint64_t id) {
  // The pointer leads into the vector, so it must not be kept across an added, removed or moved
  // row.
  const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
  return at == rows.end() ? nullptr : &*at;
}

// Serves both typing and the folder picker. The row is looked up afresh each time, because it may
// have been removed while the picker was open; the text is then dropped and the project is not
// marked as changed.
Task edit_include(Workbench& wb, std::uint64_t id, std::string text) {
  TargetForm* form = row_form(wb);
  if (form == nullptr) return Task::none();
  target_page::IncludeRow* row = find_row(form->include_paths, id);
  if (row == nullptr) return Task::none();
  row->text = std::move(text);
  row_changed(wb, *form);
  return Task::none();
}

}  // namespace
}  // namespace tollix_app::arms

// The picked-answer arms of the two row lists; they use the field arms' helpers.
namespace distribution_inputs {

using target_page::TargetForm;
using tollix_app::Task;
using tollix_app::Workbench;
using tollix_app::arms::row_changed;
using tollix_app::arms::row_form;
using tollix_app::arms::stored_pick;
namespace fs = std::filesystem;

Task append_picked(Workbench& wb, DistributionFilesPicked& m) {
  TargetForm* form = row_form(wb);
  if (form == nullptr || !wb.project || !m.paths || m.paths->empty()) return Task::none();
  std::vector<fs::path> sources;
  // All picks are converted before a row is added. If the third of three files is refused, the
  // return here leaves the list as it was instead of adding the first two.
  for (const fs::path& path : *m.paths) {
    auto source = stored_pick(wb, path);
    if (!source) return Task::none();
    sources.push_back(std::move(*source));
  }
  // `sources` holds one entry for each picked path in the same order, so index i pairs them. The
  // row's name comes from the path as picked, since the canonical source may end in a different
  // name when the pick was a link.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    form->assets.push_back({std::move(sources[i]), (*m.paths)[i].filename().native(),
                            target_page::next_asset_row_id(),
                            project::DistributionInputKind::File});
  }
  row_changed(wb, *form);
  return Task::none();
}

Task append_picked(Workbench& wb, DistributionFolderPicked& m) {
  TargetForm* form = row_form(wb);
  if (form == nullptr || !wb.project || !m.path) return Task::none();
  auto source = stored_pick(wb, *m.path);
  if (!source) return Task::none();
  // A folder row starts with an empty name, where a file row takes its file's name.
  form->assets.push_back({std::move(*source), "", target_page::next_asset_row_id(),
                          project::DistributionInputKind::FolderContents});
  row_changed(wb, *form);
  return Task::none();
}

}  // namespace distribution_inputs

namespace include_paths {

using tollix_app::Task;
using tollix_app::Workbench;
using tollix_app::arms::edit_include;
using tollix_app::arms::row_form;
using tollix_app::arms::stored_pick;

Task add_picked_folder(Workbench& wb, IncludeFolderPicked& m) {
  // The project and the form are checked before `stored_pick`, which dereferences the project and
  // would otherwise report a refusal for a dialog that has already closed.
  if (!m.path || !wb.project || row_form(wb) == nullptr) return Task::none();
  auto text = stored_pick(wb, *m.path);
  if (!text) return Task::none();
  return edit_include(wb, m.id, text->native());
}

}  // namespace include_paths

namespace tollix_app::arms {
namespace {

// Only starts the picker; no draft changes until its answer comes back as a `DistributionInputs`
// message. The lambda holds nothing of the workbench, so closing the dialog or the project
// meanwhile does no harm, and `append_picked` checks both again.
Task distribution(Workbench& wb, distribution_inputs::AddDistributionFiles&) {
  const auto folder = project_folder(wb);
  if (!folder) return Task::none();
  return toolkit::task::pick_files("Add distribution files", *folder)
      .map([](std::vector<fs::path> paths) -> WorkbenchMessage {
        distribution_inputs::DistributionFilesPicked picked;
        // An empty selection leaves `paths` unset, which `append_picked` treats as cancelled.
        if (!paths.empty()) picked.paths = std::move(paths);
        return message::DistributionInputs{std::move(picked)};
      });
}

Task distribution(Workbench& wb, distribution_inputs::AddDistributionFolderContents&) {
  const auto folder = project_folder(wb);
  if (!folder) return Task::none();
  return toolkit::task::pick_folder("Add distribution folder contents", *folder)
      .map([](std::optional<fs::path> path) -> WorkbenchMessage {
        return message::DistributionInputs{
            distribution_inputs::DistributionFolderPicked{std::move(path)}};
      });
}

Task distribution(Workbench& wb, distribution_inputs::DistributionFilesPicked& m) {
  return distribution_inputs::append_picked(wb, m);
}

Task distribution(Workbench& wb, distribution_inputs::DistributionFolderPicked& m) {
  return distribution_inputs::append_picked(wb, m);
}

Task distribution(Workbench& wb, distribution_inputs::SetAssetRowName& m) {
  TargetForm* form = row_form(wb);
  if (form == nullptr) return Task::none();
  target_page::AssetRow* row = find_row(form->assets, m.id);
  if (row == nullptr) return Task::none();
  // Kept exactly as typed, without trimming, so the text does not shift under the user while
  // editing.
  row->name = m.name;
  row_changed(wb, *form);
  return Task::none();
}

Task distribution(Workbench& wb, distribution_inputs::RemoveAssetRow& m) {
  TargetForm* form = row_form(wb);
  if (form != nullptr && remove_row(form->assets, m.id)) row_changed(wb, *form);
  return Task::none();
}

Task distribution(Workbench& wb, distribution_inputs::MoveAssetRow& m) {
  TargetForm* form = row_form(wb);
  if (form != nullptr && move_row(form->assets, m.id, m.up)) row_changed(wb, *form);
  return Task::none();
}

Task include(Workbench& wb, include_paths::AddIncludeRow&) {
  TargetForm* form = row_form(wb);
  if (form == nullptr) return Task::none();
  // The new row goes to the end with empty text and a fresh id, by which later edits, moves and
  // picks find it. Adding it already counts as a project change.
  form->include_paths.push_back({"", target_page::next_include_row_id()});
  row_changed(wb, *form);
  return Task::none();
}

Task include(Workbench& wb, include_paths::EditIncludeRow& m) {
  return edit_include(wb, m.id, std::move(m.text));
}

Task include(Workbench& wb, include_paths::RemoveIncludeRow& m) {
  TargetForm* form = row_form(wb);
  if (form != nullptr && remove_row(form->include_paths, m.id)) row_changed(wb, *form);
  return Task::none();
}

Task include(Workbench& wb, include_paths::MoveIncludeRow& m) {
  TargetForm* form = row_form(wb);
  if (form != nullptr && move_row(form->include_paths, m.id, m.up)) row_changed(wb, *form);
  return Task::none();
}

// Opening the picker is not an edit, so nothing is marked here. The row is looked up only for its
// start folder: with the project in /home/p, the text "inc" starts at /home/p/inc.
Task include(Workbench& wb, include_paths::BrowseIncludeRow& m) {
  const auto folder = project_folder(wb);
  TargetForm* form = row_form(wb);
  if (!folder || form == nullptr) return Task::none();
  const target_page::IncludeRow* row = find_row(form->include_paths, m.id);
  if (row == nullptr) return Task::none();
  // An absolute row stands for itself; an empty one is the project folder.
  const fs::path start = row->text.empty() ? *folder : *folder / row->text;
  return toolkit::task::pick_folder("Choose include search folder", start)
      .map([id = m.id](std::optional<fs::path> path) -> WorkbenchMessage {
        return message::IncludePaths{include_paths::IncludeFolderPicked{std::move(path), id}};
      });
}

Task include(Workbench& wb, include_paths::IncludeFolderPicked& m) {
  return include_paths::add_picked_folder(wb, m);
}

}  // namespace

Task handle(Workbench& wb, message::TargetEntryEdited& m) {
  if (TargetForm* form = marked_form(wb)) {
    form->entry = std::move(m.text);
    form->notice.reset();
  }
  return Task::none();
}

Task handle(Workbench& wb, message::BrowseTargetEntry&) {
  // Without an open project the picker still opens, just with no start folder, whereas the row
  // pickers need a project to store their answers.
  return toolkit::task::pick_file("Choose entry source", project_folder(wb))
      .map([](std::optional<fs::path> path) -> WorkbenchMessage {
        return message::TargetEntryPicked{std::move(path)};
      });
}

Task handle(Workbench& wb, message::TargetEntryPicked& m) {
  // Cancelled picks, a closed dialog and paths that are not text all leave before `marked_form`,
  // so none of them marks the project as changed.
  if (!m.path || !wb.settings) return Task::none();
  if (!is_text(*m.path)) {
    refuse_pick(wb);
    return Task::none();
  }
  // An entry outside the project keeps the path as picked, while the row lists store such a pick
  // with ".." steps through `stored_pick`.
  const fs::path stored = stored_path(wb, *m.path);
  if (TargetForm* form = marked_form(wb)) {
    form->entry = stored.native();
    form->notice.reset();
  }
  return Task::none();
}

Task handle(Workbench& wb, message::DistributionInputs& m) {
  // The overload of `distribution` is chosen by the type the variant holds, so a new alternative
  // needs its own overload before this compiles. `inner` is not const, which lets the arms move
  // out of the message.
  return std::visit([&](auto& inner) { return distribution(wb, inner); }, m.message);
}

Task handle(Workbench& wb, message::IncludePaths& m) {
  return std::visit([&](auto& inner) { return include(wb, inner); }, m.message);
}

namespace {

// The four texts of the distribution part, which a target without a distribution lacks.
Task set_distribution_text(Workbench& wb, std::string target_page::DistributionForm::*field,
                           std::string text) {
  TargetForm* form = marked_form(wb);
  // When the target has no distribution part the text is dropped, though `marked_form` has already
  // marked the project as changed.
  if (form != nullptr && form->distribution) (*form->distribution).*field = std::move(text);
  return Task::none();
}

// The plain texts of the form.
Task set_form_text(Workbench& wb, std::string TargetForm::*field, std::string text) {
  if (TargetForm* form = marked_form(wb)) form->*field = std::move(text);
  return Task::none();
}

}  // namespace

Task handle(Workbench& wb, message::DiskFormatSelected& m) {
  return set_distribution_text(wb, &target_page::DistributionForm::format, std::move(m.text));
}
Task handle(Workbench& wb, message::DiskNameEdited& m) {
  return set_distribution_text(wb, &target_page::DistributionForm::disk_name, std::move(m.text));
}
Task handle(Workbench& wb, message::DiskIdEdited& m) {
  return set_distribution_text(wb, &target_page::DistributionForm::disk_id, std::move(m.text));
}
Task handle(Workbench& wb, message::ProgramNameEdited& m) {
  return set_distribution_text(wb, &target_page::DistributionForm::program_name, std::move(m.text));
}

Task handle(Workbench& wb, message::ToolchainSelected& m) {
  if (TargetForm* form = marked_form(wb)) {
    // A command line the user changed survives; an untouched one follows the toolchain.
    if (project::command_is_default(*form))
      form->command = settings::default_command_line(m.toolchain);
    // Stored last: the check above has to see the form with its old toolchain, and
    // `default_command_line` still reads `m.toolchain` before it is moved away.
    form->toolchain = std::move(m.toolchain);
  }
  return Task::none();
}

Task handle(Workbench& wb, message::RunTargetSelected& m) {
  return set_form_text(wb, &TargetForm::run_target, std::move(m.run_target));
}
Task handle(Workbench& wb, message::RunArgumentsEdited& m) {
  return set_form_text(wb, &TargetForm::run_arguments, std::move(m.text));
}
Task handle(Workbench& wb, message::CommandLineEdited& m) {
  return set_form_text(wb, &TargetForm::command, std::move(m.text));
}

Task handle(Workbench& wb, message::ResetCommandLine&) {
  // Replaces the command line even if the user wrote it, using the toolchain now chosen in the
  // form, which may not be saved yet.
  if (TargetForm* form = marked_form(wb))
    form->command = settings::default_command_line(form->toolchain);
  return Task::none();
}

Task handle(Workbench& wb, message::TargetSettingEdited& m) {
  if (TargetForm* form = marked_form(wb)) {
    // Blank text is passed on as no value instead of an empty string. Target settings keep no set
    // of changed fields as the shared tool drafts do; the whole project is marked instead.
    settings_map::set_str(form->settings, m.tool, m.field,
                          machine_settings::text_setting_value(m.text));
  }
  return Task::none();
}

namespace {

// A tool field's picker; its answer, a path or none, comes back as the page's own message.
template <class Picked>
Task pick_tool_field(std::string tool, std::string key) {
  // `Picked` decides which arm gets the answer and so which drafts it changes. The lambda keeps
  // its own copies of the tool and key, as the parameters are gone when the user answers.
  return dialogs::file_dialog_message(tool, key).map([tool, key](std::optional<fs::path> path) {
    return WorkbenchMessage{Picked{tool, key, std::move(path)}};
  });
}

}  // namespace

Task handle(Workbench&, message::BrowseTargetSetting& m) {
  return pick_tool_field<message::TargetSettingPicked>(std::move(m.tool), std::move(m.field));
}

Task handle(Workbench& wb, message::TargetSettingPicked& m) {
  if (!m.path || !wb.settings) return Task::none();
  // Tested before `marked_form`, so a refused pick shows its reason but leaves both the setting
  // and the changed flag alone.
  if (!is_text(*m.path)) {
    refuse_pick(wb);
    return Task::none();
  }
  if (TargetForm* form = marked_form(wb))
    settings_map::set_str(form->settings, m.tool, m.field, zqm::json::Value(m.path->native()));
  return Task::none();
}

Task handle(Workbench& wb, message::MachineEdit& m) {
  machine_settings::apply_machine_edit(wb, m);
  return Task::none();
}

Task handle(Workbench& wb, message::ToolSettingEdited& m) {
  // Leaves `project_changed` alone: tool locations belong to the shared setup, and their changes
  // are tracked field by field.
  machine_settings::set_tool_draft_text(wb, m.tool, m.field, m.text);
  return Task::none();
}

Task handle(Workbench&, message::BrowseToolSetting& m) {
  return pick_tool_field<message::ToolSettingPicked>(std::move(m.tool), std::move(m.field));
}

Task handle(Workbench& wb, message::ToolSettingPicked& m) {
  // A cancelled picker keeps the old draft. The closed dialog and the path that is not text are
  // handled in the called function, which reports a refusal on the status line rather than in the
  // form's notice.
  if (m.path) machine_settings::set_tool_draft_path(wb, m.tool, m.field, *m.path);
  return Task::none();
}

}  // namespace tollix_app::arms

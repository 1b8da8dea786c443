/*
 * Moves a target between the manifest and the editable form of the Settings dialog. A stored
 * target becomes a form with display defaults filled in and fresh row ids; on the way back the
 * form is matched to its target by name, checked by validate_target and put in the target's place.
 * A pending rename has to be applied before the form, because it changes the name in both manifest
 * and form. Failures travel back as text ready to show, and the dialog's Save runs the same
 * conversion on a copy of the manifest.
 */
#include "tollix/src/app/settings/target_page.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/project.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace target_page {
namespace {

// Ids count up from 1 for as long as the program runs and are not taken from the project, so a
// form built again gets new ones. Asset and include rows count separately and may share a number;
// their messages are of different types.
std::atomic<std::uint64_t> asset_row_ids{1};
std::atomic<std::uint64_t> include_row_ids{1};

std::string upper_case(const std::string& text) {
  std::string out;
  // The root locale makes the result independent of the user's language: under a Turkish locale i
  // would become a dotted capital I.
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

DistributionForm distribution_form(const project::Distribution& distribution,
                                   const project::Path& entry) {
  DistributionForm form;
  form.format = distribution.format == project::DistributionFormat::D64 ? "D64" : "D81";
  form.disk_name = distribution.disk_name;
  form.disk_id = distribution.disk_id;
  if (distribution.program_name) {
    form.program_name = *distribution.program_name;
  } else {
    // Shown when the target stores no program name: src/main.asm gives MAIN, and an entry without
    // a stem, such as an empty path, gives PROGRAM.
    form.program_name = upper_case(os::path_text(entry.stem()));
    if (form.program_name.empty()) form.program_name = "PROGRAM";
  }
  return form;
}

}  // namespace

std::uint64_t next_asset_row_id() {
  return asset_row_ids.fetch_add(1);
}
std::uint64_t next_include_row_id() {
  return include_row_ids.fetch_add(1);
}

TargetForm form_from_target(const project::Target& target) {
  TargetForm form;
  form.name = target.name;
  form.entry = os::path_text(target.entry);
  form.toolchain = target.toolchain;
  form.run_target = target.run_target;
  form.run_arguments = target.run_arguments;
  form.assets = target::assign_ids(target.assets);
  form.include_paths = target::map_records(target.source_roots);
  form.command =
      target.command ? *target.command : settings::default_command_line(target.toolchain);
  // No value here leaves form.distribution unset, and the page then shows a note in place of the
  // disk fields.
  if (const auto distribution = project::distribution_or_default(target))
    form.distribution = distribution_form(*distribution, target.entry);
  form.settings = target.settings;
  return form;
}

std::optional<TargetForm> form_for_named(const tollix_app::Workbench& wb, const std::string& name) {
  if (!wb.project) return std::nullopt;
  const project::Target* target = project::find_target(wb.project->manifest, name);
  if (target == nullptr) return std::nullopt;
  return form_from_target(*target);
}

std::expected<void, std::string> apply_form(tollix_app::Workbench& wb) {
  if (!wb.settings || !wb.settings->target_form) return {};
  if (!wb.project) return std::unexpected(std::string("no project is open"));
  const TargetForm& form = *wb.settings->target_form;
  auto& targets = wb.project->manifest.targets;
  // form.name is the saved name, not the text being typed; the lookup relies on
  // apply_pending_rename having changed the name on both sides.
  const auto found = std::ranges::find(targets, form.name, &project::Target::name);
  if (found == targets.end()) return std::unexpected(std::string("the target no longer exists"));
  auto validated = project::validate_target(form, *found);
  if (!validated) return std::unexpected(std::move(validated.error()));
  *found = std::move(*validated);
  return {};
}

std::expected<std::string, std::string> apply_edits(tollix_app::Workbench& wb,
                                                    const std::string& name) {
  auto renamed = project::apply_pending_rename(wb);
  if (!renamed) return std::unexpected(std::move(renamed.error()));
  if (auto applied = apply_form(wb); !applied) return std::unexpected(std::move(applied.error()));
  // With main renamed to demo, name main returns demo and name tools returns tools. The rename is
  // in the manifest before the form is tried, and a refused form does not take it back.
  if (*renamed && (*renamed)->first == name) return (*renamed)->second;
  return name;
}

std::expected<void, std::string> apply_after_list_edit(tollix_app::Workbench& wb,
                                                       project::AppliedRename renamed) {
  renamed.reset();
  return apply_form(wb);
}

void follow_removed_target(tollix_app::Workbench& wb, const std::string& removed) {
  if (!wb.settings || !wb.project) return;
  settings::SettingsDrafts& drafts = *wb.settings;
  drafts.project_changed = true;
  drafts.rename.reset();
  // A form of another target stays open with its unsaved edits. When the removed target's form was
  // open, or none was, the default target's form takes its place, so default_target must name a
  // remaining target by this time.
  if (drafts.target_form && drafts.target_form->name != removed) return;
  wb.settings_page = tollix_app::SettingsPage::Project;
  drafts.target_form = form_for_named(wb, wb.project->manifest.default_target);
}

std::vector<settings::ToolField> toolchain_choices(const project::OpenProject* project) {
  std::vector<settings::ToolField> fields =
      settings::tool_setting_fields(settings::FieldScope::Shared, std::nullopt);
  if (const auto used = project::used_toolchains(project)) {
    std::erase_if(fields, [&](const settings::ToolField& f) {
      return std::ranges::find(*used, f.tool) == used->end();
    });
  }
  return fields;
}

}  // namespace target_page

namespace target {

std::vector<target_page::AssetRow> assign_ids(std::span<const project::DistributionInput> assets) {
  std::vector<target_page::AssetRow> rows;
  rows.reserve(assets.size());
  for (const project::DistributionInput& input : assets) {
    // An input without a stored name shows its file name: art/title.prg gives title.prg.
    std::string name = input.name ? *input.name : os::path_text(input.source.filename());
    rows.push_back({input.source, std::move(name), target_page::next_asset_row_id(), input.kind});
  }
  return rows;
}

std::vector<target_page::IncludeRow> map_records(std::span<const project::Path> source_roots) {
  std::vector<target_page::IncludeRow> rows;
  rows.reserve(source_roots.size());
  for (const project::Path& root : source_roots)
    rows.push_back({os::path_text(root), target_page::next_include_row_id()});
  return rows;
}

}  // namespace target

namespace project {

std::expected<AppliedRename, std::string> apply_pending_rename(tollix_app::Workbench& wb) {
  if (!wb.settings || !wb.settings->rename) return AppliedRename{};
  if (!wb.project) return std::unexpected(std::string("no project is open"));
  const PendingRename pending = *wb.settings->rename;
  auto renamed = rename_target(wb.project->manifest, pending.target, pending.text);
  if (!renamed) return std::unexpected(renamed.error().text());
  settings::SettingsDrafts& drafts = *wb.settings;
  drafts.rename.reset();
  // Equal names mean the typed text was the current name: the draft closes without marking the
  // project as changed.
  if (renamed->first != renamed->second) {
    drafts.project_changed = true;
    if (drafts.target_form && drafts.target_form->name == renamed->first)
      drafts.target_form->name = renamed->second;
    // An active target under the old name is selected again under the new one; otherwise it would
    // hold a name the manifest no longer has.
    if (wb.active_target == renamed->first)
      static_cast<void>(select_target(wb.active_target, *wb.project, renamed->second));
  }
  return AppliedRename{std::move(*renamed)};
}

std::expected<void, std::string> apply_project_settings(ProjectManifest& copy,
                                                        const settings::SettingsDrafts& drafts) {
  std::optional<Target> converted;
  if (drafts.target_form) {
    const target_page::TargetForm& form = *drafts.target_form;
    if (zqm::unicode::trim(form.entry).empty()) {
      return std::unexpected("target \u201C" + form.name +
                             "\u201D needs an entry source; nothing was saved");
    }
    if (const Target* stored = find_target(copy, form.name)) {
      // The conversion starts from the target as stored in the copy, and its result is held back
      // until the project name and the manifest check have passed, so a refusal leaves the copy's
      // targets as they were.
      auto valid = validate_target(form, *stored);
      if (!valid) return std::unexpected(std::move(valid.error()));
      converted = std::move(*valid);
    }
  }
  const std::string_view name = zqm::unicode::trim(drafts.project_name);
  if (name.empty()) return std::unexpected(ProjectError{error::BlankName{}}.text());
  copy.name = name;
  if (auto checked = validate_manifest(copy); !checked)
    return std::unexpected(checked.error().text());
  if (converted) {
    const auto at = std::ranges::find(copy.targets, converted->name, &Target::name);
    if (at != copy.targets.end()) *at = std::move(*converted);
  }
  return {};
}

}  // namespace project

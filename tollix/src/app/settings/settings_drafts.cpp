// Building the Settings dialog's drafts, keeping the set of changed tool fields exact, and the
// tool rows' messages and draft edits.
#include "tollix/src/settings/settings_drafts.hpp"

#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/src/status/status.hpp"
#include "zqm-core/src/unicode.hpp"

namespace settings {
namespace {

// Looks the value up in two steps, tool then field, and gives null when either is missing, so a
// tool with no entry and a tool lacking just this field read the same. The result points into
// `tools`; use it before that entry is changed or erased.
const zqm::json::Value* field_value(const ToolSettings& tools, const std::string& tool,
                                    const std::string& field) {
  const auto object = tools.find(tool);
  if (object == tools.end()) return nullptr;
  const auto value = object->second.find(field);
  return value == object->second.end() ? nullptr : &value->second;
}

}  // namespace

SettingsDrafts build_drafts(tollix_config::TollixConfig globals,
                            const project::OpenProject* project,
                            const std::optional<std::string>& active_target, std::string theme,
                            editor_app::EditorSettings editor_before,
                            setup_store::SetupDocument setup) {
  SettingsDrafts drafts;
  drafts.editor_before = std::move(editor_before);
  drafts.machine_page.rows = machine_rows(setup_store::machines(setup));
  if (project != nullptr) {
    const project::ProjectManifest& manifest = project->manifest;
    drafts.project_name = manifest.name;
    // Without an active target `target_form` stays empty while the project name can still be
    // edited, so code that uses the form has to allow for its absence. A set `active_target` must
    // name a target of this manifest, or the invariant fails.
    if (active_target) {
      const project::Target* target = project::find_target(manifest, *active_target);
      ZQM_INVARIANT(target != nullptr, "active target validated against the manifest");
      drafts.target_form = target_page::form_from_target(*target);
    }
    // A full copy, because Save applies the target edits to the manifest in memory before it
    // writes anything; Dismiss compares against this copy and puts it back if they differ.
    drafts.manifest_before = manifest;
    drafts.active_target_before = active_target;
  }
  drafts.theme_before = std::move(theme);
  drafts.projects_dir = std::move(globals.projects_dir);
  drafts.tool_settings = shared_setup::tool_settings_from_setup(setup);
  // The baseline for `track_tool_field_change`: `tool_settings` takes the edits while this copy
  // stays as loaded.
  drafts.tool_settings_loaded = drafts.tool_settings;
  // Moved only now, since the machine rows and the tool settings above are both read from `setup`.
  drafts.setup = std::move(setup);
  drafts.check_for_updates = globals.check_for_updates;
  drafts.offer_betas = globals.offer_betas;
  return drafts;
}

// Takes the list by value so that each machine can be moved into its row; the rows keep the order
// of the list.
std::vector<MachineRow> machine_rows(std::vector<setup_store::SetupMachine> machines) {
  std::vector<MachineRow> rows;
  rows.reserve(machines.size());
  for (auto& machine : machines) rows.push_back(machine_settings::machine_row(std::move(machine)));
  return rows;
}

// Call this after each change to `tool_settings`, as it compares the draft now stored with the
// loaded value. If "/opt/a" was loaded, typing "/opt/ab" inserts the pair and going back to
// "/opt/a" erases it again. Save writes the shared tool settings only when this set is not empty,
// so an edit that was undone causes no write.
void track_tool_field_change(SettingsDrafts& drafts, const std::string& tool,
                             const std::string& field) {
  const zqm::json::Value* draft = field_value(drafts.tool_settings, tool, field);
  const zqm::json::Value* saved = field_value(drafts.tool_settings_loaded, tool, field);
  // The values' own equality keeps number kinds apart and never finds NaN equal.
  const bool equal = (draft == nullptr && saved == nullptr) ||
                     (draft != nullptr && saved != nullptr && *draft == *saved);
  if (equal) {
    drafts.edited_tool_fields.erase({tool, field});
  } else {
    drafts.edited_tool_fields.insert({tool, field});
  }
}

}  // namespace settings

namespace machine_settings {

// The drafts are copied out before `machine` is moved into the row. A missing address or drawer
// becomes an empty draft text; only `row.machine` still tells missing from empty.
settings::MachineRow machine_row(setup_store::SetupMachine machine) {
  settings::MachineRow row;
  row.name_draft = machine.name;
  row.address_draft = machine.address.value_or("");
  row.drawer_draft = machine.drawer.value_or("");
  row.machine = std::move(machine);
  return row;
}

// The tool rows are shared by two pages, and `target_page` decides where the edit ends up: in the
// target form's own settings, or in the shared tool drafts. `tool_message` makes the same choice
// for typed text.
tollix_app::WorkbenchMessage browse_message(bool target_page, std::string tool, std::string field) {
  if (target_page)
    return tollix_app::message::BrowseTargetSetting{std::move(tool), std::move(field)};
  return tollix_app::message::BrowseToolSetting{std::move(tool), std::move(field)};
}

tollix_app::WorkbenchMessage tool_message(bool target_page, std::string tool, std::string field,
                                          std::string text) {
  if (target_page) {
    return tollix_app::message::TargetSettingEdited{std::move(tool), std::move(field),
                                                    std::move(text)};
  }
  return tollix_app::message::ToolSettingEdited{std::move(tool), std::move(field), std::move(text)};
}

// Blank text means "no value" rather than an empty string: "  /opt/a " gives "/opt/a", while "   "
// gives nothing, which makes `set_tool_draft` remove the field.
std::optional<zqm::json::Value> text_setting_value(std::string_view text) {
  const std::string_view trimmed = zqm::unicode::trim(text);
  if (trimmed.empty()) return std::nullopt;
  return zqm::json::Value(std::string(trimmed));
}

namespace {

void set_tool_draft(tollix_app::Workbench& wb, const std::string& tool, const std::string& field,
                    std::optional<zqm::json::Value> value) {
  if (!wb.settings) return;
  settings::ToolSettings& tools = wb.settings->tool_settings;
  if (value) {
    tools[tool][field] = std::move(*value);
  } else if (auto object = tools.find(tool); object != tools.end()) {
    object->second.erase(field);
    // A tool whose last field went is dropped too, so clearing a field that was just added leaves
    // no empty entry behind.
    if (object->second.empty()) tools.erase(object);
  }
  settings::track_tool_field_change(*wb.settings, tool, field);
}

}  // namespace

// Typed text is trimmed on its way in, unlike a picked path, which `set_tool_draft_path` stores
// unchanged because spaces can be part of a real name.
void set_tool_draft_text(tollix_app::Workbench& wb, const std::string& tool,
                         const std::string& field, std::string_view text) {
  set_tool_draft(wb, tool, field, text_setting_value(text));
}

void set_tool_draft_path(tollix_app::Workbench& wb, const std::string& tool,
                         const std::string& field, const std::filesystem::path& path) {
  if (!wb.settings) return;
  // A file name can hold bytes that are not valid UTF-8. Such a pick is refused before the draft
  // is touched, so the earlier value stays.
  if (!platform::utf8::valid(path.native())) {
    tollix_app::set_status(wb, settings::kPickedPathNotText, tollix_app::kError);
    return;
  }
  set_tool_draft(wb, tool, field, zqm::json::Value(path.native()));
}

}  // namespace machine_settings

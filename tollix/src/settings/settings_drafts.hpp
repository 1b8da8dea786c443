// The Settings dialog's drafts: the copies its pages edit while it is open, among them the
// Target page's editable copy of one target. Only Save writes them out; Dismiss drops them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/secret.hpp"
#include "tollix/src/project/manifest.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-editor/src/app/editor_settings.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/json/value.hpp"

namespace tollix_app {
class WorkbenchMessage;
struct Workbench;
namespace message {
struct MachineEdit;
}
}  // namespace tollix_app
namespace toolkit {
template <class T>
class Task;
}
namespace tollix_config {
struct TollixConfig;
}
namespace project {
struct OpenProject;
}

namespace target_page {

// One row of the distribution contents; `name` is the on-disk name text (the source's file
// name when the stored input has none).
struct AssetRow {
  std::filesystem::path source;
  std::string name;
  std::uint64_t id = 0;
  project::DistributionInputKind kind = project::DistributionInputKind::File;
  friend bool operator==(const AssetRow&, const AssetRow&) = default;
};

// One row of the include search paths, the path as typed.
struct IncludeRow {
  std::string text;
  std::uint64_t id = 0;
  friend bool operator==(const IncludeRow&, const IncludeRow&) = default;
};

// Fresh ids from two process-wide counters starting at 1; never reused within a run.
[[nodiscard]] std::uint64_t next_asset_row_id();
[[nodiscard]] std::uint64_t next_include_row_id();

struct DistributionForm {
  std::string format;  // "D64" or "D81" as shown
  std::string disk_name;
  std::string disk_id;
  std::string program_name;
  friend bool operator==(const DistributionForm&, const DistributionForm&) = default;
};

// The Target page's editable copy of one target: plain texts and rows, so that half-typed
// values can exist while the user works.
struct TargetForm {
  std::string name;  // the target the form belongs to; renames go through the pending rename
  std::string entry;
  std::string toolchain;
  std::string run_target;
  std::string run_arguments;
  std::vector<AssetRow> assets;
  std::vector<IncludeRow> include_paths;
  std::string command;
  std::optional<DistributionForm> distribution;
  // The form's error text, shown on the page.
  std::optional<std::string> notice;
  project::SettingsMap settings;
  friend bool operator==(const TargetForm&, const TargetForm&) = default;
};

}  // namespace target_page

namespace project {

// The Project page's rename field: the target's current name and the text typed so far.
struct PendingRename {
  std::string target;
  std::string text;
  friend bool operator==(const PendingRename&, const PendingRename&) = default;
};

}  // namespace project

namespace settings {

// The refusal of a picked path whose bytes are no valid text: stored with replacement
// characters it would name a file that does not exist.
inline constexpr const char* kPickedPathNotText =
    "the picked path is not valid UTF-8 text; rename it or choose another one";

// A named machine of the shared setup as the Machine page edits it: the machine as the page
// last loaded it (its id names the row) and the texts typed into its fields, kept as typed.
struct MachineRow {
  setup_store::SetupMachine machine;
  std::string name_draft;
  std::string address_draft;
  std::string drawer_draft;
  platform::Secret password_draft;  // typed only; never filled from the keychain
};

// The Machine page's machines: their rows, the Add machine line, the machine whose removal
// waits for confirmation as it was when "Remove…" was pressed, and the page's own status line.
struct MachinePageDrafts {
  std::vector<MachineRow> rows;
  std::string new_name;
  std::string new_address;
  std::optional<setup_store::SetupMachine> pending_removal;
  std::optional<tollix_app::StatusLine> status;
  setup_store::MachineKind new_kind = setup_store::MachineKind::c64u;
};

// The open Settings dialog's record: the drafts that wait for Save, and the values from before
// the opening that Dismiss puts back (`*_before`).
struct SettingsDrafts {
  editor_app::EditorSettings editor_before;
  MachinePageDrafts machine_page;
  std::string project_name;
  std::string theme_before;
  std::optional<std::string> projects_dir;
  std::optional<target_page::TargetForm> target_form;
  // A target rename in progress on the Project page.
  std::optional<project::PendingRename> rename;
  std::optional<project::ProjectManifest> manifest_before;
  std::optional<std::string> active_target_before;
  // (tool id, field key) of every tool location whose draft differs from the setup as loaded.
  std::set<std::pair<std::string, std::string>> edited_tool_fields;
  ToolSettings tool_settings;
  ToolSettings tool_settings_loaded;
  setup_store::SetupDocument setup;
  bool general_changed = false;
  bool project_changed = false;
  // As the global settings hold them; unset stays unset until the Updates section sets it.
  std::optional<bool> check_for_updates;
  std::optional<bool> offer_betas;
};

// The dialog's drafts as it opens: the global settings just read (only the projects folder and
// the two update switches are kept), the open project with its active target, the theme in
// use, the editor's values and the shared setup as loaded.
[[nodiscard]] SettingsDrafts build_drafts(tollix_config::TollixConfig globals,
                                          const project::OpenProject* project,
                                          const std::optional<std::string>& active_target,
                                          std::string theme,
                                          editor_app::EditorSettings editor_before,
                                          setup_store::SetupDocument setup);
[[nodiscard]] std::vector<MachineRow> machine_rows(std::vector<setup_store::SetupMachine> machines);
// After a draft value changed: the pair is in the changed set exactly while the draft's value
// differs from the saved copy's (both missing counts as equal).
void track_tool_field_change(SettingsDrafts& drafts, const std::string& tool,
                             const std::string& field);

// Loads the shared setup and opens (or rebuilds) the dialog on that page, 255 keeping the
// current one; a load failure goes to the status line and nothing opens.
void open_settings(tollix_app::Workbench& wb, std::uint8_t page);
// The same with the shared setup already loaded.
void open_with_setup(tollix_app::Workbench& wb, std::uint8_t page,
                     setup_store::SetupDocument setup);
// Applies and writes what changed, in order, closing the dialog; see the arm for the steps.
void save(tollix_app::Workbench& wb);
// Closes the dialog undoing its previews: the manifest, the active target, the editor values,
// the text size (whose task is answered) and the theme; then the session is saved.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> apply_and_store_globals(
    tollix_app::Workbench& wb);

}  // namespace settings

namespace machine_settings {

[[nodiscard]] settings::MachineRow machine_row(setup_store::SetupMachine machine);

// A tool row's messages: the Target page's rows edit the target's own settings, the Machine
// page's the shared tool settings.
[[nodiscard]] tollix_app::WorkbenchMessage browse_message(bool target_page, std::string tool,
                                                          std::string field);
[[nodiscard]] tollix_app::WorkbenchMessage tool_message(bool target_page, std::string tool,
                                                        std::string field, std::string text);

// The trimmed text as a JSON string; none when blank.
[[nodiscard]] std::optional<zqm::json::Value> text_setting_value(std::string_view text);
// While the dialog is open: the value stored in (or removed from) the tool settings draft and
// the changed set brought up to date.
void set_tool_draft_text(tollix_app::Workbench& wb, const std::string& tool,
                         const std::string& field, std::string_view text);
void set_tool_draft_path(tollix_app::Workbench& wb, const std::string& tool,
                         const std::string& field, const std::filesystem::path& path);

// While the dialog is open: the Machine page's edit. Typing changes only the page's texts; each
// action button loads the shared setup, writes its change at once (its own transaction, or the
// password operations), reports on the page's status line and reloads the rows from the file.
void apply_machine_edit(tollix_app::Workbench& wb, const tollix_app::message::MachineEdit& edit);

// The rows brought in line with a freshly loaded document: rows of vanished machines dropped,
// new machines appended, the row of `reset` (the machine just saved or added) made afresh, and
// in every other row a text the user changed kept while an untouched one follows the file.
void refresh_rows(std::vector<settings::MachineRow>& rows, const setup_store::SetupDocument& setup,
                  const std::optional<std::string>& reset);

// The edited tool locations written in one transaction: each pair set to its draft's text, or
// removed when the draft holds none. The file is replaced only when something changed.
[[nodiscard]] std::optional<std::string> save_tool_fields(
    const std::filesystem::path& shared_file,
    const std::set<std::pair<std::string, std::string>>& edited,
    const settings::ToolSettings& tool_settings);

// The shared setup as it will read after Save: loaded afresh, with the open dialog's edited tool
// locations applied in memory. Nothing is written.
[[nodiscard]] std::expected<setup_store::SetupDocument, std::string> shared_tool_rows(
    const tollix_app::Workbench& wb);

}  // namespace machine_settings

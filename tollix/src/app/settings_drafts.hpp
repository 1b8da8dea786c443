// The Settings dialog's drafts: the copies its pages edit while it is open, among them the
// Target page's editable copy of one target. Only Save writes them out; Dismiss drops them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tollix/src/project/manifest.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/json/value.hpp"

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

// Tool id -> its field values (JSON values, compared as the strict reader made them).
using ToolSettings = std::map<std::string, std::map<std::string, zqm::json::Value>>;

// A named machine of the shared setup as the Machine page edits it.
struct MachineRow {
  setup_store::SetupMachine machine;
  std::string name;
  std::string address;
  std::string drawer;
  std::string password;  // typed only; never filled from the keychain
};

struct SettingsDrafts {
  editor_app::EditorSettings editor_values;
  std::vector<MachineRow> machine_rows;
  // The Machine page's "Add machine" row and selection.
  std::string new_machine_kind;
  std::string new_machine_name;
  std::string new_machine_address;
  std::optional<std::string> selected_machine;
  std::string project_name;
  std::string theme;
  std::optional<std::string> projects_folder;
  std::optional<target_page::TargetForm> target_form;
  std::optional<project::ProjectManifest> project_copy;
  std::optional<std::string> active_target;
  // (tool id, field key) of every tool field whose draft differs from the setup as loaded.
  std::set<std::pair<std::string, std::string>> changed_tool_fields;
  ToolSettings tool_settings;
  ToolSettings tool_settings_saved;
  setup_store::SetupDocument shared_setup;
  bool globals_changed = false;
  bool project_changed = false;
  bool check_for_updates = true;
  bool offer_betas = false;
  std::optional<project::PendingRename> pending_rename;
};

}  // namespace settings

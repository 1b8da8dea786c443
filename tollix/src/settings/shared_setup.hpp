// The workbench's side of the shared setup: moving its old settings there once, the tool
// locations read from it, and the changes it makes to it, each in one locked transaction.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tollix/src/discovery/catalogue.hpp"
#include "tollix/src/discovery/wizard_rows.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/json/value.hpp"

namespace settings {

// Tool id -> its field values, JSON values as the strict reader made them (compared as such,
// never as their texts).
using ToolSettings = std::map<std::string, std::map<std::string, zqm::json::Value>>;

}  // namespace settings

namespace shared_setup {

struct Notice {
  std::string text;
  std::uint8_t level = 0;  // 0 information, 2 error
};

using settings::ToolSettings;

// Moves tool locations and machines still kept in the workbench's own settings into the
// shared setup, once; what to tell.
[[nodiscard]] std::optional<Notice> migrate_legacy_settings(
    const std::filesystem::path& settings_file, const std::filesystem::path& shared_file,
    keychain::Keychain& keychain);
// The workbench's tool locations read from the shared setup, flattened in their order: each
// declared field's trimmed text as a path. The error is the setup file's own text.
[[nodiscard]] std::expected<std::vector<discovery::ToolLocation>, std::string> load_tool_settings(
    const std::filesystem::path& shared_file);
// The tool-location fields the toolchains and run targets declare (per-target fields are not
// read), each a trimmed text that is not blank; the locations recorded for installed tools are
// not among them.
[[nodiscard]] ToolSettings tool_settings_from_setup(const setup_store::SetupDocument& document);
// The path of a program the workbench installed itself, recorded as the managed field of its
// tool setting.
struct InstalledTool {
  std::string tool;
  std::string field;
  std::filesystem::path path;
  friend bool operator==(const InstalledTool&, const InstalledTool&) = default;
};

// ---- Changing the shared setup ----

// A change of the loaded document, run inside `update_setup`: its answer, or why it refuses (the
// file is then not written).
template <class T>
using SetupChange =
    std::function<std::expected<T, setup_store::SetupError>(setup_store::SetupDocument&)>;

// The one way the workbench changes the shared setup: the lock beside the file taken (waiting
// for any other writer, in this process or another), the file loaded afresh, the change run, and
// the file replaced only when the document changed, so an unchanged one keeps its bytes and
// modification time. The change's answer, or why the file could not be locked, read or
// written; a file that cannot be read is never written.
template <class Change>
[[nodiscard]] auto update_setup(const std::filesystem::path& shared_file, Change&& change) {
  return setup_store::update(shared_file, std::forward<Change>(change));
}

// The named changes. Each captures what it is given by value unless it says otherwise.

// Adds a machine of the kind, its address trimmed (none when blank); the new machine's id.
[[nodiscard]] SetupChange<std::string> update_machine_closure(setup_store::MachineKind kind,
                                                              std::string name,
                                                              std::string address);
// Sets each entry's managed field that is absent or holds another path; how many it set.
[[nodiscard]] SetupChange<std::size_t> update_tools_closure(std::vector<InstalledTool> installed);
// Makes the machine its kind's default.
[[nodiscard]] SetupChange<void> update_machine_settings_closure(std::string id);
// Records the path of every OK or FOUND finding in its tool field while that field is empty;
// `adopted` (held by reference) counts the fields it set.
[[nodiscard]] SetupChange<void> adopt_found_paths_closure(std::vector<discovery::ToolFinding> found,
                                                          std::size_t& adopted);
// Sets the kind's default machine's address (field "host" or "address") or drawer ("drawer"),
// a blank value clearing it; a kind without a default adopts one first, named for the tool.
[[nodiscard]] SetupChange<void> set_kind_machine_closure(setup_store::MachineKind kind,
                                                         std::string field,
                                                         std::optional<std::string> value,
                                                         std::string tool);
// Sets one tool field to a path.
[[nodiscard]] SetupChange<void> store_tool_path_closure(std::string tool, std::string field,
                                                        std::filesystem::path path);
// Sets each edited field to its text in `values`, or removes it when `values` holds no text for
// it.
[[nodiscard]] SetupChange<void> store_tool_fields_closure(
    std::set<std::pair<std::string, std::string>> edited, ToolSettings values);
// Applies to a machine what an edit of its row changed against the row as loaded: the name
// when its trimmed text differs, then the address, then the drawer; a blank text clears.
[[nodiscard]] SetupChange<void> edit_machine_closure(std::string id,
                                                     setup_store::SetupMachine loaded,
                                                     std::string name, std::string address,
                                                     std::string drawer);
// Records the entries in the shared setup, writing only when one of them differs (compared
// again under the lock); a warning when that could not be done.
[[nodiscard]] std::optional<std::string> record_installed_tools(
    const std::filesystem::path& shared_file, std::span<const InstalledTool> installed);

// At every start of the windowed workbench: the legacy move, the installed tools recorded
// (`builtin_tools`), the keychain trust of stored passwords renewed; what to tell.
[[nodiscard]] std::optional<Notice> adopt_at_startup(const std::filesystem::path& settings_file,
                                                     const std::filesystem::path& shared_file,
                                                     keychain::Keychain& keychain,
                                                     std::span<const InstalledTool> installed);

}  // namespace shared_setup

namespace settings_map {

// One field of one tool in the shared setup's `tools` object: a text that is not blank after
// trimming gives the tool, the field and its trimmed form as a path; any other value gives
// nothing.
[[nodiscard]] std::optional<discovery::ToolLocation> string_entry(std::string_view tool,
                                                                  std::string_view field,
                                                                  const zqm::json::Value& value);

}  // namespace settings_map

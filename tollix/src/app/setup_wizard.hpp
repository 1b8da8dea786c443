// The setup wizard's session: one machine kind at a time, its tool search, the texts of its
// network fields, the user's choices and the queries its views and messages make of it. Also
// the setup chooser's one operation, and the machine settings' services the wizard's buttons
// call.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/secret.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/build/verify.hpp"
#include "tollix/src/discovery/wizard_rows.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/machines/machine_jobs.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/project/samples.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace tollix_app {
struct Workbench;
}

namespace setup {

// One tool as the search found it: its id, the part it plays in the wizard, how it probed and
// the program that runs it, when one was found.
struct ToolFinding {
  std::string tool;
  setup_wizard::ToolRole role = setup_wizard::ToolRole::Language;
  discovery::ToolState state = discovery::tool_state::Missing{};
  std::optional<std::filesystem::path> program = std::nullopt;

  // OK or FOUND: the tool can be used as it is.
  [[nodiscard]] bool ready() const {
    return std::holds_alternative<discovery::tool_state::Ok>(state) ||
           std::holds_alternative<discovery::tool_state::Found>(state);
  }
};

using ToolFindings = std::vector<ToolFinding>;

// The wizard's rows of a search: the tools its kinds' steps offer, each with its part and, when
// it can be used, its program.
[[nodiscard]] ToolFindings tool_rows(const std::vector<discovery::ToolFinding>& found);

struct ToolSearchResult {
  ToolFindings findings;
  std::string kind;  // the machine kind the search was made for
};

// A running proof build: the sample target it builds, its job and the sample.
struct ProofJob {
  project::Target target;
  jobs::Slot<verify::ProofOutcome> job;
  std::string sample;  // the id of the sample it builds
};

using CopiedSamples = std::vector<std::pair<std::string, std::filesystem::path>>;
using ChooserKinds = std::vector<std::pair<std::string, bool>>;

// The session of one machine kind.
struct SetupWizard {
  // Nothing until the search result has been applied; then how many tool locations went to
  // the shared setup.
  std::optional<std::size_t> found_paths_applied;
  jobs::Slot<discovery::Findings> tool_search;
  std::optional<ProofJob> proof_build;
  std::filesystem::path setup_path;
  // The kinds still to set up after this one, in order.
  std::vector<std::string> remaining_kinds;
  // The MEGA65's etherload address as typed.
  std::string address_text;
  // The C64 Ultimate's host for `c64`, the Apollo's for `amiga`, as typed; empty for `mega65`.
  std::string host_text;
  // The Apollo's deploy drawer as typed.
  std::string drawer_text;
  // The machine checks: each slot holds a running check, each result its last answer.
  jobs::Slot<machine_jobs::NetworkCheckAnswer> network_check;
  std::optional<machine_jobs::NetworkCheckAnswer> network_result;
  jobs::Slot<machines::ConnectionTestResult> connection_test;
  std::optional<machines::ConnectionTestResult> connection_result;
  jobs::Slot<machines::DrawerCheckResult> drawer_check;
  std::optional<machines::DrawerCheckResult> drawer_result;
  CopiedSamples copied_samples;
  // (tool id, field key) of each tool the workbench can install itself.
  std::vector<std::pair<std::string, std::string>> installable_tools;
  // For `mega65`: the C compiler that builds tools from source.
  std::optional<std::filesystem::path> c_compiler;
  std::optional<ToolSearchResult> tool_search_result;
  std::optional<verify::ProofOutcome> proof_result;
  std::string kind;
  std::optional<std::string> language;         // a toolchain id
  std::optional<std::string> chosen_emulator;  // a run-tool id
  // What the shared setup holds: its tool settings with each kind's default machine's address
  // and drawer in the run target's fields.
  settings::ToolSettings saved;
  bool manual_address_open = false;
  std::uint8_t step = 0;  // 0: the tool search
};

// Where a wizard's inputs come from: the shared setup, the tool search, the C compiler.
class WizardSources {
 public:
  virtual ~WizardSources() = default;
  [[nodiscard]] virtual std::expected<setup_store::SetupDocument, std::string> load_setup(
      const std::filesystem::path& setup_path) = 0;
  // Runs tool discovery with the shared setup's tool locations on a worker; its receiving end.
  [[nodiscard]] virtual std::expected<jobs::Receiver<discovery::Findings>, std::string>
  start_tool_search(const std::filesystem::path& setup_path) = 0;
  [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> find_c_compiler() = 0;
};

// For tests: the sources every later wizard uses; none puts the system's back.
void use_sources_for_tests(std::shared_ptr<WizardSources> sources);

[[nodiscard]] std::expected<SetupWizard, std::string> wizard_for_kind(
    const std::string& kind, const std::filesystem::path& setup_path);
// No wizard for no kinds; else the first kind's, the others pending.
[[nodiscard]] std::expected<std::optional<SetupWizard>, std::string> wizard_for_kinds(
    std::vector<std::string> kinds, const std::filesystem::path& setup_path);
// "Try again": a fresh search; kind, step, texts, choices, copies and pending kinds stay.
[[nodiscard]] std::optional<std::string> restart_tool_search(SetupWizard& wizard);

[[nodiscard]] std::optional<std::pair<project::Target, const samples::Sample*>>
first_program_sample(const SetupWizard& wizard,
                     std::span<const samples::Sample> table = samples::shipped());
[[nodiscard]] const ToolFinding* chosen_emulator(const SetupWizard& wizard);
[[nodiscard]] const ToolFinding* emulator_row(std::span<const ToolFinding> findings,
                                              std::string_view tool);
[[nodiscard]] std::optional<std::filesystem::path> copied_sample_folder(
    std::string_view sample, const CopiedSamples& copied);
// The tools of the pin table in force that have a built-in install plan.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> installable_tools();

void toggle_chooser_kind(ChooserKinds& kinds, std::string_view kind);
// The names of the ticked rows, in row order.
[[nodiscard]] std::vector<std::string> configured_tool_names(const ChooserKinds& rows);

// Installs the wizard (or closes it), dropping the previous one; a result its search already
// had for the same kind stays until the new search reports.
void open_wizard(tollix_app::Workbench& wb, std::optional<SetupWizard> wizard);
// Saves the host and starts the connection test of the wizard's machine.
void start_machine_check(tollix_app::Workbench& wb);

// The saved settings of a shared setup: its tool settings, then for each kind with a default
// machine (C64 Ultimate, MEGA65, Apollo) the machine's address and drawer in its run target's
// section, a field the machine leaves unset removed (and a section left empty with it).
[[nodiscard]] settings::ToolSettings saved_settings(const setup_store::SetupDocument& document);
// The same read from the file; the shared setup's error text when it cannot be loaded.
[[nodiscard]] std::expected<settings::ToolSettings, std::string> reload_from_shared_setup(
    const std::filesystem::path& setup_path);
// Sets `host`, `address` or `drawer` of the default machine of the run target's kind (a blank
// value clears it), adopting a default machine when the kind has none. Why not, or nothing.
[[nodiscard]] std::optional<std::string> set_machine_field(const std::filesystem::path& setup_path,
                                                           std::string_view run_target,
                                                           std::string_view field,
                                                           std::string_view value);

// What a check of the run target's default machine needs.
struct MachineForCheck {
  std::optional<std::string> host;
  std::optional<std::string> drawer;
  std::optional<platform::Secret> password;
};
// Nothing for a run target without machines or a kind without a default machine.
[[nodiscard]] std::expected<std::optional<MachineForCheck>, std::string> machine_for_check(
    const std::filesystem::path& setup_path, const keychain::Keychain& keychain,
    std::string_view run_target);

// On every tick: the answers of the wizard's jobs that have come, without waiting for any.
void poll_jobs(tollix_app::Workbench& wb);

// Starts a found program on its own, with no arguments, and leaves it running; it is reaped
// when it exits. Why it could not be started, or nothing.
[[nodiscard]] std::optional<std::string> start_detached(const std::filesystem::path& program);

}  // namespace setup

namespace settings_map {

// A text field of the wizard's tool settings, trimmed, when it is not blank.
[[nodiscard]] std::optional<std::string> get_str_alt(const setup::SetupWizard& wizard,
                                                     std::string_view tool, std::string_view field);

}  // namespace settings_map

// The machine settings' services behind the wizard's and the chooser's buttons. They write the
// shared setup or start its checks and arrive with its writer; until then each says so.
namespace machine_settings {

[[nodiscard]] tollix_app::Task apply_found_tool_paths(tollix_app::Workbench& wb);
[[nodiscard]] std::expected<setup::ChooserKinds, std::string> reload_machine_status(
    const std::filesystem::path& setup_path);
// Saves a changed host of the wizard's C64 Ultimate or Apollo; whether the saved host now is
// the one typed.
bool save_wizard_host(tollix_app::Workbench& wb);
// Checks and saves a changed Apollo deploy drawer; whether the saved drawer now is the one
// typed.
bool validate_apollo_drawer(tollix_app::Workbench& wb);
// Saves the MEGA65's etherload address as typed, always.
void save_mega65_address(tollix_app::Workbench& wb);
// Starts the proof build of the wizard's first program on a worker; one at a time.
void start_proof_build(tollix_app::Workbench& wb);
// Saves host and drawer when changed and starts the drawer check; one at a time.
void start_apollo_drawer_check(tollix_app::Workbench& wb);
// Starts listening for a MEGA65's announcements; one at a time.
void spawn_check_worker(tollix_app::Workbench& wb);
void allow_downloaded_tool(tollix_app::Workbench& wb, const std::string& tool,
                           const std::string& program);
void save_machine_row(tollix_app::Workbench& wb, const std::string& tool, const std::string& field,
                      const std::filesystem::path& picked);

}  // namespace machine_settings

// The setup wizard's session: one machine kind at a time, its tool search and tool rows, the
// texts of its network fields, the user's choices, its jobs and notices, and the queries its
// views and messages make of it. Also the setup chooser, and the machine settings' services
// the wizard's buttons call.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/secret.hpp"
#include "tollix/src/app/task.hpp"
#include "tollix/src/build/verify.hpp"
#include "tollix/src/discovery/wizard_rows.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/machines/machine_jobs.hpp"
#include "tollix/src/manifest/tool_jobs.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/project/samples.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace tollix_app {
struct Workbench;
}

namespace setup {

// The rows of the kind's table, in table order, that the answer holds a finding for.
[[nodiscard]] std::vector<WizardToolRow> tool_rows(const std::vector<discovery::ToolFinding>& found,
                                                   std::string_view kind);
// The row the answer's first finding of the row's exact setting gives, or none.
[[nodiscard]] std::optional<WizardToolRow> tool_row(
    const std::vector<discovery::ToolFinding>& found, const SetupToolRow& row);

struct ToolRows {
  std::vector<WizardToolRow> rows;
  std::string kind;  // the machine kind the search was made for
};

// Where the wizard is: its tool search showing, or its steps after the found paths were
// written (how many).
namespace wizard_phase {
struct Searching {
  friend bool operator==(const Searching&, const Searching&) = default;
};
struct Steps {
  std::uint64_t written = 0;
  friend bool operator==(const Steps&, const Steps&) = default;
};
}  // namespace wizard_phase
using WizardPhase = std::variant<wizard_phase::Searching, wizard_phase::Steps>;

// The last allow: its text, the row's tool setting, and whether the flag came off.
struct AllowNotice {
  std::string text;
  std::string tool;
  std::string field;
  bool succeeded = false;
  friend bool operator==(const AllowNotice&, const AllowNotice&) = default;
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
  WizardPhase phase = wizard_phase::Searching{};
  jobs::Slot<discovery::Findings> tool_search;
  // The search ended without an answer.
  bool search_failed = false;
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
  std::optional<tollix_app::StatusLine> sample_notice;
  // The install this wizard carries; it moves to the next wizard, or to the workbench while
  // none is open.
  std::optional<tool_jobs::Installation> install;
  std::optional<tollix_app::StatusLine> install_notice;
  // The tool whose installation the notice reports: its failure goes once that tool is ready.
  std::string install_notice_tool;
  std::optional<AllowNotice> allow_notice;
  tool_jobs::JoinSlot<manifest::ManifestStatus> manifest_status;
  std::optional<std::string> manifest_status_line;
  // (tool id, field key) of each tool the workbench can install itself.
  std::vector<std::pair<std::string, std::string>> installable_tools;
  // The pin table in force when the tools were last searched for.
  std::vector<manifest::ToolPin> pins;
  // (tool id, field key) of each tool setting whose own copy the workbench has installed.
  std::vector<std::pair<std::string, std::string>> installed_tools;
  // For `mega65`: the C compiler that builds tools from source, or what this computer lacks
  // to build them.
  std::optional<std::filesystem::path> c_compiler;
  std::optional<std::string> build_prerequisite;
  std::optional<ToolRows> tool_rows;
  std::optional<verify::ProofOutcome> proof_result;
  std::string kind;
  std::optional<std::string> language;         // a toolchain id
  std::optional<std::string> chosen_emulator;  // a run-tool id
  // What the shared setup holds: its tool settings with each kind's default machine's address
  // and drawer in the run target's fields.
  settings::ToolSettings saved;
  bool manual_address_open = false;
  // The current step: 0 Languages, 1 Emulators, 2 Real hardware, 3 Test your first program.
  std::uint8_t step = 0;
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
  // The tool manifest's status on a thread of its own; nothing when no thread could start.
  [[nodiscard]] virtual tool_jobs::JoinSlot<manifest::ManifestStatus> start_manifest_status() {
    return tool_jobs::start_manifest().first;
  }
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
[[nodiscard]] const WizardToolRow* chosen_emulator(const SetupWizard& wizard);
[[nodiscard]] const WizardToolRow* emulator_row(std::span<const WizardToolRow> rows,
                                                std::string_view tool);
[[nodiscard]] std::optional<std::filesystem::path> copied_sample_folder(
    std::string_view sample, const CopiedSamples& copied);
// The tools of the pin table in force that have a built-in install plan.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> installable_tools();
// The tool settings of the pin table in force whose own copy is installed, in table order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> installed_tools();

void toggle_chooser_kind(ChooserKinds& kinds, std::string_view kind);
// The names of the ticked rows, in row order.
[[nodiscard]] std::vector<std::string> configured_tool_names(const ChooserKinds& rows);

// Replaces the wizard (or closes it), dropping the previous one with its jobs; the running
// install moves along into the new wizard, or into the workbench while none is open.
void open_wizard(tollix_app::Workbench& wb, std::optional<SetupWizard> wizard);

// ---- Tool rows, installs and the found paths ----

// Drains the install's progress and takes its result when it is in: the text for the user
// with its level, the installed path recorded in the shared setup first. A result empties the
// slot; nothing came yet gives nothing.
[[nodiscard]] std::optional<tollix_app::StatusLine> take_install_result(
    std::optional<tool_jobs::Installation>& slot, const std::filesystem::path& setup_path);
// On every tick: the install kept while no wizard is open, then the wizard's tool search,
// manifest status and install.
void poll_tool_jobs(tollix_app::Workbench& wb);

// ---- The chooser and the samples ----

// The chooser: the kinds in order, none ticked, the ready ones marked.
struct SetupChooser {
  ChooserKinds kinds;
  std::vector<std::string> ready;
  bool set_up_machines_title = false;  // "Set Up Machines", else "Welcome to Tollix"
};
// The chooser of a first start: the kinds in order, none ticked, none marked, its greeting.
[[nodiscard]] SetupChooser first_start_chooser();
[[nodiscard]] SetupChooser chooser_choices(const settings::ToolSettings& saved);
// The kinds that have a ready language, in order: a language row whose tool setting is
// available, with every runtime row of the same tool available too.
[[nodiscard]] std::vector<std::string> ready_kinds(const settings::ToolSettings& saved);
// The next ready kind at or after `position` in the kinds' order; `position` moves past it.
[[nodiscard]] std::optional<std::string> next_ready_kind(const settings::ToolSettings& saved,
                                                         std::size_t& position);

// Copies the sample into the projects folder, or finds the copy already there, into the
// wizard's notice; nothing without a wizard.
void copy_into_projects_folder(tollix_app::Workbench& wb, std::string_view sample);
void forget_copied_sample(CopiedSamples& copied, std::string_view sample);

// The machine whose host the wizard saves for the kind: the C64 Ultimate for `c64`, the Apollo
// for `amiga`; none for the MEGA65, which is reached by its address.
struct HostedHardware {
  std::string_view tool;  // its tool settings' id
  std::string_view name;  // "C64 Ultimate", "Apollo"
};
[[nodiscard]] std::optional<HostedHardware> hosted_hardware(std::string_view kind);

// Saves the host and starts the connection test of the wizard's machine.
void start_machine_check(tollix_app::Workbench& wb);

// The saved settings of a shared setup: its tool settings, then for each kind with a default
// machine (C64 Ultimate, MEGA65, Apollo) the machine's address and drawer in its run target's
// section, a field the machine leaves unset removed (and a section left empty with it).
[[nodiscard]] settings::ToolSettings saved_settings(const setup_store::SetupDocument& document);
// The same read from the file; the shared setup's error text when it cannot be loaded.
[[nodiscard]] std::expected<settings::ToolSettings, std::string> reload_from_shared_setup(
    const std::filesystem::path& setup_path);
// The open wizard's saved settings read again from its setup path; a failure goes to the
// status line and keeps them. Whether they were read.
bool reload_saved_settings(tollix_app::Workbench& wb);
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

// A text field of saved settings, trimmed, when it is not blank.
[[nodiscard]] std::optional<std::string> get_str(const settings::ToolSettings& saved,
                                                 std::string_view tool, std::string_view field);
// A text field of the wizard's tool settings, trimmed, when it is not blank.
[[nodiscard]] std::optional<std::string> get_str_alt(const setup::SetupWizard& wizard,
                                                     std::string_view tool, std::string_view field);

}  // namespace settings_map

// The machine settings' services behind the wizard's and the chooser's buttons: they write the
// shared setup or start its checks.
namespace machine_settings {

// Writes the found tools' paths into the shared setup's empty tool fields when the user moves
// on, and reports how many it wrote.
[[nodiscard]] tollix_app::Task apply_found_tool_paths(tollix_app::Workbench& wb);
// The chooser titled "Set Up Machines" from the shared setup, or its failure text.
[[nodiscard]] std::expected<setup::SetupChooser, std::string> reload_machine_status(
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
// Removes the download flag of a blocked row's tool and checks the tools again.
void allow_downloaded_tool(tollix_app::Workbench& wb, const std::string& tool,
                           const std::string& field);
// Writes a tool path picked in the wizard into the shared setup at once, then reloads the
// wizard's saved settings and searches again when the wizard is of the picked kind.
void save_machine_row(tollix_app::Workbench& wb, const std::string& kind, const std::string& tool,
                      const std::string& field, const std::filesystem::path& picked);

}  // namespace machine_settings

namespace machines {

// Whether the kind's real hardware is set up: a MEGA65 with an etherload program saved or
// installed, an Apollo or a C64 Ultimate with a host; the shared setup's failure text.
[[nodiscard]] std::expected<bool, std::string> kind_is_set_up(
    std::string_view kind, const std::filesystem::path& setup_path);
// The same, asking `installed_copy` for the workbench's own copy of a tool setting.
using InstalledCopy =
    std::function<std::optional<std::filesystem::path>(std::string_view, std::string_view)>;
[[nodiscard]] std::expected<bool, std::string> kind_is_set_up(
    std::string_view kind, const std::filesystem::path& setup_path,
    const InstalledCopy& installed_copy);

}  // namespace machines

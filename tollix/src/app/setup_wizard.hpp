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

#include "tollix/src/app/message.hpp"
#include "tollix/src/build/verify.hpp"
#include "tollix/src/discovery/wizard_rows.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/project/samples.hpp"
#include "tollix/src/settings/shared_setup.hpp"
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

// A running first-program check: the sample target it builds and its job.
struct FirstProgramCheck {
  project::Target target;
  jobs::Slot<verify::ProofOutcome> job;
};

using CopiedSamples = std::vector<std::pair<std::string, std::filesystem::path>>;
using ChooserKinds = std::vector<std::pair<std::string, bool>>;

// The session of one machine kind.
struct SetupWizard {
  // Nothing until the search result has been applied; then how many tool locations went to
  // the shared setup.
  std::optional<std::size_t> found_paths_applied;
  jobs::Slot<discovery::Findings> tool_search;
  std::optional<FirstProgramCheck> first_program_check;
  std::filesystem::path setup_path;
  // The kinds still to set up after this one, in order.
  std::vector<std::string> pending_kinds;
  std::string mega65_address;
  // The C64 Ultimate's host for `c64`, the Apollo's for `amiga`; empty for `mega65`.
  std::string host;
  std::string apollo_drawer;
  CopiedSamples copied_samples;
  // (tool id, field key) of each tool the workbench can install itself.
  std::vector<std::pair<std::string, std::string>> installable_tools;
  // For `mega65`: the C compiler that builds tools from source.
  std::optional<std::filesystem::path> c_compiler;
  std::optional<ToolSearchResult> tool_search_result;
  std::optional<verify::ProofOutcome> first_program_result;
  std::string kind;
  std::optional<std::string> chosen_language;  // a toolchain id
  std::optional<std::string> chosen_emulator;  // a run-tool id
  settings::ToolSettings tool_settings;
  bool manual_mega65_address = false;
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
// Whether a usable host is set.
bool save_wizard_host(tollix_app::Workbench& wb);
void validate_apollo_drawer(tollix_app::Workbench& wb);
void save_mega65_address(tollix_app::Workbench& wb);
// Starts the proof build of the wizard's first program on a worker; one at a time.
void start_proof_build(tollix_app::Workbench& wb);
// On the tick: the proof build's outcome into the wizard once it has arrived.
void collect_proof_build(tollix_app::Workbench& wb);
void start_apollo_drawer_check(tollix_app::Workbench& wb);
void spawn_check_worker(tollix_app::Workbench& wb);
void allow_downloaded_tool(tollix_app::Workbench& wb, const std::string& tool,
                           const std::string& program);
void save_machine_row(tollix_app::Workbench& wb, const std::string& tool, const std::string& field,
                      const std::filesystem::path& picked);

}  // namespace machine_settings

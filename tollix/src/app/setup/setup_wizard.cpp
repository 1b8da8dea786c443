/*
 * Builds the session for one machine kind and answers the questions asked of it later. A wizard
 * starts from the shared setup, whose saved texts fill its fields, and from a tool search started
 * on a worker; the rows are made elsewhere when that answer comes. The setup, the search and the
 * compiler lookup go through one process-wide WizardSources object, which tests can replace.
 * Restarting the search refreshes what depends on the installed tools and clears the old rows, so
 * pointers to rows taken before it must not be kept.
 */
#include "tollix/src/app/setup/setup_wizard.hpp"

#include "tollix/src/build/build_jobs.hpp"

#include <algorithm>

#include "platform/src/process.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/manifest/build_from_source.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/src/manifest/tool_jobs.hpp"
#include "tollix/src/status/status.hpp"
#include "zqm-core/src/unicode.hpp"

namespace setup {

namespace fs = std::filesystem;

namespace {

// The system's own: the shared setup file, and the tool search and the compiler lookup, which
// arrive with tool discovery.
class SystemSources final : public WizardSources {
 public:
  std::expected<setup_store::SetupDocument, std::string> load_setup(
      const fs::path& setup_path) override {
    auto document = setup_store::load(setup_path);
    // The store's error is reduced to its text here, the one error form the wizard passes on.
    if (!document) return std::unexpected(document.error().text());
    return std::move(*document);
  }
  std::expected<jobs::Receiver<discovery::Findings>, std::string> start_tool_search(
      const fs::path& setup_path) override {
    return shared_setup::start_discovery(setup_path);
  }
  std::expected<fs::path, std::string> find_c_compiler() override {
    auto found = manifest::find_c_compiler();
    if (!found) return std::unexpected(std::move(found.error()));
    return std::move(found->path);
  }
};

// Returns a reference to the static pointer itself, so that use_sources_for_tests can replace it
// by assignment. The system's sources are created on first use.
std::shared_ptr<WizardSources>& current_sources() {
  static std::shared_ptr<WizardSources> sources = std::make_shared<SystemSources>();
  return sources;
}

// Gives nothing when the tool or field is missing, the value is not a string, or trimming leaves
// no text. A saved "  Work:  " gives "Work:" and "   " gives nothing, so callers need no blank
// check of their own.
std::optional<std::string> trimmed_text(const settings::ToolSettings& settings,
                                        std::string_view tool, std::string_view field) {
  const auto entry = settings.find(std::string(tool));
  if (entry == settings.end()) return std::nullopt;
  const auto value = entry->second.find(std::string(field));
  if (value == entry->second.end() || value->second.string() == nullptr) return std::nullopt;
  const std::string_view text = zqm::unicode::trim(*value->second.string());
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// The MEGA65's tools are built from source: the compiler, or what the computer lacks, which
// the wizard shows in place of their downloads.
void find_build_prerequisites(SetupWizard& wizard) {
  // Both are cleared first, so at most one of the two is set afterwards, and neither for a kind
  // other than mega65. The kind must be set before this is called.
  wizard.c_compiler.reset();
  wizard.build_prerequisite.reset();
  if (wizard.kind != "mega65") return;
  auto found = current_sources()->find_c_compiler();
  if (found) {
    wizard.c_compiler = std::move(*found);
  } else {
    wizard.build_prerequisite = std::move(found.error());
  }
}

}  // namespace

void use_sources_for_tests(std::shared_ptr<WizardSources> sources) {
  // A null pointer makes a fresh set of system sources, so current_sources never yields null.
  current_sources() = sources ? std::move(sources) : std::make_shared<SystemSources>();
}

std::expected<SetupWizard, std::string> wizard_for_kind(const std::string& kind,
                                                        const fs::path& setup_path) {
  WizardSources& sources = *current_sources();
  // The setup is loaded before the search starts, so a setup that cannot be read starts no worker.
  auto document = sources.load_setup(setup_path);
  if (!document) return std::unexpected(std::move(document.error()));
  SetupWizard wizard;
  wizard.saved = saved_settings(*document);
  // A reference into the wizard, so saved has to be filled before the texts below are read from
  // it.
  const settings::ToolSettings& tools = wizard.saved;
  wizard.address_text = trimmed_text(tools, "mega65-etherload", "address").value_or("");
  // The two machines share one host field, so it is filled by kind; for mega65 it stays empty. The
  // address and drawer have fields of their own and are read for any kind.
  if (kind == "c64") wizard.host_text = trimmed_text(tools, "c64-ultimate", "host").value_or("");
  if (kind == "amiga") wizard.host_text = trimmed_text(tools, "apollo", "host").value_or("");
  wizard.drawer_text = trimmed_text(tools, "apollo", "drawer").value_or("");
  wizard.setup_path = setup_path;
  auto search = sources.start_tool_search(setup_path);
  if (!search) return std::unexpected(std::move(search.error()));
  wizard.tool_search = std::move(*search);
  wizard.installable_tools = installable_tools();
  wizard.installed_tools = installed_tools();
  // A copy of the table, so the wizard keeps the pins that were in force when this search began.
  wizard.pins.assign(manifest::hosted::pins_in_force().begin(),
                     manifest::hosted::pins_in_force().end());
  // The status is computed once per run; a wizard without a thread for it shows no line.
  wizard.manifest_status = sources.start_manifest_status();
  wizard.kind = kind;
  find_build_prerequisites(wizard);
  // A saved address opens the manual field, so the user sees the address in use.
  wizard.manual_address_open = !wizard.address_text.empty();
  return wizard;
}

std::expected<std::optional<SetupWizard>, std::string> wizard_for_kinds(
    std::vector<std::string> kinds, const fs::path& setup_path) {
  // Also guards front() below, which is undefined for an empty list.
  if (kinds.empty()) return std::nullopt;
  auto wizard = wizard_for_kind(kinds.front(), setup_path);
  if (!wizard) return std::unexpected(std::move(wizard.error()));
  // The first kind has been used by now and the rest are moved out. From c64, amiga, mega65 comes
  // a c64 wizard with amiga and mega65 pending; no search is started for those two yet.
  wizard->remaining_kinds.assign(std::make_move_iterator(kinds.begin() + 1),
                                 std::make_move_iterator(kinds.end()));
  return std::optional<SetupWizard>(std::move(*wizard));
}

// The new search is started before anything is changed, so on failure the wizard keeps its old
// rows, phase and results and the caller just gets the text.
std::optional<std::string> restart_tool_search(SetupWizard& wizard) {
  auto search = current_sources()->start_tool_search(wizard.setup_path);
  if (!search) return std::move(search.error());
  // Replaces the slot, so the answer of an earlier search still running can no longer reach the
  // wizard.
  wizard.tool_search = std::move(*search);
  wizard.installable_tools = installable_tools();
  wizard.installed_tools = installed_tools();
  wizard.pins.assign(manifest::hosted::pins_in_force().begin(),
                     manifest::hosted::pins_in_force().end());
  wizard.phase = wizard_phase::Searching{};
  wizard.search_failed = false;
  wizard.tool_rows.reset();
  // A proof result or a running proof build rests on the tools found before, so both go with the
  // old rows.
  wizard.proof_result.reset();
  wizard.proof_build.reset();
  // Looked up again because a compiler may have been installed since the last search.
  find_build_prerequisites(wizard);
  return std::nullopt;
}

std::optional<std::pair<project::Target, const samples::Sample*>> first_program_sample(
    const SetupWizard& wizard, std::span<const samples::Sample> table) {
  if (!wizard.tool_rows) return std::nullopt;
  const ToolRows& result = *wizard.tool_rows;
  std::vector<std::string> languages;
  for (const WizardToolRow& row : result.rows) {
    // Languages that are not ready are left out, so the sample is sought among tools that the
    // search found usable.
    if (row.setup_row.role == setup_wizard::ToolRole::Language && row.ready())
      languages.emplace_back(row.setup_row.tool);
  }
  // The user's language counts only while it is ready and has a sample for this kind; otherwise
  // the search falls through to all the ready languages.
  if (wizard.language &&
      std::find(languages.begin(), languages.end(), *wizard.language) != languages.end()) {
    const std::string chosen[] = {*wizard.language};
    if (auto hit = samples::find_sample_target(result.kind, chosen, table)) return hit;
  }
  return samples::find_sample_target(result.kind, languages, table);
}

// The user's choice wins even when it is not ready, then the first ready emulator, then the first
// one. With A not ready and B ready, no choice gives B and choosing A gives A. The pointer leads
// into tool_rows and dies when a search restarts.
const WizardToolRow* chosen_emulator(const SetupWizard& wizard) {
  if (!wizard.tool_rows) return nullptr;
  const WizardToolRow* first = nullptr;
  const WizardToolRow* first_ready = nullptr;
  for (const WizardToolRow& row : wizard.tool_rows->rows) {
    if (row.setup_row.role != setup_wizard::ToolRole::Emulator) continue;
    if (wizard.chosen_emulator && row.setup_row.tool == *wizard.chosen_emulator) return &row;
    if (first == nullptr) first = &row;
    if (first_ready == nullptr && row.ready()) first_ready = &row;
  }
  return first_ready != nullptr ? first_ready : first;
}

const WizardToolRow* emulator_row(std::span<const WizardToolRow> rows, std::string_view tool) {
  for (const WizardToolRow& row : rows) {
    // The role is tested too, so a row of the same tool in another role is not returned.
    if (row.setup_row.role == setup_wizard::ToolRole::Emulator && row.setup_row.tool == tool)
      return &row;
  }
  return nullptr;
}

std::optional<fs::path> copied_sample_folder(std::string_view sample, const CopiedSamples& copied) {
  for (const auto& [id, folder] : copied) {
    if (id == sample) return folder;
  }
  return std::nullopt;
}

// One pair for each pin in force, installed or not; installed_tools gives the part of this list
// whose copy is present. Both are snapshots, which is why restart_tool_search takes them again.
std::vector<std::pair<std::string, std::string>> installable_tools() {
  std::vector<std::pair<std::string, std::string>> tools;
  for (const manifest::ToolPin& pin : manifest::hosted::pins_in_force())
    tools.emplace_back(pin.adapter_id, pin.field_key);
  return tools;
}

std::vector<std::pair<std::string, std::string>> installed_tools() {
  std::vector<std::pair<std::string, std::string>> tools;
  for (const manifest::ToolPin& pin : manifest::hosted::pins_in_force()) {
    if (manifest::builtin_tool(pin.adapter_id, pin.field_key))
      tools.emplace_back(pin.adapter_id, pin.field_key);
  }
  return tools;
}

void toggle_chooser_kind(ChooserKinds& kinds, std::string_view kind) {
  for (auto& [id, ticked] : kinds) {
    // Flips the first match and stops; a kind that is not in the list changes nothing.
    if (id == kind) {
      ticked = !ticked;
      return;
    }
  }
}

// With nothing ticked the list is empty, which wizard_for_kinds answers with no wizard.
std::vector<std::string> configured_tool_names(const ChooserKinds& rows) {
  std::vector<std::string> names;
  for (const auto& [name, ticked] : rows) {
    if (ticked) names.push_back(name);
  }
  return names;
}

std::optional<std::string> start_detached(const fs::path& program) {
  namespace process = platform::process;
  process::Command command;
  // An absolute path names this exact file, whatever directory the program is started in.
  command.program = fs::absolute(program).native();
  // The program can outlive the workbench, so it gets null streams instead of sharing the
  // workbench's own.
  command.input = process::Stream::Null;
  command.output = process::Stream::Null;
  command.error = process::Stream::Null;
  // The emulator is the user's to close; dropping the handle leaves it running and hands it to
  // a reaper that waits for its exit.
  command.kill_on_close = false;
  auto child = process::spawn(command);
  if (!child) return child.error().message;
  return std::nullopt;
}

}  // namespace setup

namespace settings_map {

std::optional<std::string> get_str(const settings::ToolSettings& saved, std::string_view tool,
                                   std::string_view field) {
  return setup::trimmed_text(saved, tool, field);
}

// Reads the saved settings, not the texts being typed: an edited host_text or address_text does
// not show here until it is saved and the settings are reloaded.
std::optional<std::string> get_str_alt(const setup::SetupWizard& wizard, std::string_view tool,
                                       std::string_view field) {
  return setup::trimmed_text(wizard.saved, tool, field);
}

}  // namespace settings_map

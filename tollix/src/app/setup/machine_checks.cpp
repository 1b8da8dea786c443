// The setup wizard's real-hardware step: the saved settings it shows beside its fields, saving
// a C64 Ultimate's or an Apollo's host, the Apollo's deploy drawer and the MEGA65's address into
// the shared setup, and the four checks (connection test, drawer check, listening for a MEGA65,
// proof build), each on a worker of its own whose answer the poll collects on the tick.
#include <algorithm>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/build_jobs.hpp"
#include "tollix/src/machines/provenance.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-transfer/src/apollo/operations.hpp"
#include "zqm-core/src/unicode.hpp"

namespace setup {

namespace {

namespace fs = std::filesystem;
using setup_store::MachineKind;
using tollix_app::kError;
using tollix_app::kInfo;
using tollix_app::kWarning;
using tollix_app::set_status;
using tollix_app::Workbench;

// The machine each wizard kind deploys to, the run target that reaches it and the field of that
// run target that holds the machine's address.
struct Hardware {
  std::string_view wizard_kind;
  MachineKind kind;
  std::string_view run_target;
  std::string_view address_field;
  std::string_view name;
};

constexpr Hardware kHardware[] = {
    {"c64", MachineKind::c64u, "c64-ultimate", "host", "C64 Ultimate"},
    {"mega65", MachineKind::mega65, "mega65-etherload", "address", "MEGA65"},
    {"amiga", MachineKind::apollo, "apollo", "host", "Apollo"},
};

const Hardware* by_run_target(std::string_view run_target) {
  for (const Hardware& hardware : kHardware) {
    if (hardware.run_target == run_target) return &hardware;
  }
  return nullptr;
}

// The machines whose host the wizard's host field holds.
const Hardware* hosted_by_kind(std::string_view wizard_kind) {
  for (const Hardware& hardware : kHardware) {
    if (hardware.wizard_kind == wizard_kind && hardware.address_field == "host") return &hardware;
  }
  return nullptr;
}

}  // namespace

std::optional<HostedHardware> hosted_hardware(std::string_view kind) {
  const Hardware* hardware = hosted_by_kind(kind);
  if (hardware == nullptr) return std::nullopt;
  return HostedHardware{hardware->run_target, hardware->name};
}

namespace {

std::string trimmed(std::string_view text) {
  return std::string(zqm::unicode::trim(text));
}

// The kind's default machine as the document's records name it.
const setup_store::SetupMachine* default_of(const setup_store::SetupDocument& document,
                                            MachineKind kind) {
  const auto id = document.defaults.find(std::string(setup_store::kind_key(kind)));
  if (id == document.defaults.end()) return nullptr;
  for (const setup_store::SetupMachine& machine : setup_store::machines(document)) {
    if (machine.id == id->second && machine.kind == setup_store::kind_key(kind)) return &machine;
  }
  return nullptr;
}

// saved.<section>.<field> trimmed; empty when absent or not a text.
std::string saved_text(const settings::ToolSettings& saved, std::string_view section,
                       std::string_view field) {
  const auto fields = saved.find(std::string(section));
  if (fields == saved.end()) return {};
  const auto value = fields->second.find(std::string(field));
  if (value == fields->second.end() || value->second.string() == nullptr) return {};
  return trimmed(*value->second.string());
}

void set_or_remove(std::map<std::string, zqm::json::Value>& fields, std::string_view field,
                   const std::optional<std::string>& value) {
  if (value) {
    fields.insert_or_assign(std::string(field), zqm::json::Value(*value));
  } else {
    fields.erase(std::string(field));
  }
}

// Starts the job's worker; its receiving end, or nothing with the refusal on the status line.
template <class T, class Body>
jobs::Slot<T> start_check(Workbench& wb, Body body) {
  auto [slot, refused] = jobs::start<T>(std::move(body));
  if (refused) {
    set_status(wb, "could not start a background job: " + *refused, kError);
    return std::nullopt;
  }
  wb.idle_ticks = 0;
  return std::move(slot);
}

// The workbench's keychain; one that refuses everything before the workbench has one.
const keychain::Keychain& keychain_of(const Workbench& wb) {
  static const std::shared_ptr<keychain::Keychain> none = keychain::unsupported();
  return wb.keychain ? *wb.keychain : *none;
}

}  // namespace

bool reload_saved_settings(Workbench& wb) {
  auto saved = reload_from_shared_setup(wb.setup_wizard->setup_path);
  if (!saved) {
    set_status(wb, std::move(saved.error()), kError);
    return false;
  }
  wb.setup_wizard->saved = std::move(*saved);
  return true;
}

settings::ToolSettings saved_settings(const setup_store::SetupDocument& document) {
  settings::ToolSettings settings = shared_setup::tool_settings_from_setup(document);
  for (const Hardware& hardware : kHardware) {
    const setup_store::SetupMachine* machine = default_of(document, hardware.kind);
    if (machine == nullptr) continue;
    const std::string section(hardware.run_target);
    auto& fields = settings[section];
    set_or_remove(fields, hardware.address_field, machine->address);
    set_or_remove(fields, "drawer", machine->drawer);
    if (fields.empty()) settings.erase(section);
  }
  return settings;
}

std::expected<settings::ToolSettings, std::string> reload_from_shared_setup(
    const fs::path& setup_path) {
  auto document = setup_store::load(setup_path);
  if (!document) return std::unexpected(document.error().text());
  return saved_settings(*document);
}

std::optional<std::string> set_machine_field(const fs::path& setup_path,
                                             std::string_view run_target, std::string_view field,
                                             std::string_view value) {
  const Hardware* hardware = by_run_target(run_target);
  if (hardware == nullptr) return "unknown hardware adapter: " + std::string(run_target);
  std::optional<std::string> text;
  if (!zqm::unicode::trim(value).empty()) text = trimmed(value);
  auto done = shared_setup::update_setup(
      setup_path, shared_setup::set_kind_machine_closure(hardware->kind, std::string(field),
                                                         std::move(text), std::string(run_target)));
  if (!done) return done.error().text();
  return std::nullopt;
}

std::expected<std::optional<MachineForCheck>, std::string> machine_for_check(
    const fs::path& setup_path, const keychain::Keychain& keychain, std::string_view run_target) {
  auto document = setup_store::load(setup_path);
  if (!document) return std::unexpected(document.error().text());
  const Hardware* hardware = by_run_target(run_target);
  if (hardware == nullptr) return std::nullopt;
  const setup_store::SetupMachine* machine = default_of(*document, hardware->kind);
  if (machine == nullptr) return std::nullopt;
  auto password = keychain::machine_password(keychain, *machine);
  if (!password) return std::unexpected(machine->name + " password: " + password.error().text());
  return MachineForCheck{machine->address, machine->drawer, std::move(*password)};
}

void start_machine_check(Workbench& wb) {
  // A changed host is saved first, so the test reaches the machine on screen; saving it drops
  // a test of the old host, and a test of the same host that still runs is left to answer.
  if (!wb.setup_wizard || !machine_settings::save_wizard_host(wb) || !wb.setup_wizard ||
      wb.setup_wizard->connection_test)
    return;
  const Hardware* hardware = hosted_by_kind(wb.setup_wizard->kind);
  if (hardware == nullptr) return;
  auto machine = machine_for_check(wb.shared_setup_path, keychain_of(wb), hardware->run_target);
  if (!machine) {
    set_status(wb, std::move(machine.error()), kError);
    return;
  }
  std::optional<std::string> host;
  std::optional<platform::Secret> password;
  if (*machine) {
    host = std::move((*machine)->host);
    password = std::move((*machine)->password);
  }
  auto slot = start_check<machines::ConnectionTestResult>(
      wb,
      [run_target = std::string(hardware->run_target), host = std::move(host),
       password = std::move(password)](const jobs::Sender<machines::ConnectionTestResult>& answer) {
        machine_jobs::connection_test(answer, run_target, host, password);
      });
  if (!slot) return;
  wb.setup_wizard->connection_result.reset();
  wb.setup_wizard->connection_test = std::move(slot);
}

void poll_jobs(Workbench& wb) {
  // The install kept while no wizard is open, the tool search, the manifest's status and the
  // wizard's install first; then the machine checks and the proof build.
  poll_tool_jobs(wb);
  if (!wb.setup_wizard) return;
  SetupWizard& wizard = *wb.setup_wizard;
  if (auto got = jobs::collect(wizard.network_check); got.poll == jobs::Poll::Answer) {
    wizard.network_result = std::move(*got.value);
  } else if (got.poll == jobs::Poll::Closed) {
    wizard.network_result =
        std::unexpected(std::string("the network check stopped without answering"));
  }
  if (auto got = jobs::collect(wizard.connection_test); got.poll == jobs::Poll::Answer) {
    wizard.connection_result = std::move(*got.value);
  } else if (got.poll == jobs::Poll::Closed) {
    wizard.connection_result =
        machines::connection_result::NotTested{"the connection test stopped without answering"};
  }
  if (auto got = jobs::collect(wizard.drawer_check); got.poll == jobs::Poll::Answer) {
    wizard.drawer_result = std::move(*got.value);
  } else if (got.poll == jobs::Poll::Closed) {
    wizard.drawer_result =
        machines::drawer_result::Failed{"the drawer check stopped without answering"};
  }
  if (!wizard.proof_build) return;
  if (auto got = jobs::collect(wizard.proof_build->job); got.poll == jobs::Poll::Answer) {
    wizard.proof_result = std::move(*got.value);
  } else if (got.poll == jobs::Poll::Closed) {
    wizard.proof_result = verify::ProofOutcome{
        wizard.proof_build->target.name,
        std::unexpected(std::string("the proof build stopped without answering")),
        wizard.proof_build->sample};
  } else {
    return;
  }
  wizard.proof_build.reset();
}

}  // namespace setup

namespace machine_settings {

using setup::set_machine_field;
using tollix_app::kError;
using tollix_app::kInfo;
using tollix_app::kWarning;
using tollix_app::set_status;
using tollix_app::Workbench;

bool save_wizard_host(Workbench& wb) {
  if (!wb.setup_wizard) return false;
  const setup::Hardware* hardware = setup::hosted_by_kind(wb.setup_wizard->kind);
  if (hardware == nullptr) return false;
  const std::string entered = setup::trimmed(wb.setup_wizard->host_text);
  if (!setup::reload_saved_settings(wb)) return false;
  setup::SetupWizard& wizard = *wb.setup_wizard;
  if (setup::saved_text(wizard.saved, hardware->run_target, "host") == entered) {
    wizard.host_text = entered;
    return true;
  }
  if (auto failed = set_machine_field(wizard.setup_path, hardware->run_target, "host", entered)) {
    set_status(wb, std::move(*failed), kError);
    return false;
  }
  wizard.host_text = entered;
  // A check of the old host would answer for a machine no longer on screen.
  wizard.connection_test.reset();
  wizard.drawer_check.reset();
  wizard.connection_result.reset();
  wizard.drawer_result.reset();
  if (!setup::reload_saved_settings(wb)) return false;
  // A C64 Ultimate and an Apollo keep an address: the shared setup refuses an empty one above,
  // and an empty host where none is saved writes nothing, so a saved host is never empty here.
  set_status(wb, std::string(hardware->name) + ": Tollix will deploy to " + entered, kInfo);
  return true;
}

bool validate_apollo_drawer(Workbench& wb) {
  if (!wb.setup_wizard) return false;
  const std::string entered = setup::trimmed(wb.setup_wizard->drawer_text);
  const std::string fallback = machines::default_apollo_drawer();
  if (!entered.empty() && !apollo::volume_name(entered)) {
    set_status(
        wb, "A deploy drawer starts with its volume, like " + fallback + " \u2014 got " + entered,
        kError);
    return false;
  }
  if (!setup::reload_saved_settings(wb)) return false;
  setup::SetupWizard& wizard = *wb.setup_wizard;
  if (setup::saved_text(wizard.saved, "apollo", "drawer") == entered) {
    wizard.drawer_text = entered;
    return true;
  }
  if (auto failed = set_machine_field(wizard.setup_path, "apollo", "drawer", entered)) {
    set_status(wb, std::move(*failed), kError);
    return false;
  }
  wizard.drawer_text = entered;
  wizard.drawer_check.reset();
  wizard.drawer_result.reset();
  if (!setup::reload_saved_settings(wb)) return false;
  set_status(
      wb, "Apollo: deploys go to " + (entered.empty() ? fallback + " (Tollix's default)" : entered),
      kInfo);
  return true;
}

void save_mega65_address(Workbench& wb) {
  if (!wb.setup_wizard) return;
  const std::string entered = setup::trimmed(wb.setup_wizard->address_text);
  // Written even when unchanged: the user asked for this address.
  if (auto failed =
          set_machine_field(wb.setup_wizard->setup_path, "mega65-etherload", "address", entered)) {
    set_status(wb, std::move(*failed), kError);
    return;
  }
  wb.setup_wizard->address_text = entered;
  if (!setup::reload_saved_settings(wb)) return;
  set_status(wb,
             entered.empty() ? "MEGA65: back to finding the machine on the network automatically"
                             : "MEGA65: Tollix will deploy to " + entered,
             kInfo);
}

void start_apollo_drawer_check(Workbench& wb) {
  // Host and drawer are saved first, as for the connection test.
  if (!wb.setup_wizard || !save_wizard_host(wb) || !validate_apollo_drawer(wb) ||
      !wb.setup_wizard || wb.setup_wizard->drawer_check)
    return;
  auto machine = setup::machine_for_check(wb.shared_setup_path, setup::keychain_of(wb), "apollo");
  if (!machine) {
    set_status(wb, std::move(machine.error()), kError);
    return;
  }
  std::optional<std::string> host;
  std::string drawer = machines::default_apollo_drawer();
  if (*machine) {
    host = std::move((*machine)->host);
    if ((*machine)->drawer) drawer = std::move(*(*machine)->drawer);
  }
  // The file server asks for no password, so none goes to the worker.
  auto slot = setup::start_check<machines::DrawerCheckResult>(
      wb, [host = std::move(host),
           drawer = std::move(drawer)](const jobs::Sender<machines::DrawerCheckResult>& answer) {
        machine_jobs::apollo_drawer_check(answer, drawer, host);
      });
  if (!slot) return;
  wb.setup_wizard->drawer_result.reset();
  wb.setup_wizard->drawer_check = std::move(slot);
}

void spawn_check_worker(Workbench& wb) {
  if (!wb.setup_wizard || wb.setup_wizard->network_check) return;
  auto slot = setup::start_check<machine_jobs::NetworkCheckAnswer>(
      wb, [](const jobs::Sender<machine_jobs::NetworkCheckAnswer>& answer) {
        machine_jobs::mega65_network_check(answer);
      });
  if (!slot) return;
  wb.setup_wizard->network_result.reset();
  wb.setup_wizard->network_check = std::move(slot);
}

void start_proof_build(Workbench& wb) {
  if (!wb.setup_wizard || wb.setup_wizard->proof_build) return;
  auto chosen = setup::first_program_sample(*wb.setup_wizard);
  if (!chosen) {
    set_status(wb, "no build tool is configured for this machine yet \u2014 nothing to prove",
               kWarning);
    return;
  }
  auto document = setup_store::load(wb.shared_setup_path);
  if (!document) {
    set_status(wb, document.error().text(), kError);
    return;
  }
  std::string sample(chosen->second->id);
  verify::ProofInput input{chosen->first, chosen->second, wb.keychain, std::move(*document), {}};
  auto slot = setup::start_check<verify::ProofOutcome>(
      wb, [input = std::move(input)](const jobs::Sender<verify::ProofOutcome>& answer) mutable {
        build_jobs::proof_build(answer, std::move(input));
      });
  if (!slot) return;
  wb.setup_wizard->proof_result.reset();
  wb.setup_wizard->proof_build =
      setup::ProofJob{std::move(chosen->first), std::move(slot), std::move(sample)};
}

}  // namespace machine_settings

#include "tollix/src/machines/provenance.hpp"

#include <filesystem>
#include <system_error>

#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/unicode.hpp"

namespace machine_settings {
namespace {

// The kind of machine a run tool sends to; none for a tool that runs on this computer.
std::optional<setup_store::MachineKind> machine_kind_of(std::string_view tool) {
  if (tool == "c64-ultimate") return setup_store::MachineKind::c64u;
  if (tool == "mega65-etherload") return setup_store::MachineKind::mega65;
  if (tool == "apollo") return setup_store::MachineKind::apollo;
  return std::nullopt;
}

bool is_blank(const std::optional<std::string>& text) {
  return !text || zqm::unicode::trim(*text).empty();
}

}  // namespace

std::optional<SourcedValue> tool_source_text(bool consider_shared,
                                             const std::optional<std::string>& shared_value,
                                             const std::optional<std::string>& recorded_location,
                                             const std::optional<std::string>& default_value) {
  if (consider_shared && !is_blank(shared_value)) {
    return SourcedValue{std::string(zqm::unicode::trim(*shared_value)),
                        std::string(kFromSharedToolSettings)};
  }
  if (recorded_location) {
    // Any failure to read the metadata counts as missing, not only a file that is gone.
    std::error_code error;
    const auto status = std::filesystem::status(*recorded_location, error);
    const bool readable = !error && std::filesystem::exists(status);
    return SourcedValue{*recorded_location,
                        std::string(readable ? kInstalledByTollix : kRecordedButMissing)};
  }
  if (default_value) return SourcedValue{*default_value, std::string(kTollixDefault)};
  return std::nullopt;
}

std::optional<SourcedValue> run_target_source_text(
    const setup_store::SetupDocument& setup, std::string_view tool,
    const std::optional<std::string>& selected_machine, std::string_view field) {
  const std::optional<setup_store::MachineKind> kind = machine_kind_of(tool);
  if (!kind) return std::nullopt;
  std::optional<setup_store::SetupMachine> machine;
  if (!is_blank(selected_machine)) {
    // A machine the target names but the setup no longer has is not quietly replaced by the
    // default: the row shows no source, so the stale name stands out.
    machine = setup_store::machine_by_name(setup, zqm::unicode::trim(*selected_machine));
    if (!machine || machine->kind != setup_store::kind_key(*kind)) return std::nullopt;
  } else {
    machine = setup_store::default_machine(setup, *kind);
  }
  std::optional<std::string> value;
  if (machine && (field == "address" || field == "host")) value = machine->address;
  if (machine && field == "drawer") value = machine->drawer;
  if (value) return SourcedValue{std::move(*value), std::string(kFromSelectedMachine)};
  if (tool == "apollo" && field == "drawer") {
    return SourcedValue{machines::default_apollo_drawer(), std::string(kTollixDefault)};
  }
  return std::nullopt;
}

}  // namespace machine_settings

namespace machines {

std::string default_apollo_drawer() {
  return "Personal:Sources";
}

}  // namespace machines

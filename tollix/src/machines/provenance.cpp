#include "tollix/src/machines/provenance.hpp"

#include <filesystem>
#include <system_error>

#include "zqm-core/src/unicode.hpp"

namespace machine_settings {
namespace {

// Names are typed by people and may hold any letters ("Amiga Über", "ÉTUDE"): the shared
// setup's own comparison, full Unicode lower-casing, decides.
const setup_store::SetupMachine* machine_named(const setup_store::SetupDocument& setup,
                                               std::string_view name) {
  for (const auto& machine : setup_store::machines(setup)) {
    if (setup_store::names_equal(machine.name, name)) return &machine;
  }
  return nullptr;
}

bool is_blank(const std::optional<std::string>& text) {
  return !text || zqm::unicode::trim(*text).empty();
}

const setup_store::SetupMachine* default_of_kind(const setup_store::SetupDocument& setup,
                                                 std::string_view kind) {
  const auto id = setup.defaults.find(std::string(kind));
  if (id == setup.defaults.end()) return nullptr;
  for (const auto& machine : setup_store::machines(setup)) {
    if (machine.id == id->second) return &machine;
  }
  return nullptr;
}

}  // namespace

std::string_view machine_kind_of(std::string_view tool) {
  if (tool == "c64-ultimate") return "c64u";
  if (tool == "mega65-etherload") return "mega65";
  if (tool == "apollo") return "apollo";
  return {};
}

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
  const std::string_view kind = machine_kind_of(tool);
  if (kind.empty()) return std::nullopt;
  const setup_store::SetupMachine* machine = nullptr;
  if (!is_blank(selected_machine)) {
    // A machine the target names but the setup no longer has is not quietly replaced by the
    // default: the row shows no source, so the stale name stands out.
    machine = machine_named(setup, *selected_machine);
    if (machine == nullptr || machine->kind != kind) return std::nullopt;
  } else {
    machine = default_of_kind(setup, kind);
  }
  std::optional<std::string> value;
  if (machine != nullptr && (field == "address" || field == "host")) value = machine->address;
  if (machine != nullptr && field == "drawer") value = machine->drawer;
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

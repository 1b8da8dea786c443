// Where a tool location or a machine-backed value of the Settings dialog comes from: the value a
// build or run would use and the one line shown under it. These only read the shared setup and
// the file system; they change no setting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vessmer-run/src/setup/setup_store.hpp"

namespace machine_settings {

inline constexpr std::string_view kFromSharedToolSettings = "From shared tool settings";
inline constexpr std::string_view kInstalledByTollix = "Installed by Tollix";
inline constexpr std::string_view kRecordedButMissing = "Recorded by Tollix — missing; run refuses";
inline constexpr std::string_view kTollixDefault = "Tollix's default";
inline constexpr std::string_view kFromSelectedMachine = "From selected shared machine";

// A value and the line that says where it comes from.
struct SourcedValue {
  std::string value;
  std::string source;
  friend bool operator==(const SourcedValue&, const SourcedValue&) = default;
};

// The kind of machine a run tool sends to ("c64u", "mega65", "apollo"); empty for a tool that
// runs on this computer.
[[nodiscard]] std::string_view machine_kind_of(std::string_view tool);

// The first that applies: the user's own value (only when `consider_shared` is set and the
// value is not blank; shown trimmed), the location recorded when Tollix installed the tool
// (its metadata is asked for on every call, so a deleted file shows as missing at once), the
// default. The Target page passes its draft of the field with `consider_shared` set; the Machine
// page clears it, since the row's own text box already shows the draft.
[[nodiscard]] std::optional<SourcedValue> tool_source_text(
    bool consider_shared, const std::optional<std::string>& shared_value,
    const std::optional<std::string>& recorded_location,
    const std::optional<std::string>& default_value);

// The value behind a run tool's machine-backed field on the Target page: the drawer of the
// machine the target names for the tool (`c64-ultimate`, `mega65-etherload` or `apollo`), or of
// the kind's default machine when it names none, and for `apollo`'s `drawer` without either,
// the built-in drawer. A named machine that is gone or of another kind gives nothing.
[[nodiscard]] std::optional<SourcedValue> run_target_source_text(
    const setup_store::SetupDocument& setup, std::string_view tool,
    const std::optional<std::string>& selected_machine, std::string_view field);

}  // namespace machine_settings

namespace machines {

// The Apollo deploy drawer used when neither the target nor a machine names one.
[[nodiscard]] std::string default_apollo_drawer();

}  // namespace machines

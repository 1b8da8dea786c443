// The File Manager's changes to the shared setup file: the Apollo's deploy drawer, a MEGA65
// together with where mega65_ftp is, where the etherload program is, and the locations of
// tools. Each is one update of the whole file under its lock, so another program's edits made
// meanwhile are kept and an unchanged value writes nothing.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace fm_setup {

using setup_store::SetupError;

// The drawer of the default Apollo, trimmed (blank clears it); the machine's name, or nothing
// when there is no default Apollo (and then the file is not written).
[[nodiscard]] std::expected<std::optional<std::string>, SetupError> save_machine(
    const std::filesystem::path& setup, std::string_view drawer);

// The machine of the kind at the address, added (named `name`, else after its kind) when none
// is recorded; with a location, tools."mega65-etherload"."ftp" set to it.
[[nodiscard]] std::expected<setup_store::AdoptedMachine, SetupError> mega65_ftp_tool(
    const std::filesystem::path& setup, setup_store::MachineKind kind,
    std::optional<std::string_view> name, std::optional<std::string_view> address,
    std::optional<std::string_view> ftp_location);

// tools."mega65-etherload"."program".
[[nodiscard]] std::expected<void, SetupError> etherload_program(const std::filesystem::path& setup,
                                                                std::string_view program);

// One tool field: a value sets it (trimmed; blank removes it), none removes it.
struct ToolSetting {
  std::string tool;
  std::string field;
  std::optional<std::string> value;
};
// Every setting in list order, in one update.
[[nodiscard]] std::expected<void, SetupError> save_tools(const std::filesystem::path& setup,
                                                         const std::vector<ToolSetting>& settings);

}  // namespace fm_setup

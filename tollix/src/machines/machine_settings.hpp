// How a command on the active target finds its values: a tool field from the target's own
// settings, else the shared setup, else the one built-in default; the named machine a run
// target uses; and the keys of the per-project records.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-run/src/setup/setup_store.hpp"

namespace project {
struct ActiveTarget;
}

namespace machine_settings {

// The user's value of a tool field: the target's own text exactly as stored (an empty text
// counts), else the shared setup's (trimmed, none when blank), else "Personal:Sources" for the
// Apollo's drawer. A target value that is not text answers none without asking further, and
// "password" is never a tool setting.
[[nodiscard]] std::optional<std::string> resolve_tool_setting(const project::ActiveTarget& active,
                                                              std::string_view tool,
                                                              std::string_view key);

// The machine a machine-backed run target ("c64-ultimate", "mega65-etherload", "apollo") uses:
// the one the target's `machine` names (trimmed, any letter case), else the kind's default;
// none for other run targets. A name that finds no machine of the kind is an error listing
// the kind's machines.
[[nodiscard]] std::expected<std::optional<setup_store::SetupMachine>, std::string> target_machine(
    const project::ActiveTarget& active, std::string_view run_target);

// Whether the target's own settings hold the field under the tool, whatever its JSON type.
[[nodiscard]] bool target_holds(const project::ActiveTarget& active, std::string_view tool,
                                std::string_view key);

// The canonical form as text, or the path as given when it cannot be made canonical.
[[nodiscard]] std::string canonical_path_text(const std::filesystem::path& path);

}  // namespace machine_settings

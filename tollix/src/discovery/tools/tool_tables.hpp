// The generated tools section of the embedded user's manual: for each machine kind the tools
// the wizard looks for, with the versions tested and the verified downloads of the pin table
// given, then the named machines and which page owns every field.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/build/adapter.hpp"
#include "tollix/src/manifest/tool_pin.hpp"

namespace catalogue {

// The field with that key of the first tool with that id: the five toolchains, then the eight
// run targets.
[[nodiscard]] std::optional<toolchains::SettingField> settings_field(std::string_view tool,
                                                                     std::string_view key);
// The pins, in their order, whose tool is on one of the kind's setup rows.
[[nodiscard]] std::vector<const manifest::ToolPin*> pins_for_kind(
    std::span<const manifest::ToolPin> pins, std::string_view kind);
// Appends the section to the manual being assembled.
void write_tool_tables(std::string& manual, std::span<const manifest::ToolPin> pins);

}  // namespace catalogue

// Rows of the Settings dialog's pages that the Target and Machine pages share: one row per
// setting field of a tool, showing the own value, its inherited fallback and whether it is
// still needed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tollix/src/app/view.hpp"
#include "tollix/src/project/manifest.hpp"

namespace theme {
struct ResolvedTheme;
}
namespace toolchains {
struct SettingField;
}

namespace settings {

// A value the field falls back on when its own is blank, and where it comes from.
struct InheritedValue {
  std::string value;
  std::string source;
};

// The field's own value as the input shows it: a JSON string as it is, any other value as its
// JSON text, nothing stored as an empty text.
[[nodiscard]] std::string own_value_text(const project::SettingsMap& settings,
                                         std::string_view tool, std::string_view key);

// The input's widget id, "tool-field:{tool}/{key}".
[[nodiscard]] std::string tool_field_input_id(std::string_view tool, std::string_view key);

// The label (140 × scale wide), the input with "Browse…" for file and folder fields, the
// "required" tag while a required field has neither a value nor an inherited one, and the
// "{source}: {value}" hint while the own value is blank and an inherited one exists. The
// input and the button send the Target page's messages when `for_target`, else the Machine
// page's.
[[nodiscard]] tollix_app::Element tool_field_row(bool for_target, std::string_view tool,
                                                 const toolchains::SettingField& field,
                                                 const project::SettingsMap& settings,
                                                 const std::optional<InheritedValue>& inherited,
                                                 float scale, const theme::ResolvedTheme& theme);

}  // namespace settings

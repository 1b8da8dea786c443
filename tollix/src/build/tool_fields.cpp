/*
 * Collects the settings fields that toolchains and run destinations declare into one list for a
 * given scope. Two lookups turn an id into its declared fields, with an empty span for an unknown
 * id, and append_fields keeps those that fit the scope. The collection walks the two fixed order
 * lists, so a tool whose id is in neither list is left out even if it declares fields.
 */
#include "tollix/src/build/tool_fields.hpp"

#include "tollix/src/build/run_targets.hpp"

namespace settings {
namespace {

std::span<const toolchains::SettingField> toolchain_fields(std::string_view id) {
  const toolchains::ToolchainAdapter* adapter = toolchains::adapter_by_id(id);
  return adapter ? adapter->settings_fields() : std::span<const toolchains::SettingField>{};
}

std::span<const toolchains::SettingField> run_target_fields(std::string_view id) {
  const run_targets::RunTarget* target = run_targets::by_id(id);
  return target ? target->settings_fields() : std::span<const toolchains::SettingField>{};
}

void append_fields(std::vector<ToolField>& out, std::string_view tool,
                   std::span<const toolchains::SettingField> fields, FieldScope scope) {
  for (const toolchains::SettingField& field : fields) {
    // Compares two truth values: for Shared the right side is false, so fields with per_target
    // false are kept, and for PerTarget it is the reverse.
    if (field.per_target == (scope == FieldScope::PerTarget)) out.push_back({tool, field});
  }
}

}  // namespace

std::span<const toolchains::SettingField> declared_fields(std::string_view tool) {
  const auto fields = toolchain_fields(tool);
  // The run targets are also tried when a toolchain exists but declares no fields, not only when
  // the id is unknown.
  return fields.empty() ? run_target_fields(tool) : fields;
}

std::vector<ToolField> tool_setting_fields(FieldScope scope,
                                           const std::optional<ToolFilter>& filter) {
  std::vector<ToolField> out;
  for (const std::string_view id : kToolchainOrder) {
    if (!filter || filter->toolchain == id) append_fields(out, id, toolchain_fields(id), scope);
  }
  for (const std::string_view id : kRunTargetOrder) {
    if (!filter || filter->run_target == id) append_fields(out, id, run_target_fields(id), scope);
  }
  return out;
}

std::vector<ToolField> target_setting_fields(FieldScope scope,
                                             const std::optional<std::string_view>& toolchain,
                                             const std::optional<std::string_view>& run_target) {
  // An absent tool matches no id: the empty text is neither a toolchain's nor a run target's.
  return tool_setting_fields(scope, ToolFilter{toolchain.value_or(std::string_view()),
                                               run_target.value_or(std::string_view())});
}

std::string default_command_line(std::string_view toolchain) {
  const toolchains::ToolchainAdapter* adapter = toolchains::adapter_by_id(toolchain);
  return adapter ? std::string(adapter->default_command()) : std::string();
}

}  // namespace settings

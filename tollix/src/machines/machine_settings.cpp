/*
 * Looks values up in layers, starting with the active target's settings and falling back to the
 * shared setup. The lookups go through target_value, which tells an absent key from one that is
 * present with an unusable type; the callers treat that second case differently.
 */
#include "tollix/src/machines/machine_settings.hpp"

#include <system_error>

#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace machine_settings {
namespace {

// The target's value of the field, when its entry for the tool is an object holding the key.
const zqm::json::Value* target_value(const project::ActiveTarget& active, std::string_view tool,
                                     std::string_view key) {
  const auto entry = active.target.settings.find(std::string(tool));
  // An entry that is not an object counts as absent, so the search goes on to the shared setup.
  if (entry == active.target.settings.end() || !entry->second.is_object()) return nullptr;
  return zqm::json::find(*entry->second.object(), key);
}

}  // namespace

bool target_holds(const project::ActiveTarget& active, std::string_view tool,
                  std::string_view key) {
  return target_value(active, tool, key) != nullptr;
}

std::optional<std::string> resolve_tool_setting(const project::ActiveTarget& active,
                                                std::string_view tool, std::string_view key) {
  // Checked before any lookup, so a password written in the target's settings is not returned
  // either.
  if (key == "password") return std::nullopt;
  if (const zqm::json::Value* value = target_value(active, tool, key)) {
    if (const std::string* text = value->string()) return *text;
    // A drawer stored as the number 5 ends here with no value, not with "Personal:Sources".
    return std::nullopt;
  }
  if (auto shared = setup_store::tool_setting(active.setup, tool, key)) return shared;
  if (tool == "apollo" && key == "drawer") return std::string("Personal:Sources");
  return std::nullopt;
}

std::expected<std::optional<setup_store::SetupMachine>, std::string> target_machine(
    const project::ActiveTarget& active, std::string_view run_target) {
  std::optional<std::string> name;
  if (const zqm::json::Value* value = target_value(active, run_target, "machine")) {
    // A `machine` that is not text leaves the name unset and so picks the default, unlike
    // resolve_tool_setting, which stops at such a value.
    if (const std::string* text = value->string()) name = *text;
  }
  // A blank or missing name picks the kind's default.
  return setup_store::machine_for_destination(active.setup, run_target, name);
}

std::string canonical_path_text(const std::filesystem::path& path) {
  std::error_code error;
  // A path that does not exist has no canonical form; the error code overload reports that without
  // throwing.
  const auto canonical = std::filesystem::canonical(path, error);
  return error ? path.string() : canonical.string();
}

}  // namespace machine_settings

/*
 * Asks manifest::builtin_tool for the path of each pin's installed copy, using one environment
 * snapshot for the whole pass. Pins without a path are skipped, so the result can be shorter than
 * the table.
 */
#include "tollix/src/discovery/tools/installed_tools.hpp"

#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

namespace shared_setup {

std::vector<InstalledTool> builtin_tools(std::span<const manifest::ToolPin> pins) {
  std::vector<InstalledTool> installed;
  const platform::Environment environment = platform::Environment::current();
  for (const manifest::ToolPin& pin : pins) {
    if (auto path = manifest::builtin_tool(pin.adapter_id, pin.field_key, pins,
                                           manifest::builtin_pins(), environment))
      installed.push_back({pin.adapter_id, pin.field_key, std::move(*path)});
  }
  return installed;
}

}  // namespace shared_setup

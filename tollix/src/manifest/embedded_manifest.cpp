/*
 * Flattens the macOS and Windows tool tables into one JSON array and wraps it in a document
 * returned as text. embedded_manifest_json picks the tables, and published_entries filters and
 * converts their rows.
 */
#include "tollix/src/manifest/embedded_manifest.hpp"

#include <nlohmann/json.hpp>

#include "tollix/src/manifest/pin_tables.hpp"

namespace manifest::hosted {

nlohmann::json published_entries(std::span<const PlatformTable> tables) {
  // Made an array from the start, so that no matching rows yields [] and not null.
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& [os, pins] : tables) {
    if (os != "macos" && os != "windows") continue;
    for (const ToolPin& pin : pins) {
      if (!std::holds_alternative<install_plan::Archive>(pin.plan)) continue;
      // The nested pairs, each led by a string, become one JSON object appended to the array.
      entries.push_back({{"os", os},
                         {"adapter_id", pin.adapter_id},
                         {"field_key", pin.field_key},
                         {"label", pin.label},
                         {"version", pin.version},
                         {"url", pin.url},
                         {"sha256", pin.sha256},
                         {"bytes", pin.bytes},
                         {"member", pin.member},
                         {"archive", archive_word(pin.archive)}});
    }
  }
  return entries;
}

std::string embedded_manifest_json() {
  const PlatformTable tables[] = {{"macos", macos_pins()}, {"windows", windows_pins()}};
  // nlohmann's objects keep their members in ascending byte order of the keys.
  const nlohmann::json document = {{"schema", 1},
                                   {"sequence", 0},
                                   {"published", "embedded"},
                                   {"pins", published_entries(tables)}};
  // Indents by two spaces; dump throws if a string is not valid UTF-8.
  return document.dump(2) + "\n";
}

}  // namespace manifest::hosted

/*
 * Builds the short status texts for shared setup machines and missing assets from the values
 * passed in, and compares two machine records; it reads and changes nothing else.
 */
#include "tollix/src/machines/machine_notes.hpp"

#include <algorithm>

#include "zqm-core/src/unicode.hpp"

namespace machine_settings {

std::string saved_text(std::string_view name) {
  return "machine \u201c" + std::string(zqm::unicode::trim(name)) + "\u201d saved in shared setup";
}

std::string removed_text(std::span<const setup_store::SetupMachine> machines, std::string_view id) {
  const auto found = std::ranges::find(machines, id, &setup_store::SetupMachine::id);
  // The name can only be found in a list that still holds the machine, so pass the one from before
  // the removal.
  const std::string name = found == machines.end() ? std::string(id) : found->name;
  return "machine \u201c" + name + "\u201d was removed from shared setup";
}

bool same_machine(const setup_store::SetupMachine& a, const setup_store::SetupMachine& b) {
  return a == b;
}

}  // namespace machine_settings

namespace assets {

tollix_app::StatusLine not_found_error(const std::filesystem::path& path) {
  return {"asset not found: " + path.string(), tollix_app::kError};
}

}  // namespace assets

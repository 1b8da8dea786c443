// The one-line notes of the Machine page after a machine of the shared setup is saved or
// removed, and the note of an asset file that is missing.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tollix/src/status/status.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace machine_settings {

// "machine “{name}” saved in shared setup", the name trimmed of Unicode white space.
[[nodiscard]] std::string saved_text(std::string_view name);
// "machine “{name}” was removed from shared setup": the name of the first listed machine with
// that id, or the id itself.
[[nodiscard]] std::string removed_text(std::span<const setup_store::SetupMachine> machines,
                                       std::string_view id);
// Whether the two records agree in every field: the Machine page removes a machine only when
// the shared setup still holds the one shown at confirmation.
[[nodiscard]] bool same_machine(const setup_store::SetupMachine& a,
                                const setup_store::SetupMachine& b);

}  // namespace machine_settings

namespace assets {

// "asset not found: {path}" as a failure; the file-access error is not shown.
[[nodiscard]] tollix_app::StatusLine not_found_error(const std::filesystem::path& path);

}  // namespace assets

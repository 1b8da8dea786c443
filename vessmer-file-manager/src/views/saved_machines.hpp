// What the device sections of the Connections dialog embed: the saved machines of one kind
// with their Connect (Open while connected) and Remove… buttons, the confirmation of a
// removal, and the confirmation of disconnecting a connected retro machine.
#pragma once

#include <optional>

#include "vessmer-file-manager/src/views/blocks.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace view {

// The machines of the kind in file order, or the shared setup's failure alone.
Element saved_machines(const app::FileManager& fm, setup_store::MachineKind kind, float s,
                       float scale);
std::optional<Element> remove_confirmation(const app::FileManager& fm, float s, float scale);
// Only a retro target's disconnect is asked here.
std::optional<Element> disconnect_confirmation(const app::FileManager& fm, float s, float scale);

}  // namespace view

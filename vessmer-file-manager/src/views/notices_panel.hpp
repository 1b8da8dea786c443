// The band under both panes: the notices log coloured by level, and the transfer queue's jobs
// with their progress, their Cancel buttons and the pending name question. Hidden, only its
// header with the arrow and the two tabs stays.
#pragma once

#include <cstdint>
#include <string>

#include "vessmer-file-manager/src/views/blocks.hpp"

namespace view {

Element notices_panel(const app::FileManager& fm);
// "1023 B", "1.5 KiB", "2.0 MiB".
[[nodiscard]] std::string transfer_size_text(std::uint64_t bytes);

}  // namespace view

// The built-in tool tables: constant rows compiled into the program. This Linux build installs
// from the Linux table; the macOS and Windows tables are carried as data for the embedded
// manifest. Everything that installs or judges tools reads the pins through
// `hosted::pins_in_force`, which a hosted manifest may have re-pinned.
#pragma once

#include <span>
#include <string_view>

#include "tollix/src/manifest/tool_pin.hpp"

namespace manifest {

// The tables, each built on the first call (from any thread, once) and kept for the run.
[[nodiscard]] std::span<const ToolPin> linux_pins();
[[nodiscard]] std::span<const ToolPin> macos_pins();
[[nodiscard]] std::span<const ToolPin> windows_pins();
// The table of the platform this program runs on.
[[nodiscard]] std::span<const ToolPin> builtin_pins();

// The first pin whose `adapter_id` and `field_key` equal the pair exactly, or null.
[[nodiscard]] const ToolPin* find_pin(std::span<const ToolPin> pins, std::string_view adapter_id,
                                      std::string_view field_key);

}  // namespace manifest

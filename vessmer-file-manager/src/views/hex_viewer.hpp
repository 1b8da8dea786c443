// The hex viewer: the first bytes of one file as a hex dump in a dialog card, of which only the
// rows near the visible part are built, so a 16 MiB dump draws as fast as a small one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vessmer-file-manager/src/views/blocks.hpp"

namespace view {

// "{} B" below 1024, else KiB below 1 MiB, else MiB, with one decimal.
[[nodiscard]] std::string hex_size_text(std::uint64_t bytes);
// The line above the dump for n bytes read: empty, whole, or the first part of a larger file
// whose size the listing gave or did not.
[[nodiscard]] std::string hex_information(std::uint64_t bytes, bool complete,
                                          std::optional<std::uint64_t> total);
// The card's width for rows whose offsets have `offset_width` digits.
[[nodiscard]] float hex_viewer_width(float text_size, std::uint16_t offset_width);

// The viewer's dialog, or an empty element while there is no viewer.
Element hex_viewer(const app::FileManager& fm);

}  // namespace view

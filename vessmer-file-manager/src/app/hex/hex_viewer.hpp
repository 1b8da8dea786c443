// The hex viewer's handling: opening it on a side's cursor file, the read's answer, the dump's
// scroll reports, and the keys that scroll the dump.
#pragma once

#include <optional>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-file-manager/src/app/update.hpp"

namespace toolkit {
struct ScrollViewport;
}  // namespace toolkit

namespace app {

// Opens the viewer and starts its read, takes a read's answer while it is the current one, or
// keeps where the dump is scrolled to.
[[nodiscard]] Task hex_viewer_message(FileManager& fm, hex::HexAction& action);

// The scroll report the dump's area sends, as the viewer's message takes it.
[[nodiscard]] hex::Scrolled hex_scrolled(const toolkit::ScrollViewport& viewport);

}  // namespace app

namespace hex {

// Scrolls the dump to the vertical offset, the sideways offset kept; the area's report of
// where it ended comes back as the viewer's scrolled message.
[[nodiscard]] app::Task scroll_to(float y);

// With a loaded dump: the scroll of ↑ ↓, Page Up / Down, Home and End, clamped to the dump;
// nothing for any other key, which the key handling passes on.
[[nodiscard]] std::optional<app::Task> key_scroll(const app::FileManager& fm,
                                                  const toolkit::Key& key);

}  // namespace hex

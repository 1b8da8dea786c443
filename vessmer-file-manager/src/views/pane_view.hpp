// One pane as drawn: the toolbar, the location band, the listing with its columns in a scroll
// area, and the status line, in the pane's frame.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/views/blocks.hpp"

namespace pane {
struct Pane;
}

namespace view {

// "can: …" and, when some are missing, " · not offered: …", in the capabilities' order.
[[nodiscard]] std::string capabilities_text(provider::Capabilities capabilities);
// How strongly the listing's scroll bars show: 0 before any scroll, 1 for 0.7 s after one,
// then fading to 0 at 1.2 s.
[[nodiscard]] float scroll_bar_visibility(
    std::optional<std::chrono::steady_clock::time_point> scrolled_at,
    std::chrono::steady_clock::time_point now);
// The band's text: the kind's prefix and the location's display text.
[[nodiscard]] std::string location_text(const provider::ProviderLocation& location);
// "Loading…", "{} items" (hidden entries counted only while shown) or "Could not load: {}".
[[nodiscard]] std::string status_text(const pane::Pane& pane);

// The drawn widths of the listing's columns (0 for a hidden one) for the width it has: the
// stored widths × s, the Name column taking what is left over.
struct ColumnLayout {
  std::array<float, 5> width{};
  float total = 0;
};
[[nodiscard]] ColumnLayout column_layout(const app::FileManager& fm, float width);
// The width the band and the listing have inside one pane frame of the File Manager's area.
[[nodiscard]] float band_width(const app::FileManager& fm);
[[nodiscard]] float listing_width(const app::FileManager& fm);
// The location band's height: 18 × s, at least the line of its text.
[[nodiscard]] float band_height(float text_size);
// Every entry row's height at text size t.
[[nodiscard]] float row_height(float text_size);

// The toolbar's buttons in order, each with its tooltip and, while it can apply, its message.
struct ToolButton {
  icons::Icon icon;
  std::string tip;
  std::optional<Message> message;
  bool danger = false;
};
[[nodiscard]] std::vector<ToolButton> toolbar_buttons(const app::FileManager& fm, app::Side side);
// "fm-pane-tool-left-0" and on: the box of the side's toolbar button at that place in order.
[[nodiscard]] std::string toolbar_button_id(app::Side side, std::size_t index);
// "fm-pane-toolbar-scroll-left", "fm-pane-toolbar-scroll-right": the toolbar's sideways scroll.
[[nodiscard]] std::string toolbar_scroll_id(app::Side side);

Element toolbar_separator(Color color, float scale);
Element location_band(const app::FileManager& fm, app::Side side, float width);
Element pane_listing(const app::FileManager& fm, app::Side side, float width);
Element pane_frame(const app::FileManager& fm, app::Side side);

}  // namespace view

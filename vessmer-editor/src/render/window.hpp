// The whole content of an editor window, built from the state on every frame: the menu bar
// row, the workspace sidebar with its resize divider, the tab strip, the panes or the start
// page, the find bar and the status bar, the window-wide pointer area, the hover card and the
// overlays; and, apart, the dialog layer, which the caller draws above everything else.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

struct WindowView {
  Element window;
  std::optional<Element> dialog;  // nothing while no dialog is open
};

WindowView window_view(const editor_app::EditorApp& app);

// While the active tab is a host's: the tab strip above the host's `placeholder`, the ":"
// command line while one is typed, and the overlays; no panes, bars, sidebar or hover card.
WindowView host_tab_window_view(const editor_app::EditorApp& app, Element placeholder);

// The editor's parts of a host tab, for a host that lays its own content out between them:
// the tab strip above it, the ":" line below it while one is typed, the overlays over both in
// the order they are stacked, and the dialog layer for the whole window.
struct HostTabParts {
  Element tab_strip;
  std::optional<Element> command_line;
  std::vector<Element> overlays;
  std::optional<Element> dialog;
};
HostTabParts host_tab_parts(const editor_app::EditorApp& app);

// What the card under the pointer says: a mnemonic's or keyword's reference, or the register a
// "$" address names on the window's machine. Nothing in most frames.
struct HoverCard {
  std::string title;
  std::vector<std::string> lines;
  friend bool operator==(const HoverCard&, const HoverCard&) = default;
};
std::optional<HoverCard> hover_card(const editor_app::EditorApp& app);

}  // namespace editor_render

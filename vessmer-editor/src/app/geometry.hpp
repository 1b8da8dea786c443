// The grid every pane is drawn on: visible rows, text columns, bytes per byte-view row and
// the byte view's font, from the window size, the zoom and the pane's place in its split
// tree; the drag-past-the-edge scroll speed; keeping a comparison's two sides aligned; and
// the small queries and hand-overs between the host and the editor's layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vessmer-diff/src/lib.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

// Until the window reports its size.
inline constexpr std::size_t kColumnsBeforeResize = 80;
inline constexpr std::size_t kBytesPerRowBeforeResize = 8;
inline constexpr float kByteFontBeforeResize = 18;

// The chrome grows half as fast as the text above the base size of 15.
float chrome_scale(float font_size);
// Pixels above and below the text rows: tab strip, status bar, bars.
float chrome_height(float font_size);
float menu_bar_height(const EditorApp& app);

// Stores every document leaf's visible rows; nothing while the window height is unknown. A
// top/bottom split gives each side its share of the rows.
void recompute_rows(EditorApp& app);
void set_menu_bar_shown(EditorApp& app, bool shown);
// Stores a new window size and recomputes the rows.
void set_window_size(EditorApp& app, float width, float height);

std::size_t pane_text_columns(const EditorApp& app, const EditorPane& pane);
std::size_t bytes_per_row(const EditorApp& app, const EditorPane& pane);
float byte_font_size(const EditorApp& app, const EditorPane& pane);
void fit_explorer_rows(EditorApp& app);

// Signed pixels per tick while a selection is dragged past the focused pane's edge; 0 when
// nothing scrolls.
float drag_scroll_speed(const EditorApp& app);
std::pair<bool, float> pending_scroll(const EditorApp& app);

// One run of the line diff between a comparison's two sides.
using diff::DiffOp;
using diff::DiffTag;
// The row of the other side that corresponds to row `r` of the side given (true: the
// current side, whose ranges are the ops' new ranges).
std::size_t follow_row(const std::vector<DiffOp>& ops, bool focused_is_current, std::size_t r);
// Moves the focused comparison pane's partner to the corresponding row.
void follow_comparison_scroll(EditorApp& app);

bool modal_owns_typing(const EditorApp& app);
// Whether the focused text pane should ask for input-method composition at its caret.
bool ime_requested(const EditorApp& app);

bool syntax_pending(const EditorApp& app);
std::optional<std::vector<std::pair<std::string, std::string>>> comparison_rows(
    const EditorApp& app);
std::optional<std::string> comparison_baseline(const EditorApp& app);

void load_config_or_default(EditorApp& app);
void set_host_folders(EditorApp& app, std::vector<HostFolder> folders);
void set_compare_repository(EditorApp& app, std::optional<CompareRepository> repository);
// The host's workspaces, in its order, for the sidebar's chooser and Previous/Next Workspace.
void set_workspace_list(EditorApp& app, std::vector<WorkspaceChoice> list);
void request_workspace_switch(EditorApp& app, std::uint64_t workspace);
void set_keyboard_owner(EditorApp& app, bool owns);

}  // namespace editor_app

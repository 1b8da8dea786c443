// The tab strip's messages: selecting and dragging tabs and groups, collapsing and
// ungrouping, the colour popup, renaming in the strip, new and closed tabs, and scrolling.
#pragma once

#include <cstdint>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// Kinds of the strip item under a dragged tab, and what their id names.
inline constexpr std::uint32_t kDropOnTab = 0;       // the tab's index
inline constexpr std::uint32_t kDropOnGroup = 1;     // the group's id (its header)
inline constexpr std::uint32_t kDropBeforeItem = 2;  // the strip position the gap comes before

inline constexpr const char* kStripRenameInput = "editor-strip-rename";
inline constexpr const char* kTabStripScrollable = "editor-tab-strip";

// What the colour popup's palette holds: the group palette for a group, else the tab palette.
std::size_t colour_slots(const EditorApp& app, const ColourPicker& picker);

// The left button went up: the drag and the drop target are taken, and a drop that moves
// something is applied and persisted. Whether the tab list changed.
bool end_strip_drag(EditorApp& app);

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::SelectTab& x);
Task handle(EditorApp& app, message::GroupPressed& x);
Task handle(EditorApp& app, message::DropTargetEntered& x);
Task handle(EditorApp& app, message::DropTargetLeft& x);
Task handle(EditorApp& app, message::ToggleGroupCollapsed& x);
Task handle(EditorApp& app, message::UngroupAllTabs& x);
Task handle(EditorApp& app, message::OpenColorPicker& x);
Task handle(EditorApp& app, message::ColorPickerMove& x);
Task handle(EditorApp& app, message::ColorPickerAccept& x);
Task handle(EditorApp& app, message::SetColor& x);
Task handle(EditorApp& app, message::CloseColorPicker& x);
Task handle(EditorApp& app, message::BeginStripRename& x);
Task handle(EditorApp& app, message::StripRenameInput& x);
Task handle(EditorApp& app, message::CommitStripRename& x);
Task handle(EditorApp& app, message::CancelStripRename& x);
Task handle(EditorApp& app, message::CancelRenames& x);
Task handle(EditorApp& app, message::NewTab& x);
Task handle(EditorApp& app, message::CloseTab& x);
Task handle(EditorApp& app, message::ScrollTabStrip& x);
Task handle(EditorApp& app, message::StripAutoScroll& x);

}  // namespace editor_app::arms

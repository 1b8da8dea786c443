// The window's layout as a stored session, and a stored session applied to the window.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/session/records.hpp"

namespace editor_app {

// The window's tabs, panes, groups and colours; it never fails and changes nothing.
session::EditorSession session_snapshot(const EditorApp& app);
// One node of a tab's pane tree; nothing when the node holds nothing worth restoring.
std::optional<session::PaneConfig> snapshot_pane_tree(const EditorApp& app, const PaneTree& node,
                                                      PaneId focused);

// The host's page texts by name (nothing when the page is no longer offered), and whether a
// host tab key is still its own.
using PageLookup = std::function<std::optional<std::string>(std::string_view name)>;
using HostTabFilter = std::function<bool(std::string_view key)>;

// Rebuilds the window from the session: files start loading and their carets and scroll wait
// for the text; pages come from the lookup; what cannot be restored is dropped, never faked.
// A session of which nothing can be kept leaves the window's tabs as they were.
void restore_session_with_pages(EditorApp& app, const session::EditorSession& session,
                                const PageLookup& pages, const HostTabFilter& host_tabs);

// Builds one tab's pane tree; documents made for a path are shared through `by_path` across
// the tabs of one restore, and `focused` receives the last leaf marked focused.
std::optional<PaneTree> restore_pane_tree(EditorApp& app, const session::PaneConfig& config,
                                          std::map<std::string, DocumentId>& by_path,
                                          std::optional<PaneId>& focused, const PageLookup& pages);

}  // namespace editor_app

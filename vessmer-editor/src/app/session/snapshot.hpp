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

// The host's page texts by name (nothing when the page is no longer offered), whether a
// host tab key is still its own, and whether a page it does not offer yet may still come.
using PageLookup = std::function<std::optional<std::string>(std::string_view name)>;
using HostTabFilter = std::function<bool(std::string_view key)>;
using PageAwaited = std::function<bool(std::string_view name)>;

// Rebuilds the window from the session: files start loading and their carets and scroll wait
// for the text; pages come from the lookup, and a page the host awaits is shown loading until
// `fill_awaited_pages`; what cannot be restored is dropped, never faked. A session of which
// nothing can be kept leaves the window's tabs as they were.
void restore_session_with_pages(EditorApp& app, const session::EditorSession& session,
                                const PageLookup& pages, const HostTabFilter& host_tabs,
                                const PageAwaited& awaited = nullptr);

// Whether a restored page still waits for its text.
[[nodiscard]] bool awaits_pages(const EditorApp& app);
// Gives each waiting page its text from the lookup, with the caret and scroll it was stored
// with; the panes of a page the lookup has not are closed, as a restore drops such a page.
void fill_awaited_pages(EditorApp& app, const PageLookup& pages);

// Builds one tab's pane tree; documents made for a path are shared through `by_path` across
// the tabs of one restore, and `focused` receives the last leaf marked focused.
std::optional<PaneTree> restore_pane_tree(EditorApp& app, const session::PaneConfig& config,
                                          std::map<std::string, DocumentId>& by_path,
                                          std::optional<PaneId>& focused, const PageLookup& pages,
                                          const PageAwaited& awaited = nullptr);

}  // namespace editor_app

// The frame around every message: note the strip, dispatch, then the bookkeeping that follows
// every update once (input state of host tabs, listings, syntax, folds, pruning, reveal).
#include <algorithm>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/frame.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/syntax_requests.hpp"
#include "vessmer-editor/src/fold/panes.hpp"

namespace editor_app {

namespace {

// Where the active tab stands in the strip. Without groups the strip is the tabs in their
// order, so a typed key need not lay the strip out to learn it.
std::optional<std::size_t> strip_position(const EditorApp& app) {
  const auto& tabs = app.tabs.tabs;
  // An active index past the end, as with no tabs, has no position.
  if (app.tabs.active >= tabs.size()) return std::nullopt;
  if (std::ranges::none_of(tabs, [](const auto& tab) { return tab.group.has_value(); }))
    return app.tabs.active;
  return app.tabs.active_strip_position();
}

}  // namespace

// Must be taken before the message is dispatched, since strip_must_reveal compares it with the
// state afterwards. The active tab's id is copied, so it stays usable when that tab is closed.
FrameNote note_frame(const EditorApp& app) {
  FrameNote note;
  note.strip_position = strip_position(app);
  note.tab_count = app.tabs.tabs.size();
  note.active_index = app.tabs.active;
  if (app.tabs.active < app.tabs.tabs.size()) note.active_id = app.tabs.tabs[app.tabs.active].id;
  return note;
}

// Closing another tab must not scroll the strip. With five ungrouped tabs and index 3 active,
// closing the first moves the active tab to 2, but its id is unchanged, so the answer is false.
// When no tab was lost, a changed position alone asks for a reveal.
bool strip_must_reveal(const FrameNote& before, const EditorApp& app) {
  const std::size_t count = app.tabs.tabs.size();
  if (count < before.tab_count) {
    const bool valid = app.tabs.active < count;
    const bool before_valid = before.active_id.has_value();
    // Having no active tab both before and after also counts as the same tab.
    const bool same_tab =
        valid == before_valid && (!valid || app.tabs.tabs[app.tabs.active].id == *before.active_id);
    if (same_tab) return false;
  }
  return strip_position(app) != before.strip_position;
}

void prune_pending_for_closed_panes(EditorApp& app) {
  if (!app.pending_reads.empty()) {
    // The map is moved out while it is filtered because the predicate receives the whole `app`.
    // During the pass `app.pending_reads` is empty.
    auto reads = std::move(app.pending_reads);
    app.pending_reads.clear();
    std::erase_if(reads, [&](const auto& entry) { return !read_still_wanted(app, entry.second); });
    app.pending_reads = std::move(reads);
  }
  if (!app.pending_positions.empty()) {
    auto positions = std::move(app.pending_positions);
    app.pending_positions.clear();
    for (auto it = positions.begin(); it != positions.end();) {
      auto& waiting = it->second;
      // Positions whose pane is gone are dropped first; the entry itself goes when no tab shows
      // its key or no position is left.
      if (any_tab_shows(app, it->first)) {
        std::erase_if(waiting,
                      [&](const PendingPosition& p) { return !any_tab_has_pane(app, p.pane); });
      }
      if (!any_tab_shows(app, it->first) || waiting.empty()) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = positions.erase(it);
      } else {
        ++it;
      }
    }
    app.pending_positions = std::move(positions);
  }
}

// Covers background tabs too, not just the active one; tabs without a pane tree are skipped.
void refresh_tree_folds(EditorApp& app) {
  for (auto& tab : app.tabs.tabs) {
    if (PaneTree* tree = tab.content.tree())
      editor_fold::sync_panes(*tree, app.documents, app.indent_width);
  }
}

Task update(EditorApp& app, EditorMessage message) {
  const FrameNote before = note_frame(app);
  Task task = dispatch(app, std::move(message));
  // Tested after dispatch, since the message may have switched tabs. A pointer press or drag does
  // not survive into a host tab, nor a host command line out of one.
  if (active_host_tab(app)) {
    app.pointer_press.reset();
    app.drag_selecting = false;
  } else {
    app.host_command_line.reset();
  }
  queue_explorer_listings(app);
  request_syntax(app);
  refresh_tree_folds(app);
  prune_pending_for_closed_panes(app);
  // Raised before reveal_active_tab is called, so the flag is already up in the same update.
  if (strip_must_reveal(before, app)) app.tabs.reveal_pending = true;
  Task reveal = reveal_active_tab(app);
  return std::move(task).and_also(std::move(reveal));
}

}  // namespace editor_app

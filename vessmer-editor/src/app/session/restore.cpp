// Applying a stored session to a window.
#include <algorithm>
#include <cmath>
#include <set>

#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/frame.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/helper_answers.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/session/snapshot.hpp"

namespace editor_app {
namespace {

using session::EditorLeaf;
using session::PaneConfig;
using vessmer_text::CharOffset;

// Builds one pane and the document it shows, or returns nothing when the leaf is to be dropped.
// Drops are decided before a document or pane is created, so they leave nothing behind in the app.
// When several leaves are marked focused, the last one restored wins.
std::optional<PaneTree> restore_leaf(EditorApp& app, const EditorLeaf& leaf,
                                     std::map<std::string, DocumentId>& by_path,
                                     std::optional<PaneId>& focused, const PageLookup& pages,
                                     const PageAwaited& awaited) {
  if (leaf.host) return std::nullopt;  // host tabs are the caller's
  DocumentId document = 0;
  bool page = false;
  bool waits = false;
  if (leaf.path) {
    // Leaves with the same path share one document, so the file is queued for reading once and
    // both panes show the same text.
    if (const auto shared = by_path.find(*leaf.path); shared != by_path.end()) {
      document = shared->second;
    } else {
      const Path path(*leaf.path);
      document = insert_document(app, file_document(path));
      // The document is inserted first because the queued read carries its id, which tells the
      // arriving text where to go.
      queue_interactive_read(app, path, read_purpose::OpenDocument{path, document, false});
      by_path.emplace(*leaf.path, document);
    }
  } else if (leaf.doc) {
    const std::optional<std::string> markdown = pages ? pages(*leaf.doc) : std::nullopt;
    // The host is asked whether the page is still to come only when it has no text for it now.
    waits = !markdown && awaited && awaited(*leaf.doc);
    if (!markdown && !waits) return std::nullopt;  // a page the host no longer offers is dropped
    document = make_page_document(app, *leaf.doc, markdown.value_or("")).first;
    // A page still to come is shown loading, and the host fills it (fill_awaited_pages).
    if (waits) app.documents.at(document).load_state = load_state::Loading{};
    page = true;
  } else {
    document = add_text_document(app, document_from_text(""), std::nullopt);
  }

  EditorPane pane =
      new_pane_leaf(app, document, static_cast<std::size_t>(leaf.scroll), 0, 40, std::nullopt);
  if (leaf.focused) focused = pane.id;
  if (leaf.path || waits) {
    // The text is not there yet: its arrival places caret and scroll, clamped to it.
    app.pending_positions[document].push_back(PendingPosition{
        static_cast<std::size_t>(leaf.caret), pane.id, static_cast<std::size_t>(leaf.scroll)});
  }
  if (page) {
    app.rendered_panes.insert(pane.id);
    // Only a finite offset above zero is remembered; otherwise the pane has no entry and no offset
    // to return to.
    if (leaf.doc_scroll && std::isfinite(*leaf.doc_scroll) && *leaf.doc_scroll > 0) {
      app.preview_offsets[pane.id] = *leaf.doc_scroll;
    }
  }
  if (const auto* text = app.documents.at(document).text()) {
    // Text that is already present may be shorter than when the session was stored: a caret at 500
    // in 120 characters lands at 120. The clamp keeps the range valid, so the result can be
    // dereferenced.
    const CharOffset caret{std::min<std::uint64_t>(leaf.caret, text->len_chars())};
    pane.selection = *text->check_range(caret, caret);
  }
  // Ranges are found when the folds are next computed for the loaded text.
  std::vector<std::uint64_t> lines = leaf.folds;
  // Stored fold lines may be unsorted or repeated: 7, 3, 7 becomes 3, 7, giving one collapsed fold
  // per line.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  for (std::uint64_t line : lines)
    pane.folds.collapsed.push_back(CollapsedFold{std::nullopt, line});
  return PaneTree::leaf(std::move(pane));
}

}  // namespace

// Restores the tree depth first, first half before second. A split that loses one half is replaced
// by the other, and one that loses both yields nothing, so a dropped leaf never leaves an empty
// side.
std::optional<PaneTree> restore_pane_tree(EditorApp& app, const PaneConfig& config,
                                          std::map<std::string, DocumentId>& by_path,
                                          std::optional<PaneId>& focused, const PageLookup& pages,
                                          const PageAwaited& awaited) {
  if (const auto* leaf = std::get_if<EditorLeaf>(&config.node)) {
    return restore_leaf(app, *leaf, by_path, focused, pages, awaited);
  }
  const auto& split = std::get<session::Split>(config.node);
  auto first = restore_pane_tree(app, split.halves[0], by_path, focused, pages, awaited);
  auto second = restore_pane_tree(app, split.halves[1], by_path, focused, pages, awaited);
  if (!first) return second;
  if (!second) return first;
  const auto axis =
      split.axis == session::SplitAxis::LeftRight ? panel::Axis::LeftRight : panel::Axis::TopBottom;
  return PaneTree::split(axis, std::move(*first), std::move(*second));
}

// Works in two stages: the stored tabs are first built aside in a list, and the window's own tabs
// are replaced only if at least one of them survives. An empty session, or one whose tabs are all
// dropped, leaves the current tabs in place.
void restore_session_with_pages(EditorApp& app, const session::EditorSession& session,
                                const PageLookup& pages, const HostTabFilter& host_tabs,
                                const PageAwaited& awaited) {
  if (session.tabs.empty()) return;
  struct Kept {
    EditorTab tab;
    std::optional<tabs::GroupId> group;
    std::optional<std::uint64_t> colour;
    std::optional<std::string> host_key;
  };
  std::vector<Kept> kept;
  std::map<std::string, DocumentId> by_path;
  std::set<std::string> host_keys;
  std::size_t active = 0;
  for (std::size_t i = 0; i < session.tabs.size(); ++i) {
    const session::TabConfig& config = session.tabs[i];
    const auto* single = std::get_if<EditorLeaf>(&config.panes.node);
    if (single != nullptr && single->host) {
      const std::string& key = *single->host;
      // A host tab needs the filter's consent and a key not seen before. The key is recorded last,
      // so a refused one is not marked as used.
      if (!host_tabs || !host_tabs(key) || !host_keys.insert(key).second) continue;
      kept.push_back(Kept{EditorTab{HostLeaf{}, config.title, 0, true}, config.group_id,
                          config.color_slot, key});
    } else {
      std::optional<PaneId> focused;
      auto tree = restore_pane_tree(app, config.panes, by_path, focused, pages, awaited);
      if (!tree) continue;
      // Without a focused leaf the first pane in the tree takes the focus.
      const PaneId focus = focused ? *focused : panel::leaf_ids(*tree).front();
      kept.push_back(Kept{EditorTab{std::move(*tree), config.title, focus, true}, config.group_id,
                          config.color_slot, std::nullopt});
    }
    // Translates the stored active index to the kept list, where dropped tabs no longer count.
    // With active tab 2 and tab 1 dropped, tabs 0 and 2 are kept and the result is 1. If the
    // active tab itself is dropped, the nearest kept tab before it is used, or the first one when
    // there is none.
    if (i <= session.active_tab) active = kept.size() - 1;
  }
  if (kept.empty()) {
    prune_pending_for_closed_panes(app);
    return;
  }

  std::vector<DocumentId> previous;
  // The restored documents are already in the map, so this list holds them as well as the old
  // ones; the check against the new tabs below tells them apart. Copying the ids also lets
  // documents be released without disturbing a walk over the map.
  for (const auto& [id, document] : app.documents) previous.push_back(id);

  Tabs fresh;
  for (const session::GroupConfig& stored : session.groups) {
    // The first group with a given id wins, so each id names a single group.
    const bool repeated = std::any_of(fresh.groups.begin(), fresh.groups.end(),
                                      [&](const tabs::TabGroup& g) { return g.id == stored.id; });
    if (repeated) continue;
    fresh.groups.push_back(tabs::TabGroup{stored.last_active, stored.name, stored.id,
                                          static_cast<unsigned>(stored.color_slot),
                                          stored.collapsed});
  }
  // New groups get ids above every restored one: groups 2 and 5 give 6, and no groups give 0.
  fresh.next_group_id = 0;
  for (const tabs::TabGroup& g : fresh.groups) {
    fresh.next_group_id = std::max<tabs::GroupId>(fresh.next_group_id, g.id + 1);
  }
  // Both maps are keyed by tab id, so the old tabs' entries must go before the new tabs, with ids
  // from the fresh list, are entered.
  app.host_tabs.clear();
  app.tab_colours.clear();
  for (Kept& k : kept) {
    const TabId id = fresh.push(std::move(k.tab), k.group);
    if (k.host_key) app.host_tabs.emplace(id, std::move(*k.host_key));
    if (k.colour) app.tab_colours.emplace(id, static_cast<unsigned>(*k.colour));
  }
  fresh.activate(std::min(active, fresh.tabs.size() - 1));
  fresh.reveal_pending = true;
  app.tabs = std::move(fresh);

  // The documents the old tabs showed go unless a save still holds them.
  for (DocumentId id : previous) {
    // This must follow the swap of the tabs: before it, the old tabs would still show their
    // documents and the restored ones would seem unused.
    if (!any_tab_shows(app, id)) release_document(app, id);
  }
  forget_closed_panes(app);
  recompute_rows(app);
  prune_pending_for_closed_panes(app);
}

namespace {

// The name alone is not enough, since a filled page keeps it; the loading state is what ends when
// the text arrives.
bool awaited_page(const EditorDocument& document) {
  return document.page_name && std::holds_alternative<load_state::Loading>(document.load_state);
}

}  // namespace

bool awaits_pages(const EditorApp& app) {
  return std::ranges::any_of(app.documents,
                             [](const auto& entry) { return awaited_page(entry.second); });
}

// Settles every waiting page in one call: a page the lookup answers gets its text, and one it does
// not answer has its panes closed. An empty lookup therefore closes them all.
void fill_awaited_pages(EditorApp& app, const PageLookup& pages) {
  std::vector<DocumentId> waiting;
  for (const auto& [id, document] : app.documents)
    if (awaited_page(document)) waiting.push_back(id);
  // The ids are gathered before any work because closing panes and adding tabs can change the
  // document map; sorting them makes the order independent of the map's.
  std::ranges::sort(waiting);
  for (DocumentId id : waiting) {
    EditorDocument& document = app.documents.at(id);
    if (const auto markdown = pages ? pages(*document.page_name) : std::nullopt) {
      document.content = document_from_text(*markdown);
      // The revision is taken from the text just installed, so the filled page starts out as saved
      // rather than edited.
      document.saved_revision = document.text()->revision();
      document.load_state = load_state::Loaded{};
      // Caret and scroll were held back at restore and can be placed only now that there is text.
      apply_pending_positions(app, id);
      continue;
    }
    // Pane ids are collected first, since closing a pane alters the trees being walked.
    std::vector<PaneId> shown;
    for (const auto& tab : app.tabs.tabs) {
      if (const PaneTree* tree = tab.content.tree()) {
        for_each_leaf(*tree, [&](const EditorPane& pane) {
          if (pane.document == id) shown.push_back(pane.id);
        });
      }
    }
    // Closing the last pane that shows it lets the document go. The window never has zero
    // tabs: when the page was all it showed, a Start Page takes its place.
    for (PaneId pane : shown) {
      // Checked anew for each pane, because earlier closes shrink the tree. If the only tab shows
      // the page in two panes, the first close leaves one pane and needs no replacement; before
      // the second, the new tab is added.
      const PaneTree* only =
          app.tabs.tabs.size() == 1 ? app.tabs.tabs.front().content.tree() : nullptr;
      if (only != nullptr && panel::leaf_ids(*only).size() == 1) new_untitled_tab(app);
      static_cast<void>(close_pane(app, close_target::Pane{pane}));
    }
  }
  prune_pending_for_closed_panes(app);
}

}  // namespace editor_app

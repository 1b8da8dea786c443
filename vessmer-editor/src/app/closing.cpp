/*
 * Closes panes and tabs, holding back when dirty documents would be affected. request_close looks
 * up the pane tree that holds the target and, if a document in it is dirty, parks the target in
 * pending_close; otherwise it goes straight to close_pane. close_pane leaves host tabs to the
 * host, passes a whole tab or a tab's only pane to close_tab, and otherwise takes one leaf out of
 * its tree. After a removal the document map and the per-pane records are swept against the tabs
 * that remain.
 */
#include "vessmer-editor/src/app/closing.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace editor_app {
namespace {

// Documents that no pane shows and no save holds leave the map.
void drop_unshown_documents(EditorApp& app) {
  // The sweep looks at the tabs as they are now, so the pane or tab must already be gone when it
  // runs. A document with a pending save stays in the map even though no pane shows it.
  std::erase_if(app.documents, [&](const auto& entry) {
    const bool saving =
        std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                    [&](const auto& s) { return s.second.document == entry.first; });
    return !saving && !any_tab_shows(app, entry.first);
  });
  std::erase_if(app.start_panes, [&](PaneId p) { return !any_tab_has_pane(app, p); });
  std::erase_if(app.rendered_panes, [&](PaneId p) { return !any_tab_has_pane(app, p); });
  std::erase_if(app.preview_offsets,
                [&](const auto& e) { return !any_tab_has_pane(app, e.first); });
}

// A user's close of a host tab goes to the host.
bool request_host_tab_close(EditorApp& app, const CloseTarget& target) {
  const auto* tab = std::get_if<close_target::Tab>(&target);
  if (tab == nullptr) return false;
  const auto found = app.host_tabs.find(tab->id);
  if (found == app.host_tabs.end()) return false;
  app.host_request = host_request::CloseHostTab{found->second};
  return true;
}

// With `only` set, one pane decides; without it, all leaves of the tree count. A pane whose
// document is not in the map counts as clean.
bool shows_unsaved_work(const EditorApp& app, const PaneTree& tree, std::optional<PaneId> only) {
  bool dirty = false;
  for_each_leaf(tree, [&](const EditorPane& pane) {
    if (only && pane.id != *only) return;
    const auto found = app.documents.find(pane.document);
    dirty = dirty || (found != app.documents.end() && found->second.is_dirty());
  });
  return dirty;
}

}  // namespace

Task close_tab(EditorApp& app, std::size_t index) {
  if (index >= app.tabs.tabs.size()) return Task::none();
  if (app.embedded && app.tabs.tabs.size() == 1 && is_blank(app)) return Task::none();
  // The id is read before the removal, because afterwards `index` names another tab or none.
  const TabId id = app.tabs.tabs[index].id;
  app.tabs.remove(index);
  app.tab_colours.erase(id);
  app.host_tabs.erase(id);
  drop_unshown_documents(app);
  // Removing the last tab leaves the list empty for a moment, so a start page is put in at once,
  // even when the window is asked to close.
  if (app.tabs.tabs.empty()) {
    new_untitled_tab(app);
    if (!app.embedded) app.host_request = host_request::CloseWindow{};
  }
  return Task::none();
}

Task close_pane(EditorApp& app, CloseTarget target) {
  if (request_host_tab_close(app, target)) return Task::none();
  if (const auto* tab = std::get_if<close_target::Tab>(&target)) {
    if (const auto index = app.tabs.index_of(tab->id)) return close_tab(app, *index);
    return Task::none();
  }
  const PaneId pane = std::get<close_target::Pane>(target).id;
  for (std::size_t i = 0; i < app.tabs.tabs.size(); ++i) {
    auto& tab = app.tabs.tabs[i];
    PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    // NotFound moves the search on to the next tab. OnlyPane means the tree cannot lose its last
    // leaf, so the whole tab goes instead.
    const auto outcome = panel::remove_leaf(*tree, pane);
    if (std::holds_alternative<panel::outcome::NotFound>(outcome)) continue;
    if (std::holds_alternative<panel::outcome::OnlyPane>(outcome)) return close_tab(app, i);
    // Focus moves only when the closed pane had it; closing a neighbour leaves the user where they
    // were.
    if (tab.content.focused == pane)
      tab.content.focused = std::get<panel::outcome::Removed>(outcome).focus;
    drop_unshown_documents(app);
    return Task::none();
  }
  return Task::none();
}

Task request_close(EditorApp& app, CloseTarget target) {
  // Waiting for a running save comes with the close guards.
  const PaneTree* tree = nullptr;
  std::optional<PaneId> only;
  if (const auto* tab = std::get_if<close_target::Tab>(&target)) {
    if (const auto index = app.tabs.index_of(tab->id)) tree = app.tabs.tabs[*index].content.tree();
  } else {
    only = std::get<close_target::Pane>(target).id;
    for (const auto& tab : app.tabs.tabs) {
      const PaneTree* t = tab.content.tree();
      if (t && panel::find_leaf(*t, *only)) tree = t;
    }
  }
  // An unknown target or a tab without a pane tree leaves `tree` null, and close_pane then handles
  // it without a question.
  if (tree != nullptr && shows_unsaved_work(app, *tree, only)) {
    app.pending_close = pending_question::CloseOf{target};
    return Task::none();
  }
  return close_pane(app, target);
}

}  // namespace editor_app

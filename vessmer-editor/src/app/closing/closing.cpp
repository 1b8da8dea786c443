/*
 * Carries out closes of tabs and panes and asks about unsaved work first. request_close sorts the
 * cases: a host tab goes to the host, the standalone window's last content becomes a window close,
 * and the rest asks only if documents that would lose their last pane are unsaved. close_pane does
 * the removal without asking, through close_tab when a whole tab goes, and then releases the
 * orphaned documents. orphaned_documents is the shared basis for the question and the release, and
 * it has to run while the closing panes are still in their trees.
 */
#include "vessmer-editor/src/app/closing.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/unsaved.hpp"

namespace editor_app {
namespace {

// A user's close of a host tab goes to the host, which decides whether and how it goes.
bool defer_host_tab_close(EditorApp& app, const CloseTarget& target) {
  const auto* tab = std::get_if<close_target::Tab>(&target);
  if (tab == nullptr) return false;
  const auto found = app.host_tabs.find(tab->id);
  if (found == app.host_tabs.end()) return false;
  app.host_request = host_request::CloseHostTab{found->second};
  return true;
}

std::vector<PaneId> tab_pane_ids(const EditorTab& tab) {
  std::vector<PaneId> ids;
  if (const PaneTree* tree = tab.tree()) panel::collect_leaf_ids(*tree, ids);
  return ids;
}

// Whether the request would close the standalone window's last content.
bool closes_last_content(const EditorApp& app, const CloseTarget& target) {
  // An embedded window outlives its content, so this case does not arise there. A pane target
  // qualifies only when it is the sole pane of the sole tab; with two panes side by side, closing
  // one is an ordinary close.
  if (app.embedded || app.tabs.tabs.size() != 1) return false;
  const auto& only = app.tabs.tabs.front();
  if (const auto* tab = std::get_if<close_target::Tab>(&target)) return only.id == tab->id;
  const std::vector<PaneId> ids = tab_pane_ids(only.content);
  return ids.size() == 1 && ids.front() == std::get<close_target::Pane>(target).id;
}

// Dirty documents that no tab shows are left out of the answer.
bool any_tab_document_dirty(const EditorApp& app) {
  return std::any_of(app.documents.begin(), app.documents.end(), [&](const auto& entry) {
    return entry.second.is_dirty() && any_tab_shows(app, entry.first);
  });
}

}  // namespace

Task close_tab(EditorApp& app, std::size_t index) {
  if (index >= app.tabs.tabs.size()) return Task::none();
  // A standalone window's last tab is not removed here; the close of the window takes its place,
  // and a running save can still refuse that. An embedded window gets a fresh start page before
  // the old tab goes, and `index` must still name the old tab after that push.
  if (app.tabs.tabs.size() == 1) {
    if (!app.embedded) return guard_close_while_saving(app, kCloseThisWindow);
    if (is_blank(app)) return Task::none();
    // The window never has zero tabs.
    new_untitled_tab(app);
  }
  const TabId id = app.tabs.tabs[index].id;
  app.tabs.remove(index);
  app.tab_colours.erase(id);
  app.host_tabs.erase(id);
  forget_closed_panes(app);
  // A drag under way must not outlive the tab list it began with.
  app.drag.reset();
  app.drop_target.reset();
  return Task::none();
}

Task close_pane(EditorApp& app, CloseTarget target) {
  if (defer_host_tab_close(app, target)) return Task::none();
  // Taken before any removal: once the panes are gone, orphaned_documents no longer finds them and
  // would return an empty list, and nothing would be released.
  const std::vector<DocumentId> orphaned = orphaned_documents(app, target);
  Task task = Task::none();
  if (const auto* tab = std::get_if<close_target::Tab>(&target)) {
    if (const auto index = app.tabs.index_of(tab->id)) task = close_tab(app, *index);
  } else {
    const PaneId pane = std::get<close_target::Pane>(target).id;
    for (std::size_t i = 0; i < app.tabs.tabs.size(); ++i) {
      auto& content = app.tabs.tabs[i].content;
      PaneTree* tree = content.tree();
      if (tree == nullptr || panel::find_leaf(*tree, pane) == nullptr) continue;
      const auto outcome = panel::remove_leaf(*tree, pane);
      if (std::holds_alternative<panel::outcome::OnlyPane>(outcome)) {
        task = close_tab(app, i);
      } else if (const auto* removed = std::get_if<panel::outcome::Removed>(&outcome)) {
        content.focused = removed->focus;
        forget_closed_panes(app);
      }
      // The loop has to stop here, since close_tab may have removed the tab that `content` and
      // `tree` point into.
      break;
    }
  }
  for (DocumentId document : orphaned) release_document(app, document);
  return task;
}

Task request_close(EditorApp& app, CloseTarget target) {
  if (defer_host_tab_close(app, target)) return Task::none();
  // Comes before the per-document question, because closing the last content means closing the
  // window, and the question should then speak of the window.
  if (closes_last_content(app, target)) {
    if (!any_tab_document_dirty(app)) return guard_close_while_saving(app, kCloseThisWindow);
    app.pending_close = pending_question::Close{false};
    return Task::none();
  }
  // A dirty document that another pane still shows stays open, so it is no reason to ask.
  std::vector<DocumentId> unsaved = orphaned_documents(app, target);
  retain_unsaved(unsaved, app);
  if (unsaved.empty()) return close_pane(app, target);
  app.pending_close = pending_question::CloseOf{target};
  return Task::none();
}

// Splits the documents of all panes into those in closing panes and those in panes that stay, then
// keeps the first group minus the second. Closing a tab with documents 4, 5, 4 while another tab
// shows 5 gives inside {4, 5, 4} and outside {5}, so the result is {4}.
std::vector<DocumentId> orphaned_documents(const EditorApp& app, const CloseTarget& target) {
  std::vector<PaneId> closing;
  if (const auto* tab = std::get_if<close_target::Tab>(&target)) {
    if (const auto index = app.tabs.index_of(tab->id))
      closing = tab_pane_ids(app.tabs.tabs[*index].content);
    // An unknown tab or one without a pane tree has no panes to close, so nothing is orphaned.
    if (closing.empty()) return {};
  } else {
    closing.push_back(std::get<close_target::Pane>(target).id);
  }
  std::vector<DocumentId> inside;
  std::vector<DocumentId> outside;
  for (const auto& tab : app.tabs.tabs) {
    const PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    for_each_leaf(*tree, [&](const EditorPane& pane) {
      const bool closes = std::find(closing.begin(), closing.end(), pane.id) != closing.end();
      (closes ? inside : outside).push_back(pane.document);
    });
  }
  std::vector<DocumentId> result;
  for (DocumentId document : inside) {
    if (std::find(outside.begin(), outside.end(), document) != outside.end()) continue;
    if (std::find(result.begin(), result.end(), document) != result.end()) continue;
    result.push_back(document);
  }
  return result;
}

bool tab_or_group_exists(const EditorApp& app, std::uint8_t kind, std::uint64_t id) {
  if (kind == 1) {
    return std::any_of(app.tabs.groups.begin(), app.tabs.groups.end(),
                       [&](const tabs::TabGroup& group) { return group.id == id; });
  }
  return app.tabs.index_of(id).has_value();
}

std::optional<DocumentId> focused_document_of_tab(const EditorApp& app, TabId tab) {
  const auto index = app.tabs.index_of(tab);
  if (!index) return std::nullopt;
  const EditorTab& content = app.tabs.tabs[*index].content;
  const PaneTree* tree = content.tree();
  if (tree == nullptr) return std::nullopt;
  const EditorPane* leaf = panel::find_leaf(*tree, content.focused);
  if (leaf == nullptr) return std::nullopt;
  return leaf->document;
}

bool tree_has_pane(const PaneTree& tree, PaneId pane) {
  return panel::find_leaf(tree, pane) != nullptr;
}

std::optional<unsigned> colour_slot_of(const EditorApp& app, std::uint8_t kind, std::uint64_t id) {
  if (kind == 1) {
    // A group carries its slot itself, so a group that exists has one; a tab's slot lives in
    // tab_colours, where a missing entry means no colour was set.
    for (const tabs::TabGroup& group : app.tabs.groups) {
      if (group.id == id) return group.color_slot;
    }
    return std::nullopt;
  }
  const auto found = app.tab_colours.find(id);
  if (found == app.tab_colours.end()) return std::nullopt;
  return found->second;
}

}  // namespace editor_app

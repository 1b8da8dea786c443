/*
 * Splits leaves, sets row budgets and answers which panes and documents the tabs' trees hold. The
 * walks recurse through splits and act at leaves, so a placeholder adds nothing. Questions about
 * the whole window run the tree walks over each tab, skipping tabs without a tree.
 */
#include "vessmer-editor/src/app/panes.hpp"

namespace editor_app {

void split_leaf(PaneTree& tree, PaneId id, panel::Axis axis, std::optional<EditorPane>& slot) {
  if (auto* split = std::get_if<panel::Split<EditorPane>>(&tree.node)) {
    split_leaf(*split->first, id, axis, slot);
    split_leaf(*split->second, id, axis, slot);
    return;
  }
  auto* leaf = std::get_if<panel::Leaf<EditorPane>>(&tree.node);
  if (leaf == nullptr || leaf->pane.id != id || !slot) return;
  // The pane is moved out and the slot reset, because a moved-from optional still counts as full.
  // The empty slot is what stops the rest of the walk from splitting again.
  EditorPane added = std::move(*slot);
  slot.reset();
  // The old leaf is taken out first, leaving a placeholder, because it becomes a child of the node
  // that replaces it here.
  PaneTree old = std::exchange(tree, PaneTree{panel::Placeholder{}});
  tree = PaneTree::split(axis, std::move(old), PaneTree::leaf(std::move(added)));
}

void set_leaf_rows(PaneTree& tree, std::size_t rows) {
  for_each_leaf(tree, [rows](EditorPane& pane) { pane.visible_rows = rows; });
}

bool shows_document(const PaneTree& tree, DocumentId document) {
  bool found = false;
  for_each_leaf(tree, [&](const EditorPane& pane) { found = found || pane.document == document; });
  return found;
}

bool any_tab_shows(const EditorApp& app, DocumentId document) {
  for (const auto& tab : app.tabs.tabs) {
    if (const PaneTree* tree = tab.content.tree(); tree && editor_app::shows_document(*tree, document))
      return true;
  }
  return false;
}

bool any_tab_has_pane(const EditorApp& app, PaneId pane) {
  for (const auto& tab : app.tabs.tabs) {
    if (const PaneTree* tree = tab.content.tree(); tree && panel::find_leaf(*tree, pane))
      return true;
  }
  return false;
}

// Call this after the closed panes have left their trees; a pane still found in a tab keeps its
// entries.
void forget_closed_panes(EditorApp& app) {
  std::erase_if(app.start_panes, [&](PaneId p) { return !any_tab_has_pane(app, p); });
  std::erase_if(app.rendered_panes, [&](PaneId p) { return !any_tab_has_pane(app, p); });
  std::erase_if(app.preview_offsets,
                [&](const auto& e) { return !any_tab_has_pane(app, e.first); });
}

namespace {

// Halves the share on the way down and writes `out` only at the wanted leaf. A pane in a
// top/bottom split inside a left/right split gets width 0.5 and height 0.5.
bool share_in(const PaneTree& tree, PaneId pane, PaneShare share, PaneShare& out) {
  if (const auto* leaf = std::get_if<panel::Leaf<EditorPane>>(&tree.node)) {
    if (leaf->pane.id != pane) return false;
    out = share;
    return true;
  }
  const auto* split = std::get_if<panel::Split<EditorPane>>(&tree.node);
  if (split == nullptr) return false;
  PaneShare inner = share;
  if (split->axis == panel::Axis::LeftRight) {
    inner.width /= 2;
  } else {
    inner.height /= 2;
  }
  return share_in(*split->first, pane, inner, out) || share_in(*split->second, pane, inner, out);
}

}  // namespace

std::optional<PaneShare> pane_share(const PaneTree& tree, PaneId pane) {
  PaneShare out;
  if (!share_in(tree, pane, PaneShare{}, out)) return std::nullopt;
  return out;
}

}  // namespace editor_app

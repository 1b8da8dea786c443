// Walks over the editor's pane trees that the shared tree code does not offer: splitting a
// leaf, storing a row budget into every leaf, visiting every leaf, and asking whether a tree
// shows a document. Every walk is depth first, `first` before `second`; a placeholder holds
// no pane.
#pragma once

#include <optional>
#include <utility>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

// Replaces the leaf `id` by a split {axis, the old leaf, the slot's leaf}, emptying the slot.
// A second leaf with the same id (never in a sound tree) finds the slot empty and stays; with
// no such leaf the tree is unchanged and the slot keeps its leaf for the caller.
void split_leaf(PaneTree& tree, PaneId id, panel::Axis axis, std::optional<EditorPane>& slot);

template <class Tree, class Visit>
void for_each_leaf(Tree& tree, Visit&& visit) {
  if (auto* leaf = std::get_if<panel::Leaf<EditorPane>>(&tree.node)) {
    visit(leaf->pane);
  } else if (auto* split = std::get_if<panel::Split<EditorPane>>(&tree.node)) {
    for_each_leaf(*split->first, visit);
    for_each_leaf(*split->second, visit);
  }
}

void set_leaf_rows(PaneTree& tree, std::size_t rows);
bool shows_document(const PaneTree& tree, DocumentId document);
// Whether any tab's tree shows the document.
bool any_tab_shows(const EditorApp& app, DocumentId document);
// Whether any tab's tree holds the pane.
bool any_tab_has_pane(const EditorApp& app, PaneId pane);
// Drops what the window keeps per pane (start pages, rendered pages, preview scroll offsets) for
// panes no tab holds any more.
void forget_closed_panes(EditorApp& app);

// The share of the window width the pane gets in this tree: halved for every left/right
// split above it, and (for rows) halved for every top/bottom split above it.
struct PaneShare {
  float width = 1;
  float height = 1;
};
std::optional<PaneShare> pane_share(const PaneTree& tree, PaneId pane);

}  // namespace editor_app

#include "vessmer-editor/src/fold/panes.hpp"

#include <variant>

#include "vessmer-editor/src/fold/fold_map.hpp"

namespace {

template <class F>
void for_each_leaf(editor_app::PaneTree& tree, const F& f) {
  if (auto* leaf = std::get_if<panel::Leaf<editor_app::EditorPane>>(&tree.node)) {
    f(leaf->pane);
  } else if (auto* split = std::get_if<panel::Split<editor_app::EditorPane>>(&tree.node)) {
    for_each_leaf(*split->first, f);
    for_each_leaf(*split->second, f);
  }
}

}  // namespace

namespace editor_fold {

bool refresh_pane_folds(editor_app::EditorPane& pane, const TextDocument& text,
                        std::size_t tab_width) {
  // Folds of the document the pane showed before mean nothing in this one. A map not bound
  // to a document yet (0) belongs to the one the pane shows.
  if (pane.folds.document != pane.document) {
    if (pane.folds.document != 0) pane.folds = editor_app::FoldMap{};
    pane.folds.document = pane.document;
  }
  return refresh_folds(pane.folds, text, tab_width);
}

void sync_panes(
    editor_app::PaneTree& tree,
    const std::unordered_map<editor_app::DocumentId, editor_app::EditorDocument>& documents,
    std::size_t tab_width) {
  for_each_leaf(tree, [&](editor_app::EditorPane& pane) {
    const auto found = documents.find(pane.document);
    if (found == documents.end()) return;
    const editor_app::EditorDocument& document = found->second;

    // Folds apply to a loaded text document only.
    const TextDocument* text = document.text();
    if (text == nullptr ||
        !std::holds_alternative<editor_app::load_state::Loaded>(document.load_state))
      return;
    refresh_pane_folds(pane, *text, tab_width);
    if (pane.folds.collapsed.empty()) return;
    if (const auto caret = text->offset_to_position(pane.caret()))
      reveal_line(pane.folds, caret->line);
    for (const auto& [first, last] : pane.folds.hidden) {
      if (pane.top_line < first || pane.top_line > last) continue;
      pane.top_line = first == 0 ? 0 : first - 1;
      pane.top_segment = 0;
      // The scroll adjustment goes with every change of the top line.
      pane.row_offset = 0;
      break;
    }
  });
}

}  // namespace editor_fold

namespace panel {

void set_leaf_rows(editor_app::PaneTree& tree, std::size_t rows) {
  for_each_leaf(tree, [&](editor_app::EditorPane& pane) { pane.visible_rows = rows; });
}

void reset_leaf_hscroll(editor_app::PaneTree& tree) {
  for_each_leaf(tree, [](editor_app::EditorPane& pane) {
    pane.hscroll = 0;
    pane.top_segment = 0;
  });
}

}  // namespace panel

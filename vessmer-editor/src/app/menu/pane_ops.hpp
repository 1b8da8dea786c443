// Small operations on documents and panes under the names the dispatcher and the menus use:
// a fresh document pane, whether a tree shows a document, and the text for a document without
// a file to rename. The rest of their family lives where the work they serve is done: paths
// (`document_has_path`) with the path rules, the scan's texts with the comparison, a rename's
// status with the rename, leases with the external writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace editor_app {

// A fresh text pane for a document of the map: caret at 0, no folds, the next pane id. The
// pane leaf builder already does exactly this.
inline EditorPane new_document_pane(EditorApp& app, DocumentId document, std::size_t top_line,
                                    std::size_t hscroll, std::size_t visible_rows,
                                    std::optional<DiffLink> diff) {
  return new_pane_leaf(app, document, top_line, hscroll, visible_rows, diff);
}

}  // namespace editor_app

namespace panel {

inline bool shows_document(const editor_app::PaneTree& tree, editor_app::DocumentId document) {
  return editor_app::shows_document(tree, document);
}

}  // namespace panel

namespace editor_io {

std::string no_file_to_rename();

}  // namespace editor_io

/*
 * Takes up a close again after a save, and looks after the rendered preview of a pane.
 * resume_after_save works through the unsaved documents one save at a time and calls close_pane
 * once none is left. The preview functions share rendered_panes and preview_offsets, both keyed by
 * pane id.
 */
#include "vessmer-editor/src/app/resume.hpp"

#include <memory>
#include <optional>
#include <vector>

#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/unsaved.hpp"
#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"
#include "vessmer-editor/src/io/save.hpp"

namespace editor_app {

bool focus_document(EditorApp& app, DocumentId document) {
  for (const auto& tab : app.tabs.tabs) {
    const PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    // The first matching leaf wins when several panes show the document.
    std::optional<PaneId> shown;
    for_each_leaf(*tree, [&](const EditorPane& pane) {
      if (!shown && pane.document == document) shown = pane.id;
    });
    if (shown) return focus_pane(app, *shown);
  }
  return false;
}

Task resume_after_save(EditorApp& app, CloseTarget target) {
  std::vector<DocumentId> unsaved = orphaned_documents(app, target);
  retain_unsaved(unsaved, app);
  if (unsaved.empty()) return close_pane(app, target);
  // The save call names no pane, so the document is brought into focus first. With two unsaved
  // documents the first pass saves one and passes the target along in ResumeClose, so that the
  // next pass can take the other.
  if (!focus_document(app, unsaved.front())) return Task::none();
  return editor_io::save_document_of_pane(
      app, std::make_shared<const AfterSave>(AfterSave{after_save::ResumeClose{target}}));
}

Task toggle_markdown_preview(EditorApp& app) {
  if (active_host_tab(app) || focused_document(app).is_bytes()) return Task::none();
  const PaneId pane = focused_leaf(app).id;
  // A successful erase means the preview was on and is now off, which needs no scrolling.
  if (app.rendered_panes.erase(pane) > 0) return Task::none();
  app.rendered_panes.insert(pane);
  return scroll_focused_into_view(app);
}

Task scroll_focused_into_view(EditorApp& app) {
  if (active_host_tab(app)) return Task::none();
  const PaneId pane = focused_leaf(app).id;
  if (!app.rendered_panes.contains(pane)) return Task::none();
  const auto remembered = app.preview_offsets.find(pane);
  const float y = remembered == app.preview_offsets.end() ? 0.0f : remembered->second;
  return toolkit::task::scroll_to<EditorMessage>(markdown_scroll_id(pane), {0.0f, y});
}

}  // namespace editor_app

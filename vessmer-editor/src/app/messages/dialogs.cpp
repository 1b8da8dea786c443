#include "vessmer-editor/src/app/messages/dialogs.hpp"

#include <utility>

#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/unsaved.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/src/io/save.hpp"

namespace editor_app {

Task open_dialog() {
  return toolkit::task::pick_file("").map([](std::optional<Path> picked) {
    return EditorMessage{message::OpenPicked{std::move(picked)}};
  });
}

Task folder_dialog() {
  return toolkit::task::pick_folder("").map([](std::optional<Path> picked) {
    return EditorMessage{message::RootFolderPicked{std::move(picked)}};
  });
}

void open_picked_path(EditorApp& app, Path path) {
  if (external_write::refusal_for_path(app, path)) return;
  if (active_host_tab(app) || focused_document_leased(app)) {
    open_file(app, std::move(path));
    return;
  }
  if (focus_open_copy(app, path)) return;
  const EditorPane& pane = focused_leaf(app);
  const EditorDocument& document = focused_document(app);
  // A reference page, a snapshot or one side of a comparison keeps its pane: the file gets
  // a tab of its own.
  if (document.page_name || document.snapshot || pane.diff) {
    open_file(app, std::move(path));
    return;
  }
  if (is_unsaved(document)) {
    app.pending_close = pending_question::Open{std::move(path)};
    return;
  }
  editor_io::open_in_focused_pane(app, std::move(path), false);
}

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::OpenPicked& x) {
  if (x.path) open_picked_path(app, std::move(*x.path));
  return Task::none();
}

Task handle(EditorApp& app, message::SaveAsPicked& x) {
  // A cancelled dialog drops the message and with it the waiting continuation.
  if (!x.path) return Task::none();
  editor_io::save_focused(app, focused_leaf(app).document, std::move(*x.path),
                          std::move(x.continuation));
  return Task::none();
}

}  // namespace editor_app::arms

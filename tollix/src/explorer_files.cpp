#include "tollix/src/explorer_files.hpp"

#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/path_rules.hpp"
#include "tollix/src/project/project.hpp"
#include "vessmer-editor/src/app/open.hpp"

namespace explorer_files {

using tollix_app::OpenIntent;
using tollix_app::Task;

bool has_selected_file(const tollix_app::Workbench& wb) {
  if (!wb.explorer_tree || wb.explorer_tree->rows.empty()) return false;
  const auto& list = *wb.explorer_tree;
  return list.selected < list.rows.size() && !list.rows[list.selected].is_folder;
}

Task open_target(tollix_app::Workbench& wb, tollix_app::OpenTarget target, OpenIntent intent) {
  wb.sidebar_has_keyboard = false;
  Task opened;
  namespace act = tree_list::activation;
  if (auto* file = std::get_if<act::OpenFile>(&target)) {
    const auto path = folders::normalize(file->path);
    bool inside = false;
    for (const auto& root : *wb.files.roots)
      inside = inside || paths::starts_with(path, root.folder);
    if (!inside) {
      tollix_app::set_status(wb, path.string() + " is not in the Explorer's roots.",
                             tollix_app::kWarning);
      return Task::none();
    }
    switch (intent) {
      case OpenIntent::Preview:
        editor_app::open_file_preview(wb.editor, path);
        break;
      case OpenIntent::Nailed:
        editor_app::open_file(wb.editor, path);
        break;
      case OpenIntent::NewTab:
        editor_app::open_file_at(wb.editor, path);
        break;
    }
  } else if (auto* doc = std::get_if<act::OpenDoc>(&target)) {
    opened =
        tollix_app::lift(intent == OpenIntent::NewTab
                             ? editor_app::open_doc_view_in_new_tab(wb.editor, doc->page, doc->text)
                             : editor_app::open_doc_view(wb.editor, doc->page, doc->text));
    if (doc->line != 0) editor_app::place_caret(wb.editor, doc->line, 1);
  } else if (auto* line = std::get_if<act::GoToLine>(&target)) {
    editor_app::place_caret(wb.editor, line->line, 1);
  }
  return Task::batch({std::move(opened), tollix_app::resize_editor(wb)});
}

}  // namespace explorer_files

// The sidebar trees' pointer gestures, the Explorer's name prompt and delete confirmation, the
// attached folders and the PINNED list. The file-system work
// itself belongs to the Explorer services; these arms decide when it runs and with what.
#include <algorithm>
#include <filesystem>
#include <string>

#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "vessmer-editor/src/bookmarks/store.hpp"
#include "zqm-core/src/os.hpp"

namespace tollix_app::arms {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTreeEdit = "tollix-tree-edit";

// The tree the row messages address: the one of the panel the sidebar shows.
tree_list::TreeList* shown_tree(Workbench& wb) {
  std::optional<tree_list::TreeList>* tree = &wb.explorer_tree;
  if (wb.sidebar_panel == SidebarPanel::Docs) tree = &wb.docs_tree;
  if (wb.sidebar_panel == SidebarPanel::Outline) tree = &wb.outline_tree;
  return tree->has_value() ? &**tree : nullptr;
}

bool valid_row(const tree_list::TreeList& tree, std::uint64_t row) {
  return row < tree.rows.size();
}

// Selects the row and toggles it; a leaf opens with the intent.
Task select_and_open(Workbench& wb, tree_list::TreeList& tree, std::uint64_t row,
                     OpenIntent intent) {
  tree.selected = static_cast<std::size_t>(row);
  if (auto target = tree_list::toggle_selected(tree))
    return explorer_files::open_target(wb, std::move(*target), intent);
  return Task::none();
}

// A press or a middle click: with the name prompt open it commits the prompt instead.
Task press_row(Workbench& wb, std::uint64_t row, OpenIntent intent, bool may_drag) {
  wb.sidebar_has_keyboard = true;
  if (wb.explorer_edit) {
    explorer_files::create_entry(wb);
    return Task::none();
  }
  tree_list::TreeList* tree = shown_tree(wb);
  if (tree == nullptr || !valid_row(*tree, row)) return Task::none();
  const tree_list::TreeRow& pressed = tree->rows[row];
  // Root rows, the project folder and the attached folders, never start a drag.
  if (may_drag && wb.sidebar_panel == SidebarPanel::Explorer && pressed.depth != 0)
    wb.explorer_drag = ExplorerDrag{fs::path(pressed.path), std::nullopt};
  return select_and_open(wb, *tree, row, intent);
}

std::string file_name_text(const fs::path& path) {
  return os::path_text(folders::normalize(path).filename());
}

// The last index of the PINNED list, 0 when it is empty.
std::uint64_t last_pinned(const Workbench& wb) {
  return wb.bookmarks.entries.empty() ? 0 : wb.bookmarks.entries.size() - 1;
}

// The name field is drawn among the Explorer's rows and takes every key while it is open, so
// opening it from the menu or a key brings the Explorer into view.
Task show_prompt(Workbench& wb, Task focus) {
  if (!wb.explorer_edit || (wb.sidebar_visible && wb.sidebar_panel == SidebarPanel::Explorer))
    return focus;
  return Task::batch({update(wb, message::ShowSidebarPanel{0}), std::move(focus)});
}

}  // namespace

Task handle(Workbench& wb, message::SidebarRowPressed& m) {
  return press_row(wb, m.row, OpenIntent::Preview, true);
}

Task handle(Workbench& wb, message::SidebarRowDoubleClicked& m) {
  if (!wb.explorer_tree || !valid_row(*wb.explorer_tree, m.row)) return Task::none();
  return select_and_open(wb, *wb.explorer_tree, m.row, OpenIntent::Nailed);
}

Task handle(Workbench& wb, message::SidebarRowMiddleClicked& m) {
  if (wb.sidebar_panel == SidebarPanel::Outline) return Task::none();
  return press_row(wb, m.row, OpenIntent::NewTab, false);
}

Task handle(Workbench& wb, message::SidebarRowEntered& m) {
  wb.explorer_drop_marker = m.row;
  if (!wb.explorer_drag || !wb.explorer_tree || !wb.project || !valid_row(*wb.explorer_tree, m.row))
    return Task::none();
  ExplorerDrag& drag = *wb.explorer_drag;
  const tree_list::TreeRow& hovered = wb.explorer_tree->rows[m.row];
  const fs::path over(hovered.path);
  const auto roots = folders::explorer_roots(*wb.project);
  const auto over_root = folders::root_containing(roots, over);
  const auto source_root = folders::root_containing(roots, drag.source);
  // A folder of the source's own root that is neither the source nor inside it.
  const bool takes_it = hovered.is_folder && over_root && source_root &&
                        paths::same_components(*over_root, *source_root) &&
                        !paths::starts_with(over, drag.source);
  drag.drop_target = takes_it ? std::optional<fs::path>(over) : std::nullopt;
  return Task::none();
}

Task handle(Workbench& wb, message::SidebarRowLeft& m) {
  if (wb.explorer_drop_marker == m.row) wb.explorer_drop_marker.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::NewExplorerFile&) {
  return show_prompt(wb, explorer_files::begin_new_entry(wb, NamePromptKind::NewFile));
}

Task handle(Workbench& wb, message::NewExplorerFolder&) {
  return show_prompt(wb, explorer_files::begin_new_entry(wb, NamePromptKind::NewFolder));
}

Task handle(Workbench& wb, message::RenameExplorerEntry&) {
  const auto path = explorer_files::selected_file_path(wb);
  if (!path) return Task::none();
  wb.explorer_edit = NamePrompt{NamePromptKind::Rename, *path, file_name_text(*path), std::nullopt};
  return show_prompt(wb, Task::batch({toolkit::task::focus<WorkbenchMessage>(kTreeEdit),
                                      toolkit::task::select_all<WorkbenchMessage>(kTreeEdit)}));
}

Task handle(Workbench& wb, message::NamePromptEdited& m) {
  if (!wb.explorer_edit) return Task::none();
  wb.explorer_edit->name = std::move(m.text);
  wb.explorer_edit->error.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::SubmitNamePrompt&) {
  explorer_files::create_entry(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::CancelNamePrompt&) {
  wb.explorer_edit.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::DeleteExplorerEntry&) {
  const auto path = explorer_files::selected_file_path(wb);
  if (!path) return Task::none();
  const std::string name = file_name_text(*path);
  std::error_code error;
  // A link is deleted itself, so it counts as a file even when it names a folder.
  const bool folder = fs::is_directory(fs::symlink_status(*path, error));
  const bool trash = wb.trash ? os::trash_available(*path, *wb.trash) : os::trash_available(*path);
  ConfirmDialog dialog;
  dialog.title = folder ? "Delete folder?" : "Delete file?";
  if (trash) {
    dialog.body = "\"" + name + "\" will be moved to the Trash" +
                  (folder ? ", with everything in it" : "") + ".";
    dialog.confirm_label = "Move to Trash";
  } else {
    dialog.body = "\"" + name + "\"" + (folder ? " and everything in it" : "") +
                  " will be deleted permanently. This cannot be undone.";
    dialog.confirm_label = "Delete";
  }
  dialog.action = confirm_action::DeletePath{*path};
  wb.confirm = std::move(dialog);
  return Task::none();
}

Task handle(Workbench& wb, message::RefreshExplorer&) {
  explorer_folders::refresh_explorer(wb);
  if (wb.project) source_control::start_job(wb, source_control::git_job::Refresh{});
  return Task::none();
}

Task handle(Workbench& wb, message::ExplorerFolders& m) {
  return explorer_folders::attach_folders(wb, std::move(m.request));
}

Task handle(Workbench& wb, message::TogglePin&) {
  if (!wb.project || wb.sidebar_panel != SidebarPanel::Explorer || !wb.explorer_tree ||
      !valid_row(*wb.explorer_tree, wb.explorer_tree->selected)) {
    return Task::none();
  }
  const tree_list::TreeRow& row = wb.explorer_tree->rows[wb.explorer_tree->selected];
  // Inside the project folder the pin is relative to it, so it survives the folder moving.
  bookmarks::BookmarkTarget target =
      bookmarks::target_for_path(bookmarks::kProjectRoot, wb.project->folder, fs::path(row.path));
  if (auto pinned = bookmarks::find_by_target(wb.bookmarks, target)) {
    bookmarks::remove(wb.bookmarks, *pinned);
  } else {
    bookmarks::add(wb.bookmarks, std::move(target),
                   row.is_folder ? bookmarks::BookmarkKind::Folder : bookmarks::BookmarkKind::File);
  }
  wb.selected_bookmark = last_pinned(wb);
  save_session_now(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::OpenPinned& m) {
  wb.sidebar_has_keyboard = true;
  return explorer_files::open_bookmark(wb, m.index, OpenIntent::Preview);
}

Task handle(Workbench& wb, message::OpenPinnedNailed& m) {
  return explorer_files::open_bookmark(wb, m.index, OpenIntent::Nailed);
}

Task handle(Workbench& wb, message::MovePinned& m) {
  const auto position = bookmarks::position_of(wb.bookmarks, m.id);
  if (!position) return Task::none();
  const auto wanted = static_cast<std::int64_t>(*position) + m.step;
  if (wanted < 0 || wanted >= static_cast<std::int64_t>(wb.bookmarks.entries.size()))
    return Task::none();
  if (!bookmarks::move_to(wb.bookmarks, m.id, static_cast<std::size_t>(wanted)))
    return Task::none();
  wb.selected_bookmark = bookmarks::position_of(wb.bookmarks, m.id).value_or(wb.selected_bookmark);
  save_session_now(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::Unpin& m) {
  if (!bookmarks::remove(wb.bookmarks, m.id)) return Task::none();
  wb.selected_bookmark = std::min(wb.selected_bookmark, last_pinned(wb));
  save_session_now(wb);
  return Task::none();
}

}  // namespace tollix_app::arms

/*
 * Carries out the Explorer's actions on the shared Workbench: opening rows and bookmarks, and
 * attaching or detaching root folders. A file bookmark is resolved to a path and handed to
 * open_target, while a folder bookmark is revealed in the tree. Attaching takes two passes through
 * attach_folders: an Add request returns a picker task, and its answer comes back as a message
 * that carries the project folder it was opened for. After the project's folders change,
 * refresh_explorer must run before the tree is asked to show a new root. Refusals are mostly
 * reported on the status line, with an empty task as the result.
 */
#include "tollix/src/explorer_files.hpp"

#include <algorithm>

#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/path_rules.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/folders/folders.hpp"
#include "tollix/src/project/project.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/bookmarks/store.hpp"

namespace explorer_files {

using tollix_app::OpenIntent;
using tollix_app::Task;

namespace {

void not_built(tollix_app::Workbench& wb, const char* what) {
  tollix_app::set_status(wb, std::string(what) + " is not built yet", tollix_app::kWarning);
}

}  // namespace

bool has_selected_file(const tollix_app::Workbench& wb) {
  // The tree may be absent, and its selected index may lie past the rows, so both are checked
  // before a row is read.
  if (!wb.explorer_tree || wb.explorer_tree->rows.empty()) return false;
  const auto& list = *wb.explorer_tree;
  return list.selected < list.rows.size() && !list.rows[list.selected].is_folder;
}

Task open_target(tollix_app::Workbench& wb, tollix_app::OpenTarget target, OpenIntent intent) {
  // Happens before the target is examined, so a file that is refused below also takes the keyboard
  // from the sidebar.
  wb.sidebar_has_keyboard = false;
  Task opened;
  namespace act = tree_list::activation;
  if (auto* file = std::get_if<act::OpenFile>(&target)) {
    const auto path = folders::normalize(file->path);
    bool inside = false;
    // The roots pointer must be set here. With an empty list nothing counts as inside and every
    // file is refused.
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
  // For a file or a line, opened is still the default task; only a reference page brings work of
  // its own. The editor is resized in each of these cases.
  return Task::batch({std::move(opened), tollix_app::resize_editor(wb)});
}

std::optional<std::filesystem::path> selected_file_path(const tollix_app::Workbench& wb) {
  if (wb.sidebar_panel != tollix_app::SidebarPanel::Explorer || !wb.explorer_tree)
    return std::nullopt;
  const auto& list = *wb.explorer_tree;
  // An empty list is covered by the bounds check, since any index is then at least the size. Depth
  // 0 is the row of a root.
  if (list.selected >= list.rows.size() || list.rows[list.selected].depth == 0) return std::nullopt;
  return std::filesystem::path(list.rows[list.selected].path);
}

Task open_bookmark(tollix_app::Workbench& wb, std::uint64_t index, OpenIntent intent) {
  if (!wb.project || index >= wb.bookmarks.entries.size()) return Task::none();
  // Set before the path is resolved, so a bookmark that cannot be reached still becomes the
  // selected one. An index out of range has already returned and leaves the selection as it was.
  wb.selected_bookmark = index;
  const bookmarks::Bookmark& bookmark = wb.bookmarks.entries[index];
  const std::filesystem::path project_folder = wb.project->folder;
  const auto resolved =
      bookmarks::resolve(bookmark, [&](std::uint64_t root) -> std::optional<std::filesystem::path> {
        // Only the project's own root is given a folder; for any other root number the lookup
        // answers with nothing.
        if (root == bookmarks::kProjectRoot) return project_folder;
        return std::nullopt;
      });
  if (!resolved) {
    tollix_app::set_status(
        wb, bookmark.label.value_or("That bookmark") + " is not reachable right now.",
        tollix_app::kError);
    return Task::none();
  }
  if (bookmark.kind == bookmarks::BookmarkKind::File)
    return open_target(wb, tree_list::activation::OpenFile{*resolved}, intent);

  // The panel switches before the roots are checked, so the Explorer is shown even when the folder
  // turns out to lie outside them.
  wb.sidebar_panel = tollix_app::SidebarPanel::Explorer;
  const std::filesystem::path folder = folders::normalize(*resolved);
  const auto roots = folders::explorer_roots(*wb.project);
  const auto root = folders::root_containing(roots, folder);
  if (!root) {
    tollix_app::set_status(wb, folder.string() + " is not in the Explorer's roots.",
                           tollix_app::kWarning);
    return Task::none();
  }
  if (wb.explorer_tree) {
    // Every folder from the root down to this one opens, so that its row is listed.
    std::filesystem::path open = *root;
    tree_list::expand_path(*wb.explorer_tree, open.string());
    const std::filesystem::path below = paths::relative_to(folder, *root).value_or("");
    // For root /p and folder /p/src/gfx this expands /p/src and then /p/src/gfx, /p having been
    // expanded above. If no relative path was found, below is empty and the loop does nothing.
    for (const auto& part : below) {
      open /= part;
      tree_list::expand_path(*wb.explorer_tree, open.string());
    }
    static_cast<void>(tree_list::select_path(*wb.explorer_tree, folder.string()));
  }
  return Task::none();
}

// The file operations arrive with the project services; until then each says so and changes
// nothing on disk.
Task begin_new_entry(tollix_app::Workbench& wb, tollix_app::NamePromptKind) {
  not_built(wb, "creating files and folders from the Explorer");
  return Task::none();
}

void create_entry(tollix_app::Workbench& wb) {
  if (!wb.explorer_edit) return;
  wb.explorer_edit->error = wb.explorer_edit->kind == tollix_app::NamePromptKind::Rename
                                ? "renaming from the Explorer is not built yet"
                                : "creating files and folders from the Explorer is not built yet";
}

Task delete_entry(tollix_app::Workbench& wb, const std::filesystem::path&) {
  not_built(wb, "deleting from the Explorer");
  return Task::none();
}

void move_dropped(tollix_app::Workbench& wb) {
  wb.explorer_drag.reset();
  not_built(wb, "moving entries in the Explorer");
}

}  // namespace explorer_files

namespace explorer_folders {
namespace {

using tollix_app::Task;
namespace fs = std::filesystem;
namespace request = tollix_app::folder_request;

// The picker starts beside the project, since a sibling folder is the usual choice.
fs::path picker_start(const fs::path& project_folder) {
  const fs::path normal = folders::normalize(project_folder);
  // Without a final component there is no folder beside the project, so the picker starts in the
  // project folder itself. Otherwise /home/me/game gives /home/me.
  if (!folders::final_component(normal)) return project_folder;
  const fs::path parent = normal.parent_path();
  return parent.empty() ? project_folder : parent;
}

Task pick_to_attach(tollix_app::Workbench& wb) {
  if (!wb.project) return Task::none();
  // A copy, because the answer arrives later, when another project may be open. The callback owns
  // it and holds no reference to the workbench; attach_picked compares it with the project then
  // open.
  fs::path context = wb.project->folder;
  const fs::path start = picker_start(context);
  return toolkit::task::pick_folder("Add folder to Explorer", start)
      .map([context = std::move(context)](std::optional<fs::path> picked) {
        return dialogs::explorer_folder_picked_message(context, std::move(picked));
      });
}

// Needs picked.folder to be set; attach_folders has already dropped an answer without one.
Task attach_picked(tollix_app::Workbench& wb, const request::Picked& picked) {
  if (!wb.project || !paths::same_components(wb.project->folder, picked.context)) {
    tollix_app::set_status(wb,
                           "the folder picker belonged to a project that is no longer open; "
                           "nothing was added",
                           tollix_app::kWarning);
    return Task::none();
  }
  // Taken before attaching, because the new root is found by comparing the lists: with roots A and
  // B before and A, B and C after, added becomes C.
  const std::vector<fs::path> before = folders::explorer_roots(*wb.project);
  if (auto attached = folders::attach_folder(*wb.project, *picked.folder); !attached) {
    tollix_app::set_status(wb, std::move(attached.error()), tollix_app::kError);
    return Task::none();
  }
  std::optional<fs::path> added;
  for (const fs::path& root : folders::explorer_roots(*wb.project)) {
    const bool listed = std::ranges::any_of(
        before, [&](const fs::path& old) { return paths::same_components(old, root); });
    if (!listed) {
      added = root;
      break;
    }
  }
  // The tree must list the new root before its row can be expanded and selected.
  refresh_explorer(wb);
  if (added && wb.explorer_tree) {
    tree_list::expand_path(*wb.explorer_tree, added->native());
    static_cast<void>(tree_list::select_path(*wb.explorer_tree, added->native()));
  }
  tollix_app::set_status(
      wb, "added " + (added ? folders::folder_label(*added) : std::string()) + " to the Explorer",
      tollix_app::kInfo);
  return tollix_app::update(wb, tollix_app::message::ShowSidebarPanel{0});
}

Task detach_selected(tollix_app::Workbench& wb) {
  const auto folder = selected_attached_root(wb);
  if (!folder || !wb.project) return Task::none();
  // Removal comes first, so that when it is refused the tree and its rows stay as they were.
  if (auto removed = folders::remove_attached_folder(*wb.project, *folder); !removed) {
    tollix_app::set_status(wb, std::move(removed.error()), tollix_app::kError);
    return Task::none();
  }
  if (wb.explorer_tree) tree_list::forget_path(*wb.explorer_tree, folder->native());
  refresh_explorer(wb);
  wb.sidebar_has_keyboard = true;
  tollix_app::set_status(
      wb, "removed " + folders::folder_label(*folder) + " from the Explorer; no files were deleted",
      tollix_app::kInfo);
  return Task::none();
}

}  // namespace

// The order of the checks matters. A cancelled picker returns before the Settings test and so
// causes no warning, while a chosen folder is refused if Settings was opened in the meantime. A
// request that is neither Picked nor Add means detach.
Task attach_folders(tollix_app::Workbench& wb, tollix_app::FolderRequest folder_request) {
  const auto* picked = std::get_if<request::Picked>(&folder_request);
  if (picked && !picked->folder) return Task::none();
  if (wb.settings) {
    tollix_app::set_status(wb, "close Settings before changing the Explorer's folders",
                           tollix_app::kWarning);
    return Task::none();
  }
  if (picked) return attach_picked(wb, *picked);
  if (std::holds_alternative<request::Add>(folder_request)) return pick_to_attach(wb);
  return detach_selected(wb);
}

void refresh_explorer(tollix_app::Workbench& wb) {
  if (wb.project && wb.explorer_tree) {
    // Without a row factory the tree keeps its present provider, and is still rebuilt from it.
    if (wb.explorer_rows)
      wb.explorer_tree->provider = wb.explorer_rows(folders::explorer_roots(*wb.project));
    tree_list::rebuild(*wb.explorer_tree);
  }
  // Runs even when there is no project or no tree.
  refresh_roots(wb);
}

}  // namespace explorer_folders

namespace dialogs {

tollix_app::WorkbenchMessage explorer_folder_picked_message(
    std::filesystem::path context, std::optional<std::filesystem::path> picked) {
  // An empty picked stands for a cancelled picker and is passed on as it is; attach_folders ends
  // it there.
  return tollix_app::message::ExplorerFolders{
      tollix_app::folder_request::Picked{std::move(context), std::move(picked)}};
}

}  // namespace dialogs

namespace write_guard {

namespace {
bool pretended_write = false;
}  // namespace

// The workbench embeds no File Manager pane yet, so only a test's pretended write can run.
bool file_manager_busy_message(tollix_app::Workbench& wb) {
  // Returns before touching the workbench, so asking while nothing is being written leaves the
  // current status message in place.
  if (!pretended_write) return false;
  tollix_app::set_status(
      wb, "A File Manager write is in progress; retry this filesystem change when it finishes.",
      tollix_app::kWarning);
  return true;
}

// The flag belongs to the process and not to one workbench, so a test that sets it must clear it
// again, or later tests in the same process are refused too.
void pretend_file_manager_writes_for_tests(bool writing) {
  pretended_write = writing;
}

}  // namespace write_guard

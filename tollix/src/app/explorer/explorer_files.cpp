/*
 * Carries out what the Explorer is asked to do with files and folders: create, rename, move,
 * delete, open, and attach or detach a root. An operation that changes entries finds the root its
 * path belongs to, changes the disk, and only then passes a FileChangeSet to
 * refresh_after_file_changes, which brings the editor, the tree and source control up to date. The
 * path helpers return Moved, either the resulting path or a refusal that fmt_move_refusal turns
 * into text. Creating takes two calls that share wb.explorer_edit: begin_new_entry opens the
 * prompt and create_entry consumes it.
 */
#include "tollix/src/app/explorer/explorer_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/write_guard.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/files/renames.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/bookmarks/store.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace explorer_files {

using tollix_app::OpenIntent;
using tollix_app::Task;
namespace fs = std::filesystem;

namespace {

// The rename arm in explorer.cpp spells the same id; both have to match the name field's id for
// the focus to land there.
constexpr const char* kTreeEdit = "tollix-tree-edit";

// A path without a final component comes out as a pair of empty quotes.
std::string quoted(const fs::path& path) {
  return "\"" + folders::final_component(path).value_or("") + "\"";
}

void fail_status(tollix_app::Workbench& wb, std::string text) {
  tollix_app::set_status(wb, std::move(text), tollix_app::kError);
}

// lstat looks at the link itself, so a dangling link counts too. A failed look counts as no link.
bool is_link(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A taken name stays a refusal of its own, so that the message can name the target; other errors
// keep the system's text.
MoveRefusal from_os(const platform::OsError& error, const fs::path& target) {
  if (error.kind == platform::OsErrorKind::AlreadyExists)
    return move_refusal::AlreadyExists{target};
  return move_refusal::Io{error.message};
}

// The panes that show a document at or under the path and have nothing unsaved, found before
// the removal marks those documents missing (which would count as unsaved).
std::vector<editor_app::PaneId> clean_panes_under(const editor_app::EditorApp& app,
                                                  const fs::path& removed) {
  // Ids are collected, not pointers, because they are used after the deletion, while panes are
  // being closed one by one. A document shown in two panes gives two ids.
  std::vector<editor_app::PaneId> panes;
  for (const auto& tab : app.tabs.tabs) {
    const editor_app::PaneTree* tree = tab.content.tree();
    if (tree == nullptr) continue;
    editor_app::for_each_leaf(*tree, [&](const editor_app::EditorPane& pane) {
      const auto found = app.documents.find(pane.document);
      if (found == app.documents.end() || !found->second.path) return;
      if (!paths::starts_with(*found->second.path, removed) || found->second.is_dirty()) return;
      panes.push_back(pane.id);
    });
  }
  return panes;
}

// The folder New File… and New Folder… create in, from the selected row; nothing when the
// selected row has no parent.
std::optional<fs::path> folder_for_new_entry(const tollix_app::Workbench& wb) {
  // The selection counts only while the Explorer is the panel in view and the index still fits the
  // rows; otherwise the project folder is used.
  if (wb.sidebar_panel == tollix_app::SidebarPanel::Explorer && wb.explorer_tree &&
      wb.explorer_tree->selected < wb.explorer_tree->rows.size()) {
    const tree_list::TreeRow& row = wb.explorer_tree->rows[wb.explorer_tree->selected];
    const fs::path path(row.path);
    // A root or a folder takes the new entry inside itself, a file takes it beside itself: with
    // /p/src/a.cpp selected, the folder is /p/src.
    if (row.depth == 0 || row.is_folder) return path;
    const fs::path normal = folders::normalize(path);
    if (!normal.has_relative_path()) return std::nullopt;
    return normal.parent_path();
  }
  // Dereferenced without a test, so callers must have checked that a project is open, as
  // begin_new_entry does.
  return wb.project->folder;
}

}  // namespace

// The rename itself refuses an existing target, which covers a name that was taken after
// target_for_name looked.
Moved rename_to(const fs::path& from, const fs::path& to) {
  if (auto renamed = platform::files::rename_no_replace(from.native(), to.native()); !renamed)
    return std::unexpected(from_os(renamed.error(), to));
  return to;
}

// O_EXCL and mkdir refuse a name that appeared after the check instead of reusing it.
Moved create_at(tollix_app::NamePromptKind kind, const fs::path& path) {
  if (kind == tollix_app::NamePromptKind::NewFolder) {
    if (::mkdir(path.c_str(), 0777) == 0) return path;
  } else {
    // The umask narrows the mode. Only the empty file is wanted here, so the descriptor is closed
    // at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
  }
  // Copied before the message is built, since the calls and allocations made for it may overwrite
  // errno.
  const int error = errno;
  return std::unexpected(
      from_os(platform::os_fail(error, "cannot create " + os::path_text(path)).error(), path));
}

// Returns the text of the first rule the name breaks, or nothing when it may be used.
std::optional<std::string> check_name(std::string_view name) {
  const std::string_view trimmed = zqm::unicode::trim(name);
  if (trimmed.empty()) return "Name cannot be empty";
  // Outer space is refused, not dropped, so the entry gets exactly the name that was typed: " a"
  // has two bytes and trims to one.
  if (trimmed.size() != name.size()) return "Name cannot start or end with a space";
  // The name is joined to a folder as it stands, so a slash in it would reach into another folder.
  if (name.find_first_of("/\\") != std::string_view::npos)
    return "Name cannot contain a path separator";
  if (name == "." || name == "..") return "That is not a name";
  // The path goes to system calls as a C string, which ends at the first null byte: "a", null, "b"
  // would create "a".
  if (name.find('\0') != std::string_view::npos) return "Name cannot contain a null byte";
  return std::nullopt;
}

// Checks and joins only; nothing on disk changes. The answer can be out of date by the time it is
// used, so create_at and rename_to refuse a taken name again.
Moved target_for_name(const fs::path& folder, std::string_view name, const fs::path& root) {
  if (auto broken = check_name(name)) return std::unexpected(move_refusal::Name{*broken});
  fs::path target = folder / fs::path(std::string(name));
  if (!folders::is_within(root, target)) return std::unexpected(move_refusal::LeavesRoot{});
  struct stat st {};
  // A dangling link is something too; a failure to look counts as free.
  if (::lstat(target.c_str(), &st) == 0)
    return std::unexpected(move_refusal::AlreadyExists{target});
  return target;
}

Moved rename_in_place(const fs::path& entry, std::string_view name, const fs::path& root) {
  if (folders::same_normalized(entry, root)) return std::unexpected(move_refusal::RootItself{});
  if (auto broken = check_name(name)) return std::unexpected(move_refusal::Name{*broken});
  const fs::path normal = folders::normalize(entry);
  // An unchanged name succeeds without touching the disk. Further on, target_for_name would find
  // the entry itself and refuse the name as taken.
  if (normal.filename().native() == name) return entry;
  // The file system's root has no parent to rename within.
  if (!normal.has_relative_path()) return std::unexpected(move_refusal::LeavesRoot{});
  auto target = target_for_name(normal.parent_path(), name, root);
  if (!target) return target;
  return rename_to(entry, *target);
}

Moved move_into_folder(const fs::path& entry, const fs::path& folder, const fs::path& root) {
  if (folders::same_normalized(entry, root)) return std::unexpected(move_refusal::RootItself{});
  const fs::path normal = folders::normalize(entry);
  const auto name = folders::final_component(normal);
  if (!name || !platform::utf8::valid(normal.filename().native()))
    return std::unexpected(move_refusal::LeavesRoot{});
  // Dropping an entry on the folder that already holds it, such as /p/a/x on /p/a, succeeds and
  // changes nothing. Without this, the entry itself would be found in the way.
  if (paths::same_components(normal.parent_path(), folders::normalize(folder))) return entry;
  if (!folders::is_within(root, folder)) return std::unexpected(move_refusal::LeavesRoot{});
  // Refuses /p/a dropped on /p/a/b. Both sides are normalized first, so another spelling of the
  // same folder is caught as well.
  if (paths::starts_with(folders::normalize(folder), normal))
    return std::unexpected(move_refusal::IntoItself{});
  auto target = target_for_name(folder, *name, root);
  if (!target) return target;
  return rename_to(entry, *target);
}

std::string guard_message(const fs::path& path) {
  return quoted(path) + " is not inside the project or an attached folder";
}

// When the path itself gives no root but is a link, the folder that holds the link decides,
// because operations on entries act on the link and not on what it names. Anything that is not a
// link gets no second try.
std::optional<fs::path> root_of_entry(const project::OpenProject& project, const fs::path& path) {
  if (auto root = folders::root_of_path(project, path)) return root;
  const fs::path normal = folders::normalize(path);
  if (!is_link(normal) || !normal.has_relative_path()) return std::nullopt;
  return folders::root_of_path(project, normal.parent_path());
}

void reveal_entry(tollix_app::Workbench& wb, const fs::path& path) {
  if (!wb.explorer_tree) return;
  tree_list::TreeList& tree = *wb.explorer_tree;
  // The rebuild comes first so that an entry just created or renamed can have a row. If it is
  // still not listed, its parent is opened and the selection is tried once more; a second miss is
  // not an error.
  tree_list::rebuild(tree);
  if (tree_list::select_path(tree, path.native())) return;
  tree_list::expand_path(tree, path.parent_path().native());
  static_cast<void>(tree_list::select_path(tree, path.native()));
}

bool has_selected_file(const tollix_app::Workbench& wb) {
  if (!wb.explorer_tree || wb.explorer_tree->rows.empty()) return false;
  const auto& list = *wb.explorer_tree;
  // The selected index can lie past the rows, so it is checked before use. Which panel is shown
  // plays no part here, unlike in selected_file_path.
  return list.selected < list.rows.size() && !list.rows[list.selected].is_folder;
}

// Opens a file, a document page or a line of the current document, then hands the keyboard to the
// editor. Only document pages bring a task of their own.
Task open_target(tollix_app::Workbench& wb, tollix_app::OpenTarget target, OpenIntent intent) {
  Task opened;
  namespace act = tree_list::activation;
  if (auto* file = std::get_if<act::OpenFile>(&target)) {
    const auto path = folders::normalize(file->path);
    // A file outside the project and its attached folders is not opened. This return leaves the
    // keyboard with the sidebar.
    if (!wb.project || !folders::root_of_path(*wb.project, path)) {
      tollix_app::set_status(wb, guard_message(path), tollix_app::kWarning);
      return Task::none();
    }
    switch (intent) {
      case OpenIntent::Preview:
        editor_app::open_file_preview(*wb.editor, path);
        break;
      case OpenIntent::Nailed:
        editor_app::open_file(*wb.editor, path);
        break;
      case OpenIntent::NewTab:
        editor_app::open_file_at(*wb.editor, path);
        break;
    }
  } else if (auto* doc = std::get_if<act::OpenDoc>(&target)) {
    opened = tollix_app::lift(
        intent == OpenIntent::NewTab
            ? editor_app::open_doc_view_in_new_tab(*wb.editor, doc->page, doc->text)
            : editor_app::open_doc_view(*wb.editor, doc->page, doc->text));
    if (doc->line != 0) {
      editor_app::place_caret(*wb.editor, doc->line, 1);
      // A rendered page follows its own anchors, not the caret: it scrolls to the line once
      // the new page is laid out.
      opened = Task::batch(
          {std::move(opened), tollix_app::lift(editor_app::goto_line(*wb.editor, doc->line))});
    }
  } else if (auto* line = std::get_if<act::GoToLine>(&target)) {
    editor_app::place_caret(*wb.editor, line->line, 1);
  }
  wb.sidebar_has_keyboard = false;
  return Task::batch({std::move(opened), tollix_app::resize_editor(wb)});
}

// Folders are returned too, despite the name. Rows of depth 0 are roots and give nothing, which
// keeps the rename and delete commands away from them.
std::optional<std::filesystem::path> selected_file_path(const tollix_app::Workbench& wb) {
  if (wb.sidebar_panel != tollix_app::SidebarPanel::Explorer || !wb.explorer_tree)
    return std::nullopt;
  const auto& list = *wb.explorer_tree;
  if (list.selected >= list.rows.size() || list.rows[list.selected].depth == 0) return std::nullopt;
  return std::filesystem::path(list.rows[list.selected].path);
}

// The lookup owns a copy of the folder and does not refer to the workbench, so it can outlive a
// change of project. Without a project it finds no root at all.
bookmarks::RootLookup pinned_roots(const tollix_app::Workbench& wb) {
  std::optional<std::filesystem::path> folder;
  if (wb.project) folder = wb.project->folder;
  return [folder = std::move(folder)](std::uint64_t root) -> std::optional<std::filesystem::path> {
    if (root == bookmarks::kProjectRoot) return folder;
    return std::nullopt;
  };
}

Task open_bookmark(tollix_app::Workbench& wb, std::uint64_t index, OpenIntent intent) {
  if (!wb.project || index >= wb.bookmarks.entries.size()) return Task::none();
  wb.selected_bookmark = index;
  const bookmarks::Bookmark& bookmark = wb.bookmarks.entries[index];
  const bookmarks::RootLookup lookup = pinned_roots(wb);
  const auto resolved = bookmarks::resolve(bookmark, lookup);
  if (!resolved) {
    // Named as the BOOKMARKS list shows the row.
    const std::vector<std::string> rows = bookmarks::list_rows(wb.bookmarks, lookup);
    const std::string row = index < rows.size() ? rows[index] : std::string("That bookmark");
    tollix_app::set_status(wb, row + " is not reachable right now.", tollix_app::kError);
    return Task::none();
  }
  // A file goes through open_target and so meets the same root check as a row of the tree. Only
  // folders continue below.
  if (bookmark.kind == bookmarks::BookmarkKind::File)
    return open_target(wb, tree_list::activation::OpenFile{*resolved}, intent);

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
    // For root /p and folder /p/a/b this opens /p, then /p/a, then /p/a/b. A folder must be open
    // before the rows below it can be listed.
    tree_list::expand_path(*wb.explorer_tree, open.string());
    const std::filesystem::path below = paths::relative_to(folder, *root).value_or("");
    for (const auto& part : below) {
      open /= part;
      tree_list::expand_path(*wb.explorer_tree, open.string());
    }
    static_cast<void>(tree_list::select_path(*wb.explorer_tree, folder.string()));
  }
  return Task::none();
}

Task begin_new_entry(tollix_app::Workbench& wb, tollix_app::NamePromptKind kind) {
  if (!wb.project) return Task::none();
  const auto folder = folder_for_new_entry(wb);
  if (!folder) return Task::none();
  // Checked before the prompt appears, so nobody types a name for a folder that can't take it.
  // create_entry checks again, since the project may change while the prompt is open.
  if (!folders::root_of_path(*wb.project, *folder)) {
    tollix_app::set_status(wb, guard_message(*folder), tollix_app::kWarning);
    return Task::none();
  }
  if (wb.explorer_tree) tree_list::expand_path(*wb.explorer_tree, folder->native());
  // For a new entry the prompt's path is the folder to create in; for a rename it is the entry
  // itself. create_entry depends on that difference.
  wb.explorer_edit = tollix_app::NamePrompt{kind, *folder, std::string(), std::nullopt};
  return toolkit::task::focus<tollix_app::WorkbenchMessage>(kTreeEdit);
}

// Commits the open prompt, for new entries and renames alike. On a refusal the prompt stays open
// with the typed name and gets the reason as its error; while the file manager is busy it stays as
// it is.
void create_entry(tollix_app::Workbench& wb) {
  if (write_guard::file_manager_busy_message(wb)) return;
  if (!wb.explorer_edit) return;
  tollix_app::NamePrompt& prompt = *wb.explorer_edit;
  const bool rename = prompt.kind == tollix_app::NamePromptKind::Rename;
  // A rename may concern a link, which is judged by the folder it lies in. A new entry needs a
  // folder that belongs to a root itself.
  const auto root = !wb.project ? std::nullopt
                    : rename    ? root_of_entry(*wb.project, prompt.path)
                                : folders::root_of_path(*wb.project, prompt.path);
  if (!root) {
    prompt.error = guard_message(prompt.path);
    return;
  }
  Moved done = rename ? rename_in_place(prompt.path, prompt.name, *root)
                      : target_for_name(prompt.path, prompt.name, *root);
  // For a new entry the step above only worked out the path; the file or folder is made here.
  if (done && !rename) done = create_at(prompt.kind, *done);
  if (!done) {
    prompt.error = project_tree::fmt_move_refusal(done.error());
    return;
  }
  // prompt refers into wb.explorer_edit, and the reset ends its life, so its contents are moved
  // out first for the steps below.
  const tollix_app::NamePrompt closed = std::move(prompt);
  wb.explorer_edit.reset();
  fm_bridge::FileChangeSet changes;
  if (rename) {
    changes.renamed.emplace_back(closed.path, *done);
  } else {
    changes.created.push_back(*done);
  }
  fm_bridge::refresh_after_file_changes(wb, changes);
  reveal_entry(wb, *done);
  // Only a new file opens in the editor and takes the keyboard along; after a new folder or a
  // rename it stays where it was.
  if (closed.kind == tollix_app::NamePromptKind::NewFile) {
    editor_app::open_file(*wb.editor, *done);
    wb.sidebar_has_keyboard = false;
  }
}

Task delete_entry(tollix_app::Workbench& wb, const std::filesystem::path& path) {
  if (write_guard::file_manager_busy_message(wb)) return Task::none();
  const auto root = wb.project ? root_of_entry(*wb.project, path) : std::nullopt;
  if (!root) {
    tollix_app::set_status(wb, guard_message(path), tollix_app::kWarning);
    return Task::none();
  }
  if (!folders::is_within(*root, path)) {
    fail_status(wb, "That would leave the project folder");
    return Task::none();
  }
  // A root lies within itself as far as paths go, so it needs a refusal of its own.
  if (folders::same_normalized(path, *root)) {
    fail_status(wb, "That is the project folder itself");
    return Task::none();
  }
  const std::vector<editor_app::PaneId> closing = clean_panes_under(*wb.editor, path);
  const auto deleted = wb.trash ? os::delete_path(path, *wb.trash) : os::delete_path(path);
  if (!deleted) {
    fail_status(wb, deleted.error().message);
    return Task::none();
  }
  fm_bridge::FileChangeSet changes;
  changes.removed.push_back(path);
  // Runs before the panes are closed, so the editor already knows that the path is gone when
  // close_pane is called.
  fm_bridge::refresh_after_file_changes(wb, changes);
  std::vector<Task> closed;
  for (const editor_app::PaneId pane : closing) {
    closed.push_back(
        tollix_app::lift(editor_app::close_pane(*wb.editor, editor_app::close_target::Pane{pane})));
  }
  // The wording follows what the deletion reports, not what the confirmation announced: the Trash
  // may have become unavailable in between.
  tollix_app::set_status(
      wb,
      deleted->permanent ? "Deleted " + quoted(path) : "Moved " + quoted(path) + " to the Trash",
      tollix_app::kInfo);
  return Task::batch(std::move(closed));
}

void move_dropped(tollix_app::Workbench& wb) {
  // Takes the drag out of the workbench at once, so none of the early returns below leaves one
  // behind.
  const auto drag = std::exchange(wb.explorer_drag, std::nullopt);
  if (!drag || !drag->drop_target) return;
  if (write_guard::file_manager_busy_message(wb)) return;
  const fs::path& source = drag->source;
  const fs::path& target = *drag->drop_target;
  const auto source_root = wb.project ? root_of_entry(*wb.project, source) : std::nullopt;
  const auto target_root = wb.project ? folders::root_of_path(*wb.project, target) : std::nullopt;
  if (!source_root || !target_root) {
    tollix_app::set_status(wb, guard_message(source), tollix_app::kWarning);
    return;
  }
  // Hovering set the drop target by the same rule, but the roots may have changed since then, so
  // they are compared again at the drop.
  if (!paths::same_components(*source_root, *target_root)) {
    tollix_app::set_status(
        wb, quoted(source) + " stays put: Tollix does not move files between Explorer folders",
        tollix_app::kWarning);
    return;
  }
  const Moved moved = move_into_folder(source, target, *source_root);
  if (!moved) {
    fail_status(wb, project_tree::fmt_move_refusal(moved.error()));
    return;
  }
  fm_bridge::FileChangeSet changes;
  changes.renamed.emplace_back(source, *moved);
  fm_bridge::refresh_after_file_changes(wb, changes);
  // The target folder is opened first so that the moved entry's row can be listed when
  // reveal_entry looks for it.
  if (wb.explorer_tree) tree_list::expand_path(*wb.explorer_tree, target.native());
  reveal_entry(wb, *moved);
}

}  // namespace explorer_files

namespace project_tree {

std::string fmt_move_refusal(const explorer_files::MoveRefusal& refusal) {
  namespace r = explorer_files::move_refusal;
  if (const auto* name = std::get_if<r::Name>(&refusal)) return name->text;
  if (std::holds_alternative<r::LeavesRoot>(refusal)) return "That would leave the project folder";
  if (const auto* taken = std::get_if<r::AlreadyExists>(&refusal)) {
    const auto name = folders::final_component(taken->path);
    return name ? "\"" + *name + "\" already exists" : "That already exists";
  }
  if (std::holds_alternative<r::IntoItself>(refusal)) return "A folder cannot be moved into itself";
  if (std::holds_alternative<r::RootItself>(refusal)) return "That is the project folder itself";
  // Io is the one kind left at this point, and std::get throws on any other. A new kind of refusal
  // needs its own branch above.
  return std::get<r::Io>(refusal).text;
}

}  // namespace project_tree

namespace fm_bridge {

// Tells the editor and the tree about each renamed or removed path, then refreshes the Explorer
// and source control once for the whole set. Created and written paths need no step of their own;
// they only make the set count as not empty.
void refresh_after_file_changes(tollix_app::Workbench& wb, const FileChangeSet& changes) {
  if (changes.created.empty() && changes.written.empty() && changes.renamed.empty() &&
      changes.removed.empty())
    return;
  for (const auto& [from, to] : changes.renamed) {
    // Renaming to the same name, or dropping an entry where it already lies, arrives here as a
    // pair of equal paths.
    if (paths::same_components(from, to)) continue;
    editor_app::path_renamed(*wb.editor, from, to);
    // Carries the open state of folders over to the new path. It has to happen before the rebuild
    // below, which lists rows by that state.
    if (wb.explorer_tree) tree_list::rename_expanded(*wb.explorer_tree, from.native(), to.native());
  }
  for (const std::filesystem::path& removed : changes.removed) {
    editor_app::path_removed(*wb.editor, removed);
    if (wb.explorer_tree) tree_list::forget_path(*wb.explorer_tree, removed.native());
  }
  explorer_folders::refresh_explorer(wb);
  if (wb.project) source_control::refresh_for_project(wb);
  // A renamed or removed file changes the set of open documents the guards consult.
  tollix_app::sync_open_documents(wb);
}

}  // namespace fm_bridge

namespace explorer_folders {
namespace {

using tollix_app::Task;
namespace fs = std::filesystem;
namespace request = tollix_app::folder_request;

// The picker starts beside the project, since a sibling folder is the usual choice.
fs::path picker_start(const fs::path& project_folder) {
  // For /work/demo the picker starts in /work. A project folder with no name or no parent is used
  // as the start itself.
  const fs::path normal = folders::normalize(project_folder);
  if (!folders::final_component(normal)) return project_folder;
  const fs::path parent = normal.parent_path();
  return parent.empty() ? project_folder : parent;
}

Task pick_to_attach(tollix_app::Workbench& wb) {
  if (!wb.project) return Task::none();
  // The folder travels with the picker's answer, so attach_picked can tell whether the same
  // project is still open when the answer arrives.
  fs::path context = wb.project->folder;
  const fs::path start = picker_start(context);
  return toolkit::task::pick_folder("Add folder to Explorer", start)
      .map([context = std::move(context)](std::optional<fs::path> picked) {
        return dialogs::explorer_folder_picked_message(context, std::move(picked));
      });
}

// Expects picked.folder to hold a value; attach_folders has already turned away a cancelled
// picker.
Task attach_picked(tollix_app::Workbench& wb, const request::Picked& picked) {
  if (!wb.project || !paths::same_components(wb.project->folder, picked.context)) {
    tollix_app::set_status(wb,
                           "the folder picker belonged to a project that is no longer open; "
                           "nothing was added",
                           tollix_app::kWarning);
    return Task::none();
  }
  const std::vector<fs::path> before = folders::explorer_roots(*wb.project);
  if (auto attached = folders::attach_folder(*wb.project, *picked.folder); !attached) {
    tollix_app::set_status(wb, std::move(attached.error()), tollix_app::kError);
    return Task::none();
  }
  // The new root is found by comparing the lists from before and after, so the tree is addressed
  // by the path as the roots list it, not as the picker gave it.
  std::optional<fs::path> added;
  for (const fs::path& root : folders::explorer_roots(*wb.project)) {
    const bool listed = std::ranges::any_of(
        before, [&](const fs::path& old) { return paths::same_components(old, root); });
    if (!listed) {
      added = root;
      break;
    }
  }
  // The tree must get the new roots first; until then it has no row for the added folder to open
  // or select.
  swap_explorer_roots(wb);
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
  if (auto removed = folders::remove_attached_folder(*wb.project, *folder); !removed) {
    tollix_app::set_status(wb, std::move(removed.error()), tollix_app::kError);
    return Task::none();
  }
  // Done before the roots are swapped, so the rebuild no longer carries open state for the
  // detached folder.
  if (wb.explorer_tree) tree_list::forget_path(*wb.explorer_tree, folder->native());
  swap_explorer_roots(wb);
  wb.sidebar_has_keyboard = true;
  tollix_app::set_status(
      wb, "removed " + folders::folder_label(*folder) + " from the Explorer; no files were deleted",
      tollix_app::kInfo);
  return Task::none();
}

}  // namespace

Task attach_folders(tollix_app::Workbench& wb, tollix_app::FolderRequest folder_request) {
  const auto* picked = std::get_if<request::Picked>(&folder_request);
  // A cancelled picker ends here in silence, even with Settings open, because this test comes
  // before the warning.
  if (picked && !picked->folder) return Task::none();
  if (wb.settings) {
    tollix_app::set_status(wb, "close Settings before changing the Explorer's folders",
                           tollix_app::kWarning);
    return Task::none();
  }
  if (picked) return attach_picked(wb, *picked);
  if (std::holds_alternative<request::Add>(folder_request)) return pick_to_attach(wb);
  // Whatever is neither a picked folder nor Add counts as a detach, so a new kind of request needs
  // a branch above this line.
  return detach_selected(wb);
}

// Rebuilds from the provider the tree already has. After the list of roots itself has changed,
// swap_explorer_roots is the one to call.
void refresh_explorer(tollix_app::Workbench& wb) {
  if (wb.project && wb.explorer_tree) tree_list::rebuild(*wb.explorer_tree);
  refresh_roots(wb);
}

// The provider is made from the roots as they are at this moment, so each attach or detach has to
// come through here to show.
void swap_explorer_roots(tollix_app::Workbench& wb) {
  if (wb.project && wb.explorer_tree)
    wb.explorer_tree->provider = sidebar::file_tree(folders::explorer_roots(*wb.project));
  refresh_explorer(wb);
}

}  // namespace explorer_folders

namespace dialogs {

// A cancelled picker is sent as an empty picked, which attach_folders drops.
tollix_app::WorkbenchMessage explorer_folder_picked_message(
    std::filesystem::path context, std::optional<std::filesystem::path> picked) {
  return tollix_app::message::ExplorerFolders{
      tollix_app::folder_request::Picked{std::move(context), std::move(picked)}};
}

}  // namespace dialogs

// The Explorer's services: what its rows open, the questions the key routing and the arms ask
// about its selection, its pinned entries, and the file operations behind its name prompt,
// its confirmation and its drag.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"

namespace explorer_files {

// Why a create, rename, move or delete was refused.
namespace move_refusal {
struct Name {
  std::string text;  // the broken name rule
  friend bool operator==(const Name&, const Name&) = default;
};
struct LeavesRoot {
  friend bool operator==(const LeavesRoot&, const LeavesRoot&) = default;
};
struct AlreadyExists {
  std::filesystem::path path;  // what is taken
  friend bool operator==(const AlreadyExists&, const AlreadyExists&) = default;
};
struct IntoItself {
  friend bool operator==(const IntoItself&, const IntoItself&) = default;
};
struct RootItself {
  friend bool operator==(const RootItself&, const RootItself&) = default;
};
struct Io {
  std::string text;
  friend bool operator==(const Io&, const Io&) = default;
};
}  // namespace move_refusal
using MoveRefusal =
    std::variant<move_refusal::Name, move_refusal::LeavesRoot, move_refusal::AlreadyExists,
                 move_refusal::IntoItself, move_refusal::RootItself, move_refusal::Io>;
using Moved = std::expected<std::filesystem::path, MoveRefusal>;

// The first rule a typed name breaks, or nothing for a usable name.
[[nodiscard]] std::optional<std::string> check_name(std::string_view name);
// The folder joined with the name when the name is usable, stays inside the root and is not
// taken. The test only reports: creating and renaming refuse a name taken meanwhile again.
[[nodiscard]] Moved target_for_name(const std::filesystem::path& folder, std::string_view name,
                                    const std::filesystem::path& root);
// Renames the entry inside its folder without ever replacing another entry; the same name
// changes nothing on disk.
[[nodiscard]] Moved rename_in_place(const std::filesystem::path& entry, std::string_view name,
                                    const std::filesystem::path& root);
// Moves the entry into the folder of the same root, without replacing what is there; into
// its own folder nothing moves.
[[nodiscard]] Moved move_into_folder(const std::filesystem::path& entry,
                                     const std::filesystem::path& folder,
                                     const std::filesystem::path& root);
// The acts after the checks, each refusing a name that appeared since with AlreadyExists: a
// rename that never replaces, and a new empty file or folder.
[[nodiscard]] Moved rename_to(const std::filesystem::path& from, const std::filesystem::path& to);
[[nodiscard]] Moved create_at(tollix_app::NamePromptKind kind, const std::filesystem::path& path);
// "“name” is not inside the project or an attached folder", the name in straight quotes.
[[nodiscard]] std::string guard_message(const std::filesystem::path& path);
// The root an Explorer entry belongs to. A link counts where it lies, not where it leads, so
// that it can be renamed or deleted itself; any other path is resolved first.
[[nodiscard]] std::optional<std::filesystem::path> root_of_entry(
    const project::OpenProject& project, const std::filesystem::path& path);
// Lists the tree again and selects the path's row, opening its parent when it is not listed.
void reveal_entry(tollix_app::Workbench& wb, const std::filesystem::path& path);

// The Explorer's selected row is a file.
[[nodiscard]] bool has_selected_file(const tollix_app::Workbench& wb);
// The selected Explorer row's path while the sidebar shows the Explorer and the row is not a
// root; files and folders alike.
[[nodiscard]] std::optional<std::filesystem::path> selected_file_path(
    const tollix_app::Workbench& wb);
// A file inside the Explorer's roots opens as the intent says; a reference page in place or in
// its own tab; a line moves the focused pane's caret. The sidebar lets go of the keyboard.
[[nodiscard]] tollix_app::Task open_target(tollix_app::Workbench& wb, tollix_app::OpenTarget target,
                                           tollix_app::OpenIntent intent);
// What a pinned entry's root stands for: the open project's folder; nothing without one.
[[nodiscard]] bookmarks::RootLookup pinned_roots(const tollix_app::Workbench& wb);
// The pinned entry at the index becomes the selected one; a folder is revealed in the Explorer,
// a file opened as the intent says.
[[nodiscard]] tollix_app::Task open_bookmark(tollix_app::Workbench& wb, std::uint64_t index,
                                             tollix_app::OpenIntent intent);

// Opens the name prompt for a new file or folder.
[[nodiscard]] tollix_app::Task begin_new_entry(tollix_app::Workbench& wb,
                                               tollix_app::NamePromptKind kind);
// Commits the name prompt; a refused name stays in the prompt with its error.
void create_entry(tollix_app::Workbench& wb);
// Deletes the entry, to the Trash where one serves it.
[[nodiscard]] tollix_app::Task delete_entry(tollix_app::Workbench& wb,
                                            const std::filesystem::path& path);
// Ends the Explorer drag, moving the dragged entry into its drop target.
void move_dropped(tollix_app::Workbench& wb);

}  // namespace explorer_files

namespace project_tree {

[[nodiscard]] std::string fmt_move_refusal(const explorer_files::MoveRefusal& refusal);

}  // namespace project_tree

namespace fm_bridge {

// The editor's documents follow renames and learn of removals, the tree's open folders are
// re-keyed or forgotten, then the tree is listed again and source control refreshed; a set
// that names no created, written, renamed or removed path changes nothing.
void refresh_after_file_changes(tollix_app::Workbench& wb, const FileChangeSet& changes);

}  // namespace fm_bridge

namespace explorer_folders {

// Opens the picker for a folder to attach, attaches the picked one or detaches the selected
// attached folder; refused while Settings is open, and a picker answer for a project that is
// no longer open adds nothing.
[[nodiscard]] tollix_app::Task attach_folders(tollix_app::Workbench& wb,
                                              tollix_app::FolderRequest request);
// Lists the Explorer's rows again, then hands the roots on.
void refresh_explorer(tollix_app::Workbench& wb);
// After folders were attached or detached: a row provider over the new roots, then the same.
// The expanded set and the selected path carry over.
void swap_explorer_roots(tollix_app::Workbench& wb);

}  // namespace explorer_folders

namespace dialogs {

// The answer of the Add Folder to Explorer picker opened for the project folder `context`.
[[nodiscard]] tollix_app::WorkbenchMessage explorer_folder_picked_message(
    std::filesystem::path context, std::optional<std::filesystem::path> picked);

}  // namespace dialogs

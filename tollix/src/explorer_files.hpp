// The Explorer's services: what its rows open, the questions the key routing and the arms ask
// about its selection, its pinned entries, and the file operations behind its name prompt,
// its confirmation and its drag.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"

namespace explorer_files {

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

namespace explorer_folders {

// Opens the picker for a folder to attach, attaches the picked one or detaches the selected
// attached folder; refused while Settings is open, and a picker answer for a project that is
// no longer open adds nothing.
[[nodiscard]] tollix_app::Task attach_folders(tollix_app::Workbench& wb,
                                              tollix_app::FolderRequest request);
// Lists the Explorer's rows again over the current roots, then hands the roots on.
void refresh_explorer(tollix_app::Workbench& wb);

}  // namespace explorer_folders

namespace dialogs {

// The answer of the Add Folder to Explorer picker opened for the project folder `context`.
[[nodiscard]] tollix_app::WorkbenchMessage explorer_folder_picked_message(
    std::filesystem::path context, std::optional<std::filesystem::path> picked);

}  // namespace dialogs

namespace write_guard {

// True, with the refusal on the status line, while the File Manager writes.
[[nodiscard]] bool file_manager_busy_message(tollix_app::Workbench& wb);

// For tests: the File Manager counts as writing until this is called with false.
void pretend_file_manager_writes_for_tests(bool writing);

}  // namespace write_guard

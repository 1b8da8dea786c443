// The questions a host asks the editor and the context it hands over that have no other
// home: modal state, a blank window, pending work, the machine, the preferred language, and
// closing the unedited buffers under a path the host deletes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-editor/src/app/task.hpp"

namespace editor_app {

struct EditorApp;

bool has_modal_state(const EditorApp& app);
bool is_blank(const EditorApp& app);
bool has_pending_reads(const EditorApp& app);
// Whether a read is pending whose answer changes what the window shows (a file's text, a
// listing, a comparison): checks of a loaded file's stamp or path do not.
bool has_pending_shown_reads(const EditorApp& app);
// The profile now in force, or nothing for an unknown id (which changes nothing).
std::optional<std::string> set_machine(EditorApp& app, std::string_view id);
void set_preferred_language(EditorApp& app, std::string_view id);
Task close_unedited_files_under(EditorApp& app, const std::filesystem::path& path);

}  // namespace editor_app

namespace editor_host {

inline bool is_blank(const editor_app::EditorApp& app) {
  return editor_app::is_blank(app);
}
void new_untitled_tab(editor_app::EditorApp& app);

}  // namespace editor_host

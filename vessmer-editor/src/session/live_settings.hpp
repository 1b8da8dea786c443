// How the settings file reaches the live editor and back: applying a read record, copying the
// live values into a record, and persisting by the editor's mode (nothing, write through, or
// only mark them changed for an owner that writes later).
#pragma once

#include <array>
#include <string_view>

#include "vessmer-editor/src/session/config_file.hpp"

namespace editor_app {
struct EditorApp;
struct EditorSettings;
}

namespace session {

// The keyboard-help pages by their index, as the file names them.
inline constexpr std::array<std::string_view, 7> kHelpPages = {
    "general", "tabs", "windows", "workspace", "review", "standard", "vim"};

// Copies the set fields into the live settings, clamped to their ranges; always reloads the
// theme (the fall-back when the named one fails, with a warning line on stderr).
void apply_config(editor_app::EditorApp& app, const EditorConfig& config);
// Copies the live settings into the record; the fields the editor does not keep stay as read.
void apply_settings(const editor_app::EditorApp& app, EditorConfig& config);
// Mode 0 nothing; 1 read the file again, merge into it the settings keys this window changed
// since it last read or wrote them, and write it when that changed anything, never over a file
// that cannot be read; any other mode only sets `config_dirty`. Reports nothing.
void persist_config(editor_app::EditorApp& app);
// The keys of `live` that differ from `read`, copied into `file`; true when any did.
bool merge_changed_keys(EditorConfig& file, const EditorConfig& read, const EditorConfig& live);
// For an editor being created: the file's settings (defaults on any problem) and write-through.
void load_config_or_default(editor_app::EditorApp& app);
// The window's settings page values with the file's settings keys over them, as another
// window may have saved them; the window's own where the file cannot be read or lacks a key.
[[nodiscard]] editor_app::EditorSettings file_settings(const editor_app::EditorApp& app);

}  // namespace session

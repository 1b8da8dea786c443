// The one door through which a message reaches the embedded editor, and what the workbench
// does with the request the editor leaves for its host: the quit flow, a closed host tab, the
// builds that wait for their saves, definitions to look up; then the open documents, the
// theme and the text size follow the editor.
#pragma once

#include <cstdint>
#include <string_view>

#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"

namespace tollix_app {

// The editor's menu command that quits: with unsaved work it asks first.
inline constexpr std::uint8_t kEditorQuit = 7;

[[nodiscard]] Task update_editor(Workbench& wb, editor_app::EditorMessage message);
// The workbench's own Quit.
[[nodiscard]] Task request_quit(Workbench& wb);
// The quit transition running: the editor's question when unsaved work changed since the
// snapshot (or a save is being written), else the session is saved and the program ends.
[[nodiscard]] Task confirm_leave(Workbench& wb, const UnsavedSnapshot& snapshot);
// The editor's queued reads and saves go out; refusals come back as its messages.
[[nodiscard]] std::vector<editor_app::EditorMessage> route_editor_io(FileServices& files,
                                                                     Workbench& wb);
// The answers and finished saves that arrived, reads first.
[[nodiscard]] std::vector<editor_app::EditorMessage> collect_editor_io_answers(FileServices& files);
// Loads the named theme and gives it to the workbench, the editor and the File Manager pane,
// then saves the session. A theme that cannot be loaded is told on standard error alone, and
// nothing changes.
void apply_theme(Workbench& wb, std::string_view name);
// The same without saving the session, for a caller that saves it afterwards; whether the
// theme loaded.
bool use_theme(Workbench& wb, std::string_view name);
// Hands the session as it is now to the settings file's writer, without waiting for the file;
// a failure is shown once (the settings latch) when its outcome comes back.
void save_session_now(Workbench& wb);
// Rebuilds the set of open document paths when the editor's list changed.
void sync_open_documents(Workbench& wb);
// The Outline is on show, and the editor makes its outline on a worker or waits for the
// typing to pause: the ticks go on asking for it.
[[nodiscard]] bool outline_shown(const Workbench& wb);
[[nodiscard]] bool outline_waits(const Workbench& wb);

}  // namespace tollix_app

namespace fm_bridge {

// Files the transition when the slot is empty and runs it at once unless the File Manager
// pane is busy; a second one while the first waits is dropped.
[[nodiscard]] tollix_app::Task request_transition(tollix_app::Workbench& wb,
                                                  tollix_app::PendingTransition transition);
[[nodiscard]] tollix_app::Task run_pending_transition(tollix_app::Workbench& wb);

}  // namespace fm_bridge

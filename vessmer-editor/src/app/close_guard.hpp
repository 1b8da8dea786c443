// The guards in front of everything that could drop unsaved work or cut a save short: the
// save-changes question and its answers, the last step before a window closes or the editor
// quits, and the strip's reveal of the active tab.
#pragma once

#include <cstdint>
#include <string>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

inline constexpr std::uint8_t kCloseThisWindow = 0;
inline constexpr std::uint8_t kQuit = 1;

// Never while a save is being written; otherwise the settings are written first, then a
// hosted window leaves the close or quit to its host and a standalone one returns the task
// that ends the application.
Task guard_close_while_saving(EditorApp& app, std::uint8_t which);

// The window-close event and Quit: the question when unsaved work is shown, else the guard.
Task request_window_close(EditorApp& app, bool quit);

// The text of a question about closing a tab or pane, from the unsaved documents only it shows.
std::string save_changes_question(const EditorApp& app, const CloseTarget& target);
// The text the dialog shows for the pending question.
std::string question_text(const EditorApp& app, const PendingQuestion& question);

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::PromptSave& x);
Task handle(EditorApp& app, message::PromptDiscard& x);
Task handle(EditorApp& app, message::PromptCancel& x);
Task handle(EditorApp& app, message::ExternalChangeReload& x);
Task handle(EditorApp& app, message::ExternalChangeKeepMine& x);

}  // namespace editor_app::arms

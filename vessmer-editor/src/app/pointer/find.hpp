// The messages that change the focused document's text from outside the keyboard: the find
// bar's buttons, fold markers and fold commands, the revert marker of a diff pane, clipboard
// text and the syntax choice.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app::arms {

Task handle(EditorApp& app, message::RevertHunkAt& x);
Task handle(EditorApp& app, message::ToggleFoldAt& x);
Task handle(EditorApp& app, message::FoldCommand& x);
Task handle(EditorApp& app, message::PasteText& x);
Task handle(EditorApp& app, message::FindStep& x);
Task handle(EditorApp& app, message::ReplaceOne& x);
Task handle(EditorApp& app, message::ReplaceAll& x);
Task handle(EditorApp& app, message::ToggleFindOption& x);
Task handle(EditorApp& app, message::CloseFind& x);
Task handle(EditorApp& app, message::ClearSearchHighlight& x);
Task handle(EditorApp& app, message::SetSyntax& x);

}  // namespace editor_app::arms

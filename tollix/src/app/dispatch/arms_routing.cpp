// The arms that only route: a menu item's message, the editor's own messages, nothing, Quit.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"

namespace tollix_app::arms {

Task handle(Workbench& wb, message::MenuItem& m) {
  // Chosen with the pointer: the menu closes before the item's own arm runs.
  wb.menu_bar = menu::Closed{};
  if (!m.message) return Task::none();
  return handle_message(wb, *m.message);
}

Task handle(Workbench& wb, message::Editor& m) {
  const bool accepted = std::holds_alternative<editor_app::message::PickerAccept>(m.message);
  Task task = update_editor(wb, std::move(m.message));
  // A comparison picked in the editor's picker: the keyboard goes back to the editor.
  if (accepted) wb.sidebar_has_keyboard = false;
  return task;
}

Task handle(Workbench&, message::Noop&) {
  return Task::none();
}

Task handle(Workbench& wb, message::Quit&) {
  return update_editor(wb, editor_app::message::MenuAction{kEditorQuit});
}

}  // namespace tollix_app::arms

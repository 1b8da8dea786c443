// Window input that no widget took, routed in a fixed order: the frontmost layer, the menu
// bar's keys, the Explorer's name field, the editor's own prompts, the File Manager pane's own
// layers, the global shortcuts, the quit key, F10, the sidebar, the splits and finally the
// editor; window events become layout updates, session saves and the quit. Also the pointer
// presses a widget took, an Escape a widget took, and the text-size steps.
#include <cmath>
#include <utility>
#include <variant>

#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/layers.hpp"
#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/program/program.hpp"
#include "vessmer-file-manager/src/app/message.hpp"
#include "vessmer-file-manager/src/app/state.hpp"

namespace tollix_app::arms {
namespace {

using toolkit::NamedKey;

// The editor's command that makes the text larger.
constexpr std::uint8_t kTextSizeLarger = 59;

Task to_editor(Workbench& wb, const toolkit::Event& event) {
  return update_editor(wb, editor_app::message::Event{editor_program::input_event(event)});
}

const toolkit::KeyPressed* key_press(const toolkit::Event& event) {
  const auto* keyboard = std::get_if<toolkit::KeyboardEvent>(&event);
  return keyboard ? std::get_if<toolkit::KeyPressed>(keyboard) : nullptr;
}

bool named(const toolkit::KeyPressed& key, NamedKey which) {
  return key.key.is_named(which);
}

bool left_release(const toolkit::Event& event) {
  const auto* mouse = std::get_if<toolkit::MouseEvent>(&event);
  const auto* released = mouse ? std::get_if<toolkit::mouse::ButtonReleased>(mouse) : nullptr;
  return released != nullptr && released->button == toolkit::MouseButton::Left;
}

bool editor_dragging(const editor_app::EditorApp& editor) {
  return editor.drag || editor.drag_selecting || editor.pointer_press || editor.sidebar_resize;
}

// A left release that the routing below never sees (a widget took it, or a layer or the menu
// bar holds the pointer's events) still ends every drag under way, or the drag would follow
// the pointer with no button held. An Explorer drag ends without a move: only a release the
// routing sees drops.
Task end_drags(Workbench& wb, const toolkit::Event& event) {
  if (!left_release(event)) return Task::none();
  if (wb.split_drag) {
    wb.split_drag.reset();
    save_session_now(wb);
  }
  wb.explorer_drag.reset();
  return editor_dragging(*wb.editor) ? to_editor(wb, event) : Task::none();
}

// Stage 1: the frontmost layer has the keys; the pointer's events its widgets have seen.
std::optional<Task> frontmost_layer(Workbench& wb, const toolkit::Event& event) {
  std::optional<WorkbenchMessage> close = input_layer(wb);
  if (!close) return std::nullopt;
  if (std::holds_alternative<toolkit::MouseEvent>(event)) return end_drags(wb, event);
  const auto* keyboard = std::get_if<toolkit::KeyboardEvent>(&event);
  if (keyboard == nullptr) return std::nullopt;  // window events go on
  const toolkit::KeyPressed* key = std::get_if<toolkit::KeyPressed>(keyboard);
  if (key == nullptr) return Task::none();
  if (named(*key, NamedKey::Escape)) return update(wb, std::move(*close));
  if (wb.open_recent_open) {
    if (named(*key, NamedKey::ArrowUp)) return update(wb, message::MoveRecentSelection{-1});
    if (named(*key, NamedKey::ArrowDown)) return update(wb, message::MoveRecentSelection{+1});
    if (named(*key, NamedKey::Enter)) {
      auto folder =
          project::recent_project_at(project::recent_projects_snapshot(wb), wb.open_recent_row);
      if (!folder) return Task::none();
      return update(wb, message::OpenRecentProject{std::move(*folder)});
    }
  }
  if (wb.settings && (named(*key, NamedKey::ArrowUp) || named(*key, NamedKey::ArrowDown))) {
    // Without a project the Project and Target pages are not offered, so the step goes past them.
    const int step = named(*key, NamedKey::ArrowUp) ? -1 : 1;
    int page = static_cast<int>(wb.settings_page) + step;
    while (!wb.project && (page == static_cast<int>(SettingsPage::Project) ||
                           page == static_cast<int>(SettingsPage::Target))) {
      page += step;
    }
    if (page < 0 || page > static_cast<int>(SettingsPage::Target)) return Task::none();
    return update(wb, message::SelectSettingsPage{static_cast<std::uint8_t>(page)});
  }
  const bool shortcuts_in_front = layers::frontmost(wb) == layers::Layer::KeyboardShortcuts;
  if (shortcuts_in_front && (named(*key, NamedKey::ArrowUp) || named(*key, NamedKey::ArrowDown))) {
    const auto groups = shortcuts::group_names();
    const std::size_t n = groups.size();
    std::size_t current = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (groups[i] == wb.shortcut_category) current = i;
    }
    const std::size_t next =
        named(*key, NamedKey::ArrowUp) ? (current + n - 1) % n : (current + 1) % n;
    return update(wb, message::SelectShortcutCategory{std::string(groups[next])});
  }
  // The chord that opened the list closes it again.
  if (shortcuts_in_front) {
    auto command = shortcuts::windows_shortcut(*key);
    if (command && std::holds_alternative<message::ToggleKeyboardShortcuts>(*command))
      return update(wb, std::move(*command));
  }
  if (const auto step = zoom_key(key->key, key->modifiers))
    return update(wb, message::ZoomText{*step});
  return Task::none();
}

Task mouse(Workbench& wb, const toolkit::Event& event, const toolkit::MouseEvent& m) {
  if (const auto* moved = std::get_if<toolkit::mouse::CursorMoved>(&m)) {
    wb.pointer_x = moved->position.x;
    wb.pointer_y = moved->position.y;
    // The File Manager's tab follows the pointer too: a row's menu opens where it stands. A
    // move asks nothing of the pane, so there is no task to keep.
    if (editor_app::active_host_tab(*wb.editor) == std::string(kFileManagerKey))
      static_cast<void>(fm_bridge::forward_message(wb, event));
  }
  const auto* pressed = std::get_if<toolkit::mouse::ButtonPressed>(&m);
  const auto* released = std::get_if<toolkit::mouse::ButtonReleased>(&m);
  const bool left_released = released && released->button == toolkit::MouseButton::Left;
  if (wb.split_drag) {
    if (std::holds_alternative<toolkit::mouse::CursorMoved>(m)) {
      const SplitDrag& drag = *wb.split_drag;
      const float wanted = drag.split == 0
                               ? drag.value_at_start + (wb.pointer_x - drag.pointer_x_at_start)
                               : drag.value_at_start + (drag.pointer_y_at_start - wb.pointer_y);
      if (clamp_split(wb, static_cast<Split>(drag.split), wanted)) return resize_editor(wb);
      return Task::none();
    }
    if (pressed || left_released) {
      wb.split_drag.reset();
      save_session_now(wb);
    }
    return Task::none();
  }
  if (wb.explorer_drag && left_released) {
    explorer_files::move_dropped(wb);
    return Task::none();
  }
  if (pressed && pressed->button == toolkit::MouseButton::Left)
    wb.sidebar_has_keyboard = pointer_in_sidebar(wb, wb.pointer_x, wb.pointer_y);
  if (!wb.project) return Task::none();
  if (std::holds_alternative<toolkit::mouse::WheelScrolled>(m) &&
      !pointer_in_editor_area(chrome_metrics(wb), wb.pointer_x, wb.pointer_y)) {
    return Task::none();
  }
  return to_editor(wb, event);
}

Task window(Workbench& wb, const toolkit::Event& event, const toolkit::WindowEvent& w) {
  if (const auto* resized = std::get_if<toolkit::window::Resized>(&w)) {
    wb.window_width = resized->size.width;
    wb.window_height = resized->size.height;
    reclamp_splits(wb);
    return resize_editor(wb);
  }
  if (std::holds_alternative<toolkit::window::Unfocused>(w)) {
    wb.window_was_away = true;
    save_session_now(wb);
    return to_editor(wb, event);
  }
  if (std::holds_alternative<toolkit::window::Focused>(w)) {
    // Other programs may have made, removed or renamed files while the window was away.
    if (std::exchange(wb.window_was_away, false) && wb.explorer_tree)
      tree_list::rebuild(*wb.explorer_tree);
    return to_editor(wb, event);
  }
  if (wb.project) return to_editor(wb, event);
  if (std::holds_alternative<toolkit::window::CloseRequested>(w)) return request_quit(wb);
  return Task::none();
}

Task keyboard(Workbench& wb, const toolkit::Event& event, const toolkit::KeyboardEvent& k) {
  if (std::holds_alternative<toolkit::ModifiersChanged>(k)) return to_editor(wb, event);
  const toolkit::KeyPressed* key = std::get_if<toolkit::KeyPressed>(&k);
  if (!wb.sidebar_has_keyboard) return wb.project ? to_editor(wb, event) : Task::none();
  if (key == nullptr) return Task::none();
  if (key->modifiers.control) return wb.project ? to_editor(wb, event) : Task::none();
  if (named(*key, NamedKey::Backspace) || named(*key, NamedKey::Delete))
    return update(wb, message::DeleteExplorerEntry{});
  if (wb.sidebar_panel == SidebarPanel::Explorer) {
    std::string text = key->text.value_or("");
    if (text.empty() && key->key.as_character()) text = *key->key.as_character();
    if (text == "p" || text == "P") return update(wb, message::TogglePin{});
  }
  std::optional<tree_list::TreeList>* shown = &wb.explorer_tree;
  if (wb.sidebar_panel == SidebarPanel::Docs) shown = &wb.docs_tree;
  if (wb.sidebar_panel == SidebarPanel::Outline) shown = &wb.outline_tree;
  tree_list::TreeList* tree = shown->has_value() ? &**shown : nullptr;
  if (tree == nullptr) return Task::none();
  if (auto chosen = tree_list::handle_key(*tree, key->key))
    return explorer_files::open_target(wb, std::move(*chosen), OpenIntent::Nailed);
  return Task::none();
}

}  // namespace

Task handle(Workbench& wb, message::Event& m) {
  const toolkit::Event& event = m.event;
  if (auto claimed = frontmost_layer(wb, event)) return std::move(*claimed);

  const toolkit::KeyPressed* key = key_press(event);
  if (!std::holds_alternative<menu::Closed>(wb.menu_bar)) {
    const bool keyboard = std::holds_alternative<toolkit::KeyboardEvent>(event);
    if (key) {
      const auto menus = menus::menu_bar_model(wb);
      if (auto chosen = menu::key_navigation(wb.menu_bar, menus, key->key))
        return update(wb, std::move(*chosen));
      return Task::none();
    }
    // Only an open drop-down keeps the pointer to itself (a release still ends the drags under
    // way); a bar armed from the keyboard draws none, so the pointer's moves and presses go on
    // to what lies under it.
    if (std::holds_alternative<toolkit::MouseEvent>(event) &&
        std::holds_alternative<menu::Open>(wb.menu_bar))
      return end_drags(wb, event);
    if (!keyboard && wb.explorer_edit) return Task::none();
  }
  const bool keys_event = std::holds_alternative<toolkit::KeyboardEvent>(event);
  if (wb.explorer_edit && key) {
    if (named(*key, NamedKey::Escape)) return update(wb, message::CancelNamePrompt{});
    return Task::none();
  }
  if (key && editor_app::has_modal_state(*wb.editor)) return to_editor(wb, event);
  // A layer of the File Manager pane's own (its dialog, picker or menu) is modal like the
  // window's dialogs: it takes every key, the editor's tab keys, the window's shortcuts and
  // the quit key among them, and the pointer's events.
  if (fm_bridge::pane_is_active(wb)) {
    if (keys_event) return fm_bridge::forward_message(wb, event);
    if (const auto* mo = std::get_if<toolkit::MouseEvent>(&event)) {
      if (const auto* moved = std::get_if<toolkit::mouse::CursorMoved>(mo)) {
        wb.pointer_x = moved->position.x;
        wb.pointer_y = moved->position.y;
      }
      Task ended = end_drags(wb, event);
      return Task::batch({std::move(ended), fm_bridge::forward_message(wb, event)});
    }
  }
  // The global shortcuts, as if their menu item had been chosen.
  if (key) {
    if (auto command = shortcuts::windows_shortcut(*key)) return update(wb, std::move(*command));
  }
  if (key && key->modifiers.control && key->key.as_character() && *key->key.as_character() == "q")
    return update_editor(wb, editor_app::message::MenuAction{kEditorQuit});
  if (key && named(*key, NamedKey::F10)) {
    wb.menu_bar = menu::TitleFocused{0};
    return Task::none();
  }
  // After the workbench's shortcuts, a pane holding the focus takes the keys; the editor keeps
  // its tab keys.
  if (keys_event && fm_bridge::pane_has_focus(wb)) return fm_bridge::route_event(wb, event);
  if (key && named(*key, NamedKey::F2) && explorer_files::has_selected_file(wb))
    return update(wb, message::RenameExplorerEntry{});
  if (const auto* k = std::get_if<toolkit::KeyboardEvent>(&event)) return keyboard(wb, event, *k);
  if (const auto* mo = std::get_if<toolkit::MouseEvent>(&event)) return mouse(wb, event, *mo);
  if (const auto* w = std::get_if<toolkit::WindowEvent>(&event)) return window(wb, event, *w);
  return Task::none();
}

Task handle(Workbench& wb, message::CapturedPointerEvent& m) {
  const auto* mouse_event = std::get_if<toolkit::MouseEvent>(&m.event);
  if (mouse_event == nullptr) return Task::none();
  if (const auto* moved = std::get_if<toolkit::mouse::CursorMoved>(mouse_event)) {
    wb.pointer_x = moved->position.x;
    wb.pointer_y = moved->position.y;
  }
  if (left_release(m.event)) return end_drags(wb, m.event);
  if (!std::holds_alternative<menu::Closed>(wb.menu_bar) || input_layer(wb) ||
      editor_app::has_modal_state(*wb.editor)) {
    return Task::none();
  }
  // Only the File Manager's tab takes captured presses on to its pane, or a layer of the
  // pane's own while its tab is hidden.
  if (editor_app::active_host_tab(*wb.editor) != std::string(kFileManagerKey) &&
      !fm_bridge::pane_is_active(wb)) {
    return Task::none();
  }
  if (std::holds_alternative<toolkit::mouse::ButtonPressed>(*mouse_event) &&
      pointer_in_editor_area(chrome_metrics(wb), wb.pointer_x, wb.pointer_y)) {
    wb.sidebar_has_keyboard = false;
  }
  return fm_bridge::forward_to_pane(wb, m.event, true);
}

Task handle(Workbench& wb, message::FileManager& m) {
  // A message of an older pane (the project changed since its task started) is dropped.
  return fm_bridge::apply_pane_message(wb, m);
}

Task handle(Workbench& wb, message::EscapeInWidget&) {
  // An open confirmation lies over everything a widget beneath it could have taken the Escape
  // in: it alone closes.
  if (wb.confirm) return update(wb, message::CancelConfirm{});
  // A captured Escape closes the setup wizard alone, with the loop's follow-up steps.
  if (wb.setup_wizard) return update(wb, message::CloseSetupWizard{});
  // The Explorer's name field goes (its typed name with it).
  wb.explorer_edit.reset();
  if (wb.settings) {
    // The rename field had the Escape: only the rename is cancelled, the dialog stays.
    if (!wb.settings->rename) return settings::apply_and_store_globals(wb);
    wb.settings->rename.reset();
    return Task::none();
  }
  // A layer of the pane's own (its dialog, menu or wait question) is closed by the pane: the
  // key goes to it as its own message under the current instance.
  if (fm_bridge::pane_is_active(wb)) {
    message::FileManager escape{wb.file_manager_pane_id,
                                app::message::KeyPressed{0, toolkit::Key::named(NamedKey::Escape)}};
    return fm_bridge::apply_pane_message(wb, escape);
  }
  return Task::none();
}

Task handle(Workbench& wb, message::ZoomText& m) {
  return update_editor(wb, editor_app::message::MenuAction{static_cast<std::uint8_t>(
                               kTextSizeLarger + static_cast<std::uint8_t>(m.step))});
}

}  // namespace tollix_app::arms

namespace tollix_app {

namespace {

const toolkit::Event* pointer_event(const WorkbenchMessage& message) {
  if (const auto* e = std::get_if<message::Event>(&message)) return &e->event;
  if (const auto* c = std::get_if<message::CapturedPointerEvent>(&message)) return &c->event;
  return nullptr;
}

// No divider, Explorer entry, tab, text selection, press in a text pane, sidebar edge or File
// Manager column is held.
bool nothing_dragged(const Workbench& wb) {
  if (wb.split_drag || wb.explorer_drag) return false;
  const editor_app::EditorApp& editor = *wb.editor;
  if (arms::editor_dragging(editor) || editor.drag_pointer_y || editor.press_offset) return false;
  const app::FileManager* pane = wb.file_manager_pane ? wb.file_manager_pane->embedded() : nullptr;
  return pane == nullptr || pane->column_drag == app::kNoColumnDrag;
}

}  // namespace

bool release_ends_nothing(const Workbench& wb, const WorkbenchMessage& message) {
  const toolkit::Event* event = pointer_event(message);
  if (event == nullptr || !arms::left_release(*event)) return false;
  return nothing_dragged(wb);
}

bool moves_nothing(const Workbench& wb, const WorkbenchMessage& message) {
  if (const auto* m = std::get_if<message::FileManager>(&message)) {
    // A row's shade: the row keeps its place, size and messages.
    return m->pane == wb.file_manager_pane_id &&
           std::holds_alternative<app::message::RowHovered>(m->message);
  }
  const toolkit::Event* event = pointer_event(message);
  if (event == nullptr || toolkit::event_as<toolkit::mouse::CursorMoved>(*event) == nullptr)
    return false;
  return nothing_dragged(wb);
}

}  // namespace tollix_app

// Where the keyboard goes, the sidebar and its panels, the two draggable splits with their
// double-click reset and keyboard nudges, the Keyboard Shortcuts overlay, and the menu bar's
// pointer messages.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/sidebar/sidebar_view.hpp"
#include "tollix/src/app/workbench.hpp"

namespace tollix_app::arms {
namespace {

constexpr float kSidebarDefault = 240;
constexpr float kBodyDefault = 180;
// Width added per nudge of the sidebar; the output body moves by the line height instead.
constexpr float kSidebarStep = 16;

// Only the sidebar and the bottom panel's body have a handle.
bool handle_shown(const Workbench& wb, std::uint8_t split) {
  // Split 0 is the sidebar and 2 the output body, which needs both its bar and its output in view.
  // Any other number gives false, so double clicks and nudges on it do nothing.
  const ChromeMetrics m = chrome_metrics(wb);
  if (split == 0) return m.sidebar_shown;
  if (split == 2) return m.bottom_bar_shown && m.output_visible;
  return false;
}

// The session is saved and the editor resized only when clamp_split returns true.
Task move_split(Workbench& wb, std::uint8_t split, float wanted) {
  if (!clamp_split(wb, static_cast<Split>(split), wanted)) return Task::none();
  save_session_now(wb);
  return resize_editor(wb);
}

void show_panel(Workbench& wb, std::uint8_t panel) {
  wb.sidebar_visible = true;
  // Numbers above 2 fall back to 0 before the cast, so the enum is not given a value from an
  // unchecked message.
  wb.sidebar_panel = static_cast<SidebarPanel>(panel > 2 ? 0 : panel);
  wb.explorer_drop_marker.reset();
  if (wb.project) wb.sidebar_has_keyboard = true;
}

// Callers set the sidebar's fields first: the session save and the resize here work from the new
// state.
Task after_sidebar_change(Workbench& wb) {
  sync_open_documents(wb);
  save_session_now(wb);
  return resize_editor(wb);
}

}  // namespace

Task handle(Workbench& wb, message::SetSidebarFocus& m) {
  wb.sidebar_has_keyboard = m.focused;
  return Task::none();
}

Task handle(Workbench& wb, message::SplitPressed& m) {
  const float value = m.split == 0   ? wb.sidebar_width
                      : m.split == 2 ? wb.output_body_height
                                     : wb.line_height * static_cast<float>(wb.tool_rows) + 16;
  // The pointer and the size at the press are kept, and each move is computed from them rather
  // than from the last move. A sidebar 240 wide, pressed at x 240, asks for 300 when the pointer
  // is at 300, so clamping on the way adds no drift.
  wb.split_drag = SplitDrag{m.split, wb.pointer_x, wb.pointer_y, value};
  return Task::none();
}

Task handle(Workbench& wb, message::SplitDoubleClicked& m) {
  if (!handle_shown(wb, m.split)) return Task::none();
  return move_split(wb, m.split, m.split == 0 ? kSidebarDefault : kBodyDefault);
}

// Three steps on a sidebar 240 wide ask for 240 + 3 * 16 = 288; clamp_split then has the last
// word.
Task handle(Workbench& wb, message::NudgeSplit& m) {
  if (!handle_shown(wb, m.split)) return Task::none();
  const float steps = static_cast<float>(m.steps);
  const float wanted = m.split == 0 ? wb.sidebar_width + steps * kSidebarStep
                                    : wb.output_body_height + steps * wb.line_height;
  return move_split(wb, m.split, wanted);
}

Task handle(Workbench& wb, message::ToggleKeyboardShortcuts&) {
  wb.shortcuts_open = !wb.shortcuts_open;
  return Task::none();
}

Task handle(Workbench& wb, message::SelectShortcutCategory& m) {
  wb.shortcut_category = std::move(m.group);
  return Task::none();
}

// A press without a menu closes the bar, and a press on the open menu's own title closes it again.
// Any other title opens its menu with no item highlighted, also from a bar armed by the keyboard.
Task handle(Workbench& wb, message::MenuTitlePressed& m) {
  if (!m.menu) {
    wb.menu_bar = menu::Closed{};
    return Task::none();
  }
  const auto* open = std::get_if<menu::Open>(&wb.menu_bar);
  if (open != nullptr && open->menu == *m.menu) {
    wb.menu_bar = menu::Closed{};
  } else {
    wb.menu_bar = menu::Open{*m.menu, std::nullopt};
  }
  return Task::none();
}

// Hovering switches menus only while a drop-down is open. The open menu's own title is passed
// over, as assigning it again would clear the highlighted item.
Task handle(Workbench& wb, message::MenuTitleHovered& m) {
  if (const auto* open = std::get_if<menu::Open>(&wb.menu_bar); open && open->menu != m.menu)
    wb.menu_bar = menu::Open{m.menu, std::nullopt};
  return Task::none();
}

Task handle(Workbench& wb, message::MenuItemHovered& m) {
  if (auto* open = std::get_if<menu::Open>(&wb.menu_bar)) open->highlighted = m.item;
  return Task::none();
}

Task handle(Workbench& wb, message::ToggleSidebar&) {
  wb.sidebar_visible = !wb.sidebar_visible;
  // The keyboard goes to the sidebar when it appears with a project open, and leaves it when it is
  // hidden.
  wb.sidebar_has_keyboard = wb.project.has_value() && wb.sidebar_visible;
  save_session_now(wb);
  return resize_editor(wb);
}

Task handle(Workbench& wb, message::ShowSidebarPanel& m) {
  show_panel(wb, m.panel);
  return Task::batch({after_sidebar_change(wb), sidebar::reveal_shown_tab()});
}

// Asking for the panel already in view hides the sidebar; a hidden sidebar or another panel leads
// to show_panel, as with ShowSidebarPanel.
Task handle(Workbench& wb, message::ToggleSidebarPanel& m) {
  if (wb.sidebar_visible && static_cast<std::uint8_t>(wb.sidebar_panel) == m.panel) {
    wb.sidebar_visible = false;
    wb.sidebar_has_keyboard = false;
  } else {
    show_panel(wb, m.panel);
    return Task::batch({after_sidebar_change(wb), sidebar::reveal_shown_tab()});
  }
  return after_sidebar_change(wb);
}

}  // namespace tollix_app::arms

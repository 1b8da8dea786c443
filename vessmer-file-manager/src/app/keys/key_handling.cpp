/*
 * Carries a key press through two stages: key_layers::decide picks an Action from the unchanged
 * state, then the Carry visitor performs it. Actions that hold a message go through
 * file_manager_update, while the cursor, the active side and the picker's highlight are changed in
 * place and followed by a scroll task. Context menu keys take a path of their own, which applies
 * the shared handler's outcome to fm.context_menu.
 */
#include "vessmer-file-manager/src/app/keys/key_handling.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/app/hex/hex_viewer.hpp"
#include "vessmer-file-manager/src/app/keys/key_layers.hpp"
#include "vessmer-file-manager/src/app/keys/menu_model.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/places/places.hpp"
#include "zqm-core/src/ui/context_menu.hpp"

namespace app {
namespace {

using namespace key_layers;

Task with_reveal(Task task, Side side) {
  std::vector<Task> both;
  both.push_back(std::move(task));
  both.push_back(pane::reveal_cursor(side));
  return Task::batch(std::move(both));
}

// Carries out what the deciding layer asked for.
struct Carry {
  // Both members are references, so a Carry must not outlive the handle_key call that builds it.
  FileManager& fm;
  const Press& press;

  Task operator()(PassOn&) { return {}; }
  Task operator()(Nothing&) { return {}; }
  Task operator()(Send& s) {
    Task applied = file_manager_update(fm, std::move(s.message));
    if (!s.reveal) return applied;
    // The side is read after the update has run, so the reveal goes to the side the message left
    // active.
    return with_reveal(std::move(applied), active_side(fm));
  }
  Task operator()(CycleInputs& c) { return keys::cycle_focus(std::move(c.ids), c.backwards); }
  Task operator()(CycleAnyFocus& c) { return keys::cycle_any_focus(c.backwards); }
  Task operator()(StepPicker& s) {
    // The filter is dereferenced unchecked because StepPicker comes only from the picker layer,
    // which requires it. Down stops at the last match and also pulls back a stale highlight: at 9
    // with 3 matches left it becomes 2. Up stops at 0.
    const std::size_t count = places::picker_matches(fm.config, *fm.picker_filter).size();
    if (s.step > 0)
      fm.picker_selected =
          count == 0 ? 0 : std::min<std::uint64_t>(fm.picker_selected + 1, count - 1);
    else if (fm.picker_selected > 0)
      --fm.picker_selected;
    return pane::reveal_row(pane::picker_measure());
  }
  Task operator()(MoveCursor& c) {
    const Side side = active_side(fm);
    pane::Pane& p = pane_of(fm, side);
    switch (c.to) {
      case CursorTo::Down:
      case CursorTo::Up: {
        const std::int64_t direction = c.to == CursorTo::Down ? 1 : -1;
        if (c.extend)
          pane::extend_selection_by(p, direction);
        else
          pane::move_cursor(p, direction);
        break;
      }
      case CursorTo::First:
      case CursorTo::Last: {
        const bool last = c.to == CursorTo::Last;
        if (c.extend)
          pane::extend_to_edge(p, last);
        else
          pane::cursor_to_edge(p, last);
        break;
      }
    }
    return pane::reveal_cursor(side);
  }
  Task operator()(SwitchSide&) {
    const Side side = other(active_side(fm));
    // The switch precedes the reveal, which works on the newly active side.
    make_active(fm, side);
    return pane::reveal_cursor(side);
  }
  Task operator()(OpenFirstMenu& o) {
    Task shown;
    if (o.show_bar) shown = file_manager_update(fm, message::ToggleMenuBar{true});
    menu::open_from_keys(fm.menu_bar_state, 0);
    return shown;
  }
  Task operator()(ToMenuBar&) {
    std::optional<FileManagerMessage> chosen = view::menu_bar(fm, press.key);
    if (!chosen) return {};
    return file_manager_update(fm, std::move(*chosen));
  }
  Task operator()(ToContextMenu&) { return context_menu_key(fm, press.key, press.modifiers); }
  Task operator()(ToHexViewer&) {
    // An empty optional means the viewer did not want the key; an empty Task would still count as
    // handled.
    if (std::optional<Task> scroll = ::hex::key_scroll(fm, press.key)) return std::move(*scroll);
    Action next = key_layers::overlay(fm, press);
    // The overlay layer answers only PassOn, Nothing or Send, so this second visit cannot come
    // back here.
    return std::visit(*this, next);
  }
};

}  // namespace

Task handle_key(FileManager& fm, const toolkit::Key& key, std::uint32_t modifiers) {
  fm.modifiers = modifiers;
  const Press press{key, modifiers};
  Action action = decide(fm, press);
  // The action is a non-const local because the handlers move messages and input ids out of it.
  return std::visit(Carry{fm, press}, action);
}

Task context_menu_key(FileManager& fm, const toolkit::Key& key, std::uint32_t modifiers) {
  (void)modifiers;  // the menu's keys are the same with any modifiers
  if (!fm.context_menu) return {};
  std::optional<std::size_t> hovered;
  if (fm.context_menu->hovered) hovered = static_cast<std::size_t>(*fm.context_menu->hovered);
  auto outcome =
      context_menu::handle_key<FileManagerMessage>(fm.context_menu->items, hovered, key);
  // The chosen entry's message is the menu's own pick, which closes the menu before the
  // item's message acts, as a click on the item does.
  if (auto* chosen = std::get_if<context_menu::Activate<FileManagerMessage>>(&outcome))
    return file_manager_update(fm, std::move(chosen->message));
  if (std::holds_alternative<context_menu::Close>(outcome)) {
    fm.context_menu.reset();
    return {};
  }
  if (const auto* moved = std::get_if<context_menu::Highlight>(&outcome)) {
    // A Highlight without an index clears the hover instead of keeping the old row.
    if (moved->index)
      fm.context_menu->hovered = static_cast<std::uint64_t>(*moved->index);
    else
      fm.context_menu->hovered.reset();
  }
  return {};
}

}  // namespace app

// What a key means to each layer of the File Manager, from the top: the close-while-busy
// dialog, Tab in a dialog, Ctrl+Q, the Go-to picker, a file-operation dialog, the menu bar's
// open menu, the row's context menu, the global Ctrl keys, the hex viewer, the panes and the
// other overlays. Each layer is one table from the key, its modifiers and the state to what
// happens; the walk asks them in that order and the first that takes the key decides. Nothing
// here changes the state: `app::handle_key` carries out what was decided.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "toolkit/src/keyboard.hpp"
#include "toolkit/src/operation.hpp"
#include "vessmer-file-manager/src/app/message.hpp"
#include "vessmer-file-manager/src/app/state.hpp"

namespace key_layers {

// A key as the File Manager receives it: the key and the modifier bits of the state.
struct Press {
  toolkit::Key key;
  std::uint32_t modifiers = 0;

  [[nodiscard]] bool shift() const { return (modifiers & app::kShift) != 0; }
  [[nodiscard]] bool ctrl() const { return (modifiers & app::kCtrl) != 0; }
  [[nodiscard]] bool alt() const { return (modifiers & app::kAlt) != 0; }
  [[nodiscard]] bool is(toolkit::NamedKey named) const { return key.is_named(named); }
  [[nodiscard]] bool is_character() const { return key.as_character() != nullptr; }
  // A one-character text equal to the letter in either case.
  [[nodiscard]] bool letter(char lower) const;
  // Punctuation and digits, compared exactly.
  [[nodiscard]] bool text(std::string_view exact) const;
};

// The layer does not take the key: the next one decides.
struct PassOn {};
// The layer takes the key and nothing happens.
struct Nothing {};
// One message applied at once; with `reveal` the active side's cursor row is then brought into
// view.
struct Send {
  app::FileManagerMessage message;
  bool reveal = false;
};
// Tab in a dialog: along the listed inputs, or along every focusable widget of the window.
struct CycleInputs {
  std::vector<toolkit::WidgetId> ids;
  bool backwards = false;
};
struct CycleAnyFocus {
  bool backwards = false;
};
// The picker's highlight one row down (+1) or up (-1) in the matches.
struct StepPicker {
  int step = 0;
};
// The active pane's cursor moved, or with `extend` its selection stretched, then revealed.
enum class CursorTo : std::uint8_t { Down, Up, First, Last };
struct MoveCursor {
  CursorTo to = CursorTo::Down;
  bool extend = false;
};
// Tab over the panes: the other side becomes active, its cursor row revealed.
struct SwitchSide {};
// F10 in the own window: the menu bar shown first when hidden, then its first menu opened.
struct OpenFirstMenu {
  bool show_bar = false;
};
// Keys the open menu bar, the context menu or the hex viewer handle themselves; a key the hex
// viewer does not scroll by goes on to the overlays' Enter and Escape.
struct ToMenuBar {};
struct ToContextMenu {};
struct ToHexViewer {};

using Action =
    std::variant<PassOn, Nothing, Send, CycleInputs, CycleAnyFocus, StepPicker, MoveCursor,
                 SwitchSide, OpenFirstMenu, ToMenuBar, ToContextMenu, ToHexViewer>;

// The layers, in the order the walk asks them.
[[nodiscard]] Action menu_bar_switch(const app::FileManager& fm, const Press& p);  // own window
[[nodiscard]] Action wait_dialog(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action dialog_tab(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action quit(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action picker(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action mutation_dialog(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action menu_bar(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action context_menu(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action ctrl_alt(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action ctrl(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action hex_viewer(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action panes(const app::FileManager& fm, const Press& p);
[[nodiscard]] Action overlay(const app::FileManager& fm, const Press& p);

// The inputs Tab walks in the open dialog, in order; empty where it has none. None while no
// picker, file-operation dialog or overlay is open.
[[nodiscard]] std::optional<std::vector<toolkit::WidgetId>> dialog_inputs(
    const app::FileManager& fm);

// The first layer's answer that is not PassOn; Nothing when every layer passes.
[[nodiscard]] Action decide(const app::FileManager& fm, const Press& p);

}  // namespace key_layers

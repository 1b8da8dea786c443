/*
 * Maps a key press and the read-only state to one Action by asking an ordered table of layer
 * functions until one answers something other than PassOn. Modal layers end in Nothing, which
 * swallows keys they have no use for, while the shared shortcut layers let unknown keys fall
 * through. The order therefore decides what works where: the text size keys work over an ordinary
 * overlay, yet the picker and the file-operation dialog, asked earlier, swallow them.
 */
#include "vessmer-file-manager/src/app/keys/key_layers.hpp"

#include <cctype>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "vessmer-file-manager/src/places/places.hpp"

namespace key_layers {
namespace {

namespace m = app::message;
using toolkit::NamedKey;

bool own_window(const app::FileManager& fm) {
  return fm.surface == app::SurfaceKind::OwnWindow;
}

bool menu_bar_visible(const app::FileManager& fm) {
  // A configuration that leaves the setting out counts as a visible bar.
  return fm.config.show_menu_bar.value_or(true);
}

bool overlay_open(const app::FileManager& fm) {
  return fm.overlay != app::kNoOverlay;
}

Action send(app::FileManagerMessage message, bool reveal = false) {
  return Send{std::move(message), reveal};
}

std::vector<toolkit::WidgetId> mutation_inputs(const app::MutationDialog& dialog) {
  // Only kind 2 has the disk fields, and its format 2 goes without the id field. Dialogs other
  // than New and Rename give an empty list, which still marks a dialog as open.
  if (const auto* made = std::get_if<app::mutation::New>(&dialog)) {
    if (made->kind != 2) return {"fm-mutation-name"};
    if (made->format == 2) return {"fm-mutation-name", "fm-disk-name"};
    return {"fm-mutation-name", "fm-disk-name", "fm-disk-id"};
  }
  if (std::holds_alternative<app::mutation::Rename>(dialog)) return {"fm-mutation-name"};
  return {};
}

std::vector<toolkit::WidgetId> overlay_inputs(const app::FileManager& fm) {
  // The Connections overlay's fields are behind its disconnect question and MEGA65 warning.
  if (fm.overlay != 2 || fm.disconnect_confirm || fm.mega65_warning != app::kMega65WarningHidden)
    return {};
  switch (fm.connections_tab) {
    case 0:
      return {"fm-sshfs-remote", "fm-sshfs-mount-point"};
    case 1:
      return {"fm-retro-host"};
    case 2:
      return {"fm-apollo-host", "fm-apollo-drawer"};
    case 3:
      return {"fm-mega65-tool", "fm-mega65-address", "fm-mega65-etherload"};
    default:
      return {};
  }
}

// The cursor row of the active pane, when the cursor is on a listed row.
const provider::ProviderEntry* cursor_entry(const app::FileManager& fm) {
  const pane::Pane& p = app::pane_of(fm, app::active_side(fm));
  return p.cursor ? pane::entry_by_id(p, *p.cursor) : nullptr;
}

// The confirm action of each run setup dialog, by the dialog's kind.
std::optional<run::RunAction> run_confirm(std::uint8_t kind) {
  // A kind outside 1 to 6 has no confirm action, and Enter in the overlay layer then does nothing.
  switch (kind) {
    case 1:
      return run::action::SetUpEmulator{};
    case 2:
      return run::action::SetUpMachine{};
    case 3:
      return run::action::FloppyBootConfirm{};
    case 4:
      return run::action::HdfBootConfirm{};
    case 5:
      return run::action::XemuMountConfirm{};
    case 6:
      return run::action::UltimateMountConfirm{};
    default:
      return std::nullopt;
  }
}

}  // namespace

bool Press::letter(char lower) const {
  // The size is in bytes, so a character encoded in several bytes cannot match. The argument must
  // be lower case, since only the typed character is folded: typed "M" matches 'm', but nothing
  // matches 'M'.
  const std::string* t = key.as_character();
  return t != nullptr && t->size() == 1 && platform::ascii_lower((*t)[0]) == lower;
}

bool Press::text(std::string_view exact) const {
  const std::string* t = key.as_character();
  return t != nullptr && *t == exact;
}

std::optional<std::vector<toolkit::WidgetId>> dialog_inputs(const app::FileManager& fm) {
  // The picker, the file-operation dialog and the overlays are tested in the order of their
  // layers, so Tab walks the inputs of the one that also gets Enter and Escape.
  if (fm.picker_filter) return std::vector<toolkit::WidgetId>{"fm-picker-filter"};
  if (fm.mutation_dialog) return mutation_inputs(*fm.mutation_dialog);
  if (overlay_open(fm)) return overlay_inputs(fm);
  return std::nullopt;
}

Action menu_bar_switch(const app::FileManager& fm, const Press& p) {
  // Asked before every other layer, so the bar can be switched even while the close-while-busy
  // dialog is up.
  if (!own_window(fm) || !(p.ctrl() && p.shift() && p.letter('m'))) return PassOn{};
  return send(m::ToggleMenuBar{!menu_bar_visible(fm)});
}

Action wait_dialog(const app::FileManager& fm, const Press& p) {
  if (!fm.wait_dialog) return PassOn{};
  if (p.is(NamedKey::Escape)) return send(m::KeepOpen{});
  // Swallows the rest, Ctrl+Q included, because quit is asked later.
  return Nothing{};
}

Action dialog_tab(const app::FileManager& fm, const Press& p) {
  // Must be asked before the picker and the file-operation dialog, which would swallow Tab.
  if (!p.is(NamedKey::Tab)) return PassOn{};
  std::optional<std::vector<toolkit::WidgetId>> inputs = dialog_inputs(fm);
  if (!inputs) return PassOn{};
  // In the own window Tab cycles every focusable widget, even when the dialog lists no inputs.
  // Elsewhere it stays on the listed inputs, and with an empty list it is taken without effect so
  // that it cannot switch panes.
  if (own_window(fm)) return CycleAnyFocus{p.shift()};
  if (inputs->empty()) return Nothing{};
  return CycleInputs{std::move(*inputs), p.shift()};
}

Action quit(const app::FileManager&, const Press& p) {
  if (p.ctrl() && p.letter('q')) return send(m::Quit{});
  return PassOn{};
}

Action picker(const app::FileManager& fm, const Press& p) {
  if (!fm.picker_filter) return PassOn{};
  if (p.is(NamedKey::Enter)) {
    std::vector<places::PickerItem> matches = places::picker_matches(fm.config, *fm.picker_filter);
    // The highlight can lie beyond the matches once the filter narrows: at index 4 with 3 matches
    // Enter does nothing. The same test covers an empty list, where 0 >= 0 holds.
    if (fm.picker_selected >= matches.size()) return Nothing{};
    places::PickerItem& chosen = matches[fm.picker_selected];
    return send(m::PickerChoose{{std::move(chosen.provider), std::move(chosen.path)}});
  }
  if (p.is(NamedKey::ArrowDown)) return StepPicker{1};
  if (p.is(NamedKey::ArrowUp)) return StepPicker{-1};
  if (p.is(NamedKey::Escape)) return send(m::ClosePicker{});
  return Nothing{};
}

Action mutation_dialog(const app::FileManager& fm, const Press& p) {
  if (!fm.mutation_dialog) return PassOn{};
  if (p.is(NamedKey::Enter)) return send(m::ConfirmMutation{});
  if (p.is(NamedKey::Escape)) return send(m::CancelMutation{});
  return Nothing{};
}

Action menu_bar(const app::FileManager& fm, const Press&) {
  if (std::holds_alternative<menu::Closed>(fm.menu_bar_state)) return PassOn{};
  return ToMenuBar{};
}

Action context_menu(const app::FileManager& fm, const Press&) {
  if (!fm.context_menu) return PassOn{};
  return ToContextMenu{};
}

Action ctrl_alt(const app::FileManager&, const Press& p) {
  // Asked before the plain Ctrl layer, so Ctrl+Alt+R ends here and does not start a run.
  if (!(p.ctrl() && p.alt())) return PassOn{};
  if (p.letter('t')) return send(m::NextTheme{});
  return Nothing{};
}

Action ctrl(const app::FileManager&, const Press& p) {
  // Named keys pass, so Ctrl+F5 goes on to the panes, whose Ctrl block drops it.
  if (!p.ctrl() || !p.is_character()) return PassOn{};
  if (p.text(",")) return send(m::ShowDialog{1});
  if (p.shift() && p.letter('h')) return send(m::ShowDialog{0});
  // Both texts enlarge, since on a US layout the plus key gives "=" unless Shift is held.
  if (p.text("+") || p.text("=")) return send(m::TextSize{0});
  if (p.text("-")) return send(m::TextSize{1});
  if (p.text("0")) return send(m::TextSize{2});
  if (!p.shift() && p.letter('r')) return send(m::Run{run::action::Run{}});
  // Unclaimed Ctrl characters must pass on, because the panes still take Ctrl+B, Ctrl+D and
  // Ctrl+A.
  return PassOn{};
}

Action hex_viewer(const app::FileManager& fm, const Press&) {
  if (fm.overlay != 6) return PassOn{};
  return ToHexViewer{};
}

Action panes(const app::FileManager& fm, const Press& p) {
  if (overlay_open(fm)) return PassOn{};
  const app::Side side = app::active_side(fm);
  if (own_window(fm) && p.is(NamedKey::F10)) return OpenFirstMenu{!menu_bar_visible(fm)};
  // The Alt arrows are matched before the switch below, which ignores Alt and would fold or unfold
  // a folder instead.
  if (p.alt() && p.is(NamedKey::ArrowLeft)) return send(m::GoBack{side});
  if (p.alt() && p.is(NamedKey::ArrowRight)) return send(m::GoForward{side});
  if (p.ctrl()) {
    if (p.letter('b')) return send(m::OpenGoToPicker{side});
    if (p.letter('d')) return send(m::ToggleBookmark{side});
    if (p.letter('a')) return send(m::SelectAll{side});
    // Stops every other Ctrl combination, so Ctrl+Delete does not reach the switch and start a
    // delete.
    return Nothing{};
  }
  const toolkit::NamedKey* named = p.key.as_named();
  if (named == nullptr) return Nothing{};
  const provider::ProviderEntry* row = cursor_entry(fm);
  const bool folder = row != nullptr && row->kind == provider::EntryKind::Directory;
  // expanded implies folder, and folder implies a row, so the arrow cases may read row->id without
  // testing for null.
  const bool expanded = folder && app::pane_of(fm, side).expanded.contains(row->id);
  switch (*named) {
    case NamedKey::Enter:
      // The test relies on the numeric order of EntryKind: rows of kind 0 to 2 are activated, and
      // reordering the enumerators would change which.
      if (row == nullptr || static_cast<std::uint8_t>(row->kind) >= 3) return Nothing{};
      return send(m::ActivateRow{side, row->id});
    case NamedKey::Tab:
      return SwitchSide{};
    case NamedKey::ArrowDown:
      return MoveCursor{CursorTo::Down, p.shift()};
    case NamedKey::ArrowUp:
      return MoveCursor{CursorTo::Up, p.shift()};
    case NamedKey::ArrowLeft:
      if (!expanded) return Nothing{};
      // Collapsing asks for the cursor row to be revealed afterwards; expanding does not.
      return send(m::ToggleExpand{side, row->id}, true);
    case NamedKey::ArrowRight:
      if (!folder) return Nothing{};
      // On a folder the first press of Right expands it and the next steps to the row below,
      // without extending the selection even if Shift is held.
      if (expanded) return MoveCursor{CursorTo::Down, false};
      return send(m::ToggleExpand{side, row->id});
    case NamedKey::Home:
      return MoveCursor{CursorTo::First, p.shift()};
    case NamedKey::End:
      return MoveCursor{CursorTo::Last, p.shift()};
    case NamedKey::Backspace:
      return send(m::GoParent{side});
    case NamedKey::Delete:
      return send(m::StartDelete{side});
    case NamedKey::F2:
      return send(m::StartRename{side});
    case NamedKey::F4:
      return send(m::StartNew{side, 0});
    case NamedKey::F5:
      // Code 0 copies and 1 moves, as in the Edit menu's entries.
      return send(m::TransferToOtherPane{side, 0});
    case NamedKey::F6:
      return send(m::TransferToOtherPane{side, 1});
    case NamedKey::F7:
      return send(m::StartNew{side, 1});
    default:
      return Nothing{};
  }
}

Action overlay(const app::FileManager& fm, const Press& p) {
  if (!overlay_open(fm)) return PassOn{};
  if (p.is(NamedKey::Enter)) {
    // Enter and Escape test the machine review first, then the disconnect question, then the
    // overlay itself, so both keys answer the same question. Changing the order for one key alone
    // would let Enter confirm something other than what Escape cancels.
    if (fm.machine_review) return send(m::RemoveSavedMachine{});
    if (fm.disconnect_confirm) {
      if (std::holds_alternative<app::disconnect::RetroTarget>(fm.disconnect_confirm->target))
        return send(m::ConfirmDisconnect{});
      return send(m::ConfirmDisconnectRemoteMount{});
    }
    if (fm.overlay == 5) {
      // Without a pending choice there is nothing to confirm, but Enter is still taken.
      if (!fm.run.run_choice) return Nothing{};
      std::optional<run::RunAction> confirm = run_confirm(run::kind(*fm.run.run_choice));
      if (!confirm) return Nothing{};
      return send(m::Run{std::move(*confirm)});
    }
    if (fm.overlay == 2) {
      switch (fm.connections_tab) {
        case 1:
          return send(m::ConnectUltimate{true});
        case 2:
          return send(m::ConnectApollo{true});
        case 3:
          return send(m::ConnectMega65{true});
        default:
          // Tab 0 and any tab number not listed above connect over SSHFS.
          return send(m::ConnectSshfs{});
      }
    }
    return Nothing{};
  }
  if (p.is(NamedKey::Escape)) {
    if (fm.machine_review) return send(m::CancelMachineEdit{});
    if (fm.disconnect_confirm) return send(m::CancelDisconnect{});
    return send(m::CloseDialog{});
  }
  return Nothing{};
}

Action decide(const app::FileManager& fm, const Press& p) {
  using Layer = Action (*)(const app::FileManager&, const Press&);
  // A layer takes part only through its place here. dialog_tab has to precede picker and
  // mutation_dialog, ctrl_alt has to precede ctrl, and hex_viewer has to precede overlay, or the
  // earlier one would take keys meant for the later.
  static constexpr Layer kLayers[] = {
      menu_bar_switch, wait_dialog, dialog_tab, quit,       picker, mutation_dialog, menu_bar,
      context_menu,    ctrl_alt,    ctrl,       hex_viewer, panes,  overlay,
  };
  for (Layer layer : kLayers) {
    Action action = layer(fm, p);
    if (!std::holds_alternative<PassOn>(action)) return action;
  }
  return Nothing{};
}

}  // namespace key_layers

/*
 * Builds one frame of File Manager from the state: a base element and at most one overlay above
 * it. root puts the menu bar, the pane row and the notices into the base, then asks dialog_layer
 * for a dialog and the menu view for a drop-down. Those two may share the overlay; the row's
 * context menu gets it only when both are absent. The state is only read, and controls carry
 * messages.
 */
#include "vessmer-file-manager/src/views/root.hpp"

#include <string>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/pointer_claim.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/keys/menu_model.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/views/connections.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "vessmer-file-manager/src/views/hex_viewer.hpp"
#include "vessmer-file-manager/src/views/kept_key.hpp"
#include "vessmer-file-manager/src/views/mutation_dialog.hpp"
#include "vessmer-file-manager/src/views/notices_panel.hpp"
#include "vessmer-file-manager/src/views/pane_view.hpp"
#include "vessmer-file-manager/src/views/picker.hpp"
#include "vessmer-file-manager/src/views/run_dialogs.hpp"
#include "vessmer-file-manager/src/views/settings_page.hpp"
#include "zqm-core/src/ui/context_menu.hpp"
#include "zqm-core/src/ui/menu_view.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace view {

namespace m = app::message;

// root counts overlay numbers up to this one as an open dialog, so a case added to dialog_layer's
// switch needs it raised; 255, for none, stays above it.
constexpr std::uint8_t kLastOverlay = 6;  // the hex viewer

// An unset show_menu_bar counts as true, so in its own window the bar is hidden only by an
// explicit false.
bool menu_bar_shown(const app::FileManager& fm) {
  return fm.surface == config::Surface::OwnWindow && fm.config.show_menu_bar.value_or(true);
}

std::optional<Element> dialog_layer(const app::FileManager& fm) {
  if (fm.wait_dialog) return close_busy_dialog(fm);
  // The first match wins: with wait_dialog and picker_filter both set, only the wait dialog is
  // drawn. picker_filter is tested for being set, not for its text, so an empty filter still opens
  // the picker.
  if (fm.picker_filter) return go_to_picker(fm, *fm.picker_filter, fm.picker_selected);
  if (fm.mutation_dialog) return mutation_dialog(fm, *fm.mutation_dialog);
  // The full-page overlays by number (255 none).
  switch (fm.overlay) {
    case 0:
      return keyboard_help(fm);
    case 1:
      return settings_page(fm);
    case 2:
      return connections_dialog(fm);
    case 3:
      return about_dialog(fm);
    case 4:
      return licences_page(fm);
    case 5:
      return run::run_dialog_view(fm);
    case 6:
      return hex_viewer(fm);
    default:
      return std::nullopt;
  }
}

namespace {

// root builds this set for the bar and again for the drop-down, so both send the same messages. An
// absent index stays absent in MenuBarPressed; a present one, 0 included, is passed on as a
// number.
menu::MenuMessages<Message> menu_messages() {
  return {[](std::optional<std::size_t> index) {
            std::optional<std::uint64_t> menu;
            if (index) menu = *index;
            return Message(m::MenuBarPressed{menu});
          },
          [](std::size_t index) { return Message(m::MenuTitleHovered{index}); },
          [](std::size_t entry) { return Message(m::MenuItemHovered{entry}); }};
}

// The row's context menu at its anchor, kept inside the File Manager's area.
Element context_menu_layer(const app::FileManager& fm, const app::ContextMenu& menu) {
  std::optional<std::size_t> highlighted;
  if (menu.hovered) highlighted = static_cast<std::size_t>(*menu.hovered);
  return context_menu::view<Message>(
      menu.items, highlighted, {menu.anchor[0], menu.anchor[1]},
      {fm.window_size[0], fm.window_size[1]}, fm.theme, menu_advance(), 15, ui_scale(fm),
      Message(m::Open{app::context::CloseMenu{}}), [](std::size_t i) {
        return Message(m::Open{app::context::HoverItem{static_cast<std::uint64_t>(i)}});
      });
}

// The top padding sets how far down the button sits: at scale 1 it is 42, and 70 when the menu bar
// is shown.
Element swap_column_built(const app::FileManager& fm, float s, bool bar) {
  auto swap = with_tooltip(icon_button(icon::kSwap, Message(m::SwapSides{}), fm.theme.accent, s),
                           "Swap sides", fm.theme, TipAt::Below);
  // The button is wider than its column and reaches past both of its edges alike.
  return toolkit::container(std::move(swap))
      .width(toolkit::px(24 * s))
      .height(toolkit::Length::fill())
      .padding(toolkit::Padding{42 * s + (bar ? 28 : 0), 0, 0, 0})
      .center_x();
}

// The column between the panes, kept with its layout while the theme, the scale and the menu
// bar above it stay.
Element swap_column(const app::FileManager& fm, float s, bool bar) {
  // The key has to hold whatever swap_column_built reads. A value used there but left out here
  // could change without the column being built again.
  std::string key;
  put_colours(key, fm.theme);
  put(key, s);
  put(key, bar);
  const toolkit::Sizing sizing{toolkit::px(24 * s), toolkit::Length::fill()};
  return toolkit::lazy<Message>(std::move(key), sizing,
                                [&fm, s, bar] { return swap_column_built(fm, s, bar); });
}

}  // namespace

Root root(const app::FileManager& fm) {
  const float s = ui_scale(fm);
  const bool bar = menu_bar_shown(fm);
  auto panes = toolkit::row<Message>()
                   .height(toolkit::Length::fill())
                   .push(pane_frame(fm, app::Side::Left))
                   .push(swap_column(fm, s, bar))
                   .push(pane_frame(fm, app::Side::Right));
  // Built once and used for both the bar and its drop-down, so their entries agree within a frame.
  // Without a bar it is empty, and no drop-down is asked for.
  const std::optional<MenuModel> menus = bar ? std::optional(view::menu_model(fm)) : std::nullopt;
  Element top = menus ? menu::menu_bar_view(*menus, fm.menu_bar_state, fm.theme, s, menu_messages())
                      : Element(toolkit::space(toolkit::px(fm.layout_size[0]), toolkit::px(0)));
  auto column = toolkit::column<Message>()
                    .push(std::move(top))
                    .push(std::move(panes))
                    .push(notices_panel(fm));
  Element base = toolkit::container(std::move(column))
                     .width(toolkit::px(fm.layout_size[0]))
                     .height(toolkit::px(fm.layout_size[1]))
                     .background(theme::to_toolkit(fm.theme.surface));
  // A dialog lies above the open menu's drop-down; the row's context menu shows only while
  // neither is open.
  std::optional<Element> dialog = dialog_layer(fm);
  // An open dialog holds the pointer over its whole backdrop: the presses its controls leave
  // and the wheel stop there, and the panes beneath see the pointer leave.
  if (dialog) dialog = toolkit::claim_pointer(std::move(*dialog));
  std::optional<Element> dropdown;
  if (menus)
    dropdown = menu::open_menu_view(*menus, fm.menu_bar_state, fm.theme, menu_advance(), 15, s,
                                    menu_messages());
  std::optional<Element> overlay;
  if (dropdown && dialog) {
    overlay =
        Element(toolkit::stack<Message>().push(std::move(*dropdown)).push(std::move(*dialog)));
  } else if (dropdown) {
    overlay = std::move(dropdown);
  } else {
    // Either the dialog or nothing: an absent dialog leaves overlay empty, which the context menu
    // test below relies on.
    overlay = std::move(dialog);
  }
  // Read from the state and not from the local dialog, which may have been moved from by now.
  // Overlay 3 counts as open, 255 does not.
  const bool dialog_open =
      fm.wait_dialog || fm.picker_filter || fm.mutation_dialog || fm.overlay <= kLastOverlay;
  if (!overlay && !dialog_open && fm.context_menu)
    overlay = context_menu_layer(fm, *fm.context_menu);
  return {std::move(base), std::move(overlay)};
}

}  // namespace view

#include "vessmer-file-manager/src/views/root.hpp"

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "vessmer-file-manager/src/views/pane_view.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace view {

namespace m = app::message;

bool menu_bar_shown(const app::FileManager& fm) {
  return fm.surface == config::Surface::OwnWindow && fm.config.show_menu_bar.value_or(true);
}

std::optional<Element> dialog_layer(const app::FileManager& fm) {
  if (fm.wait_dialog) return close_busy_dialog(fm);
  // The picker, the mutation dialogs and the other overlays draw nothing until their views
  // are built, but still hold their place in the order.
  if (fm.picker_filter) return std::nullopt;
  if (fm.mutation_dialog) return std::nullopt;
  switch (fm.overlay) {
    case 0:
      return keyboard_help(fm);
    case 3:
      return about_dialog(fm);
    case 4:
      return licences_page(fm);
    default:
      return std::nullopt;
  }
}

Root root(const app::FileManager& fm) {
  const float s = ui_scale(fm);
  const bool bar = menu_bar_shown(fm);
  auto swap = with_tooltip(icon_button(icon::kSwap, Message(m::SwapSides{}), fm.theme.accent, s),
                           "Swap sides", fm.theme, TipAt::Below);
  // The button is wider than its column and reaches past both of its edges alike.
  auto swap_column = toolkit::container(std::move(swap))
                         .width(toolkit::px(24 * s))
                         .height(toolkit::Length::fill())
                         .padding(toolkit::Padding{42 * s + (bar ? 28 : 0), 0, 0, 0})
                         .center_x();
  auto panes = toolkit::row<Message>()
                   .height(toolkit::Length::fill())
                   .push(pane_frame(fm, app::Side::Left))
                   .push(std::move(swap_column))
                   .push(pane_frame(fm, app::Side::Right));
  // The own menu bar needs the menu model, which is not built yet: its place stays empty.
  auto column = toolkit::column<Message>()
                    .push(toolkit::space(toolkit::px(fm.layout_size[0]), toolkit::px(0)))
                    .push(std::move(panes));
  Element base = toolkit::container(std::move(column))
                     .width(toolkit::px(fm.layout_size[0]))
                     .height(toolkit::px(fm.layout_size[1]))
                     .background(theme::to_toolkit(fm.theme.surface));
  return {std::move(base), dialog_layer(fm)};
}

}  // namespace view

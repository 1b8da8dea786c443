#include "vessmer-editor/src/program/window_view.hpp"

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/render/color_picker.hpp"
#include "vessmer-editor/src/render/dialog_layer.hpp"
#include "vessmer-editor/src/render/document_pane.hpp"
#include "vessmer-editor/src/render/find_bar.hpp"
#include "vessmer-editor/src/render/start_page.hpp"
#include "vessmer-editor/src/render/status_bar.hpp"
#include "vessmer-editor/src/render/tab_strip.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_program {

editor_render::Element window_view(const editor_app::EditorApp& app) {
  using toolkit::Length;
  const auto& tab = app.tabs.active_tab();
  const editor_app::PaneTree* tree = tab.content.tree();
  auto window = toolkit::column<editor_app::EditorMessage>();
  window.push(editor_render::tab_strip_view(app));
  if (tree == nullptr) {
    // A tab of a host: it draws the content, and no status bar is built.
    window.push(toolkit::space(Length::shrink(), Length::fill()));
  } else {
    editor_render::Element panes =
        editor_app::is_blank(app)
            ? editor_render::start_page_view(app.theme, editor_render::hack_font(),
                                             editor_render::start_page_content(app))
            : editor_render::pane_tree_view(app, *tree, tab.content.focused);
    window.push(toolkit::container(std::move(panes)).width(Length::fill()).height(Length::fill()));
    if (app.find_bar) window.push(editor_render::find_bar_view(app));
    window.push(editor_render::status_bar_view(app));
  }
  auto base = toolkit::container(std::move(window).width(Length::fill()).height(Length::fill()))
                  .width(Length::fill())
                  .height(Length::fill())
                  .background(theme::to_toolkit(app.theme.bg));
  // The window-wide pointer area: every move is the window's pointer position, which drags,
  // the ghost and the colour picker's anchor read; it captures nothing.
  auto tracked = toolkit::mouse_area<editor_app::EditorMessage>(std::move(base))
                     .on_move([](toolkit::Point p) -> editor_app::EditorMessage {
                       return editor_app::message::PointerMoved{p};
                     })
                     .on_exit(editor_app::message::PanePointerLeft{});
  auto layers = toolkit::stack<editor_app::EditorMessage>(std::move(tracked));
  if (auto ghost = editor_render::drag_ghost_view(app)) layers.push(std::move(*ghost));
  if (auto picker = editor_render::color_picker_view(app)) layers.push(std::move(*picker));
  // Dialogs and full-window pages lie above everything and take every press.
  if (auto dialog = editor_render::dialog_layer_view(app)) layers.push(std::move(*dialog));
  return editor_render::Element(std::move(layers).width(Length::fill()).height(Length::fill()));
}

}  // namespace editor_program

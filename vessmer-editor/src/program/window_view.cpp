#include "vessmer-editor/src/program/window_view.hpp"

#include "toolkit/src/stack.hpp"
#include "vessmer-editor/src/render/window.hpp"

namespace editor_program {

editor_render::Element window_view(const editor_app::EditorApp& app) {
  auto view = editor_render::window_view(app);
  if (!view.dialog) return std::move(view.window);
  // Dialogs and full-window pages lie above everything and take every press.
  return editor_render::Element(
      toolkit::stack<editor_app::EditorMessage>(std::move(view.window), std::move(*view.dialog))
          .width(toolkit::Length::fill())
          .height(toolkit::Length::fill()));
}

}  // namespace editor_program

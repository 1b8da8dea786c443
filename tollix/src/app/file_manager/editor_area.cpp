#include "tollix/src/app/file_manager/editor_area.hpp"

#include <string>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/cells.hpp"
#include "vessmer-editor/src/render/color_picker.hpp"
#include "vessmer-editor/src/render/dialog_layer.hpp"
#include "vessmer-editor/src/render/menu_bar.hpp"
#include "vessmer-editor/src/render/tab_strip.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_area {
namespace {

Element lifted(toolkit::Element<editor_app::EditorMessage> element) {
  return std::move(element).map([](editor_app::EditorMessage m) {
    return tollix_app::WorkbenchMessage{tollix_app::message::Editor{std::move(m)}};
  });
}

}  // namespace

std::pair<Element, std::optional<Element>> editor_area_view(const tollix_app::Workbench& wb,
                                                            Element pane) {
  const editor_app::EditorApp& editor = *wb.editor;
  auto column = toolkit::column<tollix_app::WorkbenchMessage>();
  column.push(lifted(editor_render::tab_strip_view(editor)));
  column.push(std::move(pane));
  if (editor.host_command_line) {
    column.push(Element(toolkit::text(":" + *editor.host_command_line)
                            .font(editor_render::hack_font())
                            .size(editor.font_size)
                            .line_height(1.3f)
                            .color(theme::to_toolkit(editor.theme.fg))));
  }
  auto layers = toolkit::stack<tollix_app::WorkbenchMessage>(
      Element(std::move(column).width(toolkit::Length::fill()).height(toolkit::Length::fill())));
  if (auto menu = editor_menu::dropdown_view(editor)) layers.push(lifted(std::move(*menu)));
  if (auto ghost = editor_render::drag_ghost_view(editor)) layers.push(lifted(std::move(*ghost)));
  if (auto picker = editor_render::color_picker_view(editor))
    layers.push(lifted(std::move(*picker)));
  std::optional<Element> dialog;
  if (auto shown = editor_render::dialog_layer_view(editor)) dialog = lifted(std::move(*shown));
  return {Element(std::move(layers).width(toolkit::Length::fill()).height(toolkit::Length::fill())),
          std::move(dialog)};
}

}  // namespace editor_area

/*
 * Builds the area as a column of the editor's tab strip, the given pane and, when there is one,
 * the command line, then stacks the editor's overlays over that column. The editor's elements
 * speak its own message type, so each goes through one lift that wraps its messages for the
 * workbench; the pane already speaks the workbench's. The dialog is handed back beside the area,
 * not stacked in it.
 */
#include "tollix/src/app/file_manager/editor_area.hpp"

#include <string>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/workbench.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/window.hpp"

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
  editor_render::HostTabParts parts = editor_render::host_tab_parts(*wb.editor);
  auto column = toolkit::column<tollix_app::WorkbenchMessage>();
  column.push(lifted(std::move(parts.tab_strip)));
  column.push(std::move(pane));
  if (parts.command_line) column.push(lifted(std::move(*parts.command_line)));
  auto layers = toolkit::stack<tollix_app::WorkbenchMessage>(
      Element(std::move(column).width(toolkit::Length::fill()).height(toolkit::Length::fill())));
  // Pushed after the column, so they lie above both the tab strip and the pane.
  for (auto& overlay : parts.overlays) layers.push(lifted(std::move(overlay)));
  std::optional<Element> dialog;
  if (parts.dialog) dialog = lifted(std::move(*parts.dialog));
  return {Element(std::move(layers).width(toolkit::Length::fill()).height(toolkit::Length::fill())),
          std::move(dialog)};
}

}  // namespace editor_area

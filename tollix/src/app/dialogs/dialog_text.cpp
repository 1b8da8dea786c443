/*
 * Turns a string into a dialog text element, with size already scaled by the caller.
 */
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace dialogs {

Element dialog_text(std::string text, float size, theme::Color color) {
  return Element(
      toolkit::text(std::move(text)).size(size).line_height(1.3f).color(theme::to_toolkit(color)));
}

}  // namespace dialogs

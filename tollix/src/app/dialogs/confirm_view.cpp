/*
 * Draws the pending confirmation held in wb.confirm as a card in the modal frame. The view decides
 * nothing itself: its buttons emit AcceptConfirm or CancelConfirm, and whoever opened the dialog
 * supplies the title, body and accept label.
 */
#include "platform/src/invariant.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace dialogs {
namespace {

using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

constexpr float kCardWidth = 420;

Element label(const std::string& text, float size, theme::Color color) {
  return Element(toolkit::text(text).size(size).line_height(1.3f).color(theme::to_toolkit(color)));
}

}  // namespace

Element confirm_view(const tollix_app::Workbench& wb) {
  // Checked first because the next line dereferences the optional; a caller must test wb.confirm
  // before asking for this view.
  ZQM_INVARIANT(wb.confirm.has_value(), "confirm_view is only reached while the modal is open");
  const tollix_app::ConfirmDialog& dialog = *wb.confirm;
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  // The gaps here and in the column below are fixed, while the texts grow with s.
  auto buttons =
      toolkit::row<WorkbenchMessage>()
          .spacing(12)
          .push(
              ui::inset_text(dialog.confirm_label, th.danger, s).on_press(message::AcceptConfirm{}))
          .push(ui::inset_text("Cancel (Esc)", th.accent, s).on_press(message::CancelConfirm{}));
  auto content = toolkit::column<WorkbenchMessage>()
                     .spacing(16)
                     .push(label(dialog.title, 18 * s, th.danger))
                     .push(label(dialog.body, 14 * s, th.fg))
                     .push(std::move(buttons));
  // The border repeats the danger colour of the title and the accept button.
  return modal_frame(Element(std::move(content)), kCardWidth, th.danger, th, s, wb.window_width);
}

}  // namespace dialogs

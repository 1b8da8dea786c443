#include <utility>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/report/report.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace dialogs {
// Named after the file: in a unity batch its helpers meet the other dialogs' own.
namespace report_view {

using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

constexpr float kCardWidth = 640;

theme::Color tone_color(const theme::ResolvedTheme& th, std::uint8_t tone) {
  if (tone == tollix_app::kError) return th.danger;
  if (tone == tollix_app::kWarning) return th.attention;
  return th.fg;
}

constexpr float kCardPadding = 20;

// The card's content is at most as tall as the window less 8 above and below the card and the
// card's own padding; nothing limits it before the window's size is known.
float content_room(float window_height) {
  const float room = window_height - 16 - 2 * kCardPadding;
  return room > 0 ? room : toolkit::kInfinity;
}

}  // namespace report_view

Element report_problem_view(const tollix_app::Workbench& wb) {
  if (!wb.report_dialog)
    return Element(toolkit::space(toolkit::Length::shrink(), toolkit::Length::shrink()));
  const report::ReportDialog& dialog = *wb.report_dialog;
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  namespace message = tollix_app::message;

  std::optional<Element> mail;
  if (dialog.text) {
    mail = dialog_text(*dialog.text, 12 * s, th.fg);
  } else if (dialog.gathering) {
    mail = dialog_text("Gathering details and checking which tools are installed\u2026", 13 * s,
                       th.muted);
  }
  // The mail box is 360 x s tall, or what the card's other rows leave where that is less, so
  // that the title, the text and the buttons stay on a short window.
  auto box = toolkit::container(
                 toolkit::scrollable(mail ? std::move(*mail)
                                          : Element(toolkit::space(toolkit::Length::fill(),
                                                                   toolkit::Length::shrink())))
                     .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
                     .width(toolkit::Length::fill())
                     .height(toolkit::Length::fill()))
                 .width(toolkit::Length::fill())
                 .height(toolkit::Length::fill())
                 .max_height(360 * s);

  // Both act only on a gathered text, and not while a hand-over is pending.
  const bool ready = report::ready(dialog);
  auto open = ui::inset_text("Open Mail Draft", th.accent, s);
  auto copy = ui::inset_text("Copy Text", th.fg, s);
  if (ready) {
    std::move(open).on_press(message::OpenMailDraft{});
    std::move(copy).on_press(message::CopyReportText{});
  }
  auto buttons =
      toolkit::row<tollix_app::WorkbenchMessage>()
          .spacing(10 * s)
          .push(Element(std::move(open)))
          .push(Element(std::move(copy)))
          .push(Element(
              ui::inset_text("Close (Esc)", th.fg, s).on_press(message::ToggleReportProblem{})));

  auto content = toolkit::column<tollix_app::WorkbenchMessage>()
                     .spacing(16)
                     .fit_items()
                     .push(dialog_text("Report a Problem", 18 * s, th.accent))
                     .push(dialog_text("This is the whole mail. It opens as a draft to " +
                                           std::string(report::feedback_address) +
                                           " in your mail program; nothing is sent until you press "
                                           "Send there.",
                                       13 * s, th.fg))
                     .push(Element(std::move(box)));
  if (dialog.note)
    content.push(
        dialog_text(dialog.note->text, 13 * s, report_view::tone_color(th, dialog.note->level)));
  content.push(Element(std::move(buttons)));
  return modal_frame(Element(toolkit::container(std::move(content))
                                 .width(toolkit::Length::fill())
                                 .max_height(report_view::content_room(wb.window_height))),
                     report_view::kCardWidth, th.accent, th, s, wb.window_width);
}

}  // namespace dialogs

/*
 * Builds the About card afresh from the workbench's theme, text size, window width and update
 * check, and hands it to modal_frame for the border and backdrop. Nothing is stored here: a press
 * on a button only emits its message. The update line is the one part whose shape varies, since it
 * gains a button once a newer release is known.
 */
#include <string>
#include <variant>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/updates/updates.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"

namespace dialogs {
namespace {

using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

// Multiplied by the text scale in card_width: at a scale of 1.5 the card is 690 wide, if the
// window has room.
constexpr float kAboutWidth = 460;
// The About card is padded 24 on every side, 4 more than the frame's own 20.
constexpr float kExtraPadding = 4;

// What the update check has found; a newer release comes with the way to its notes.
Element update_line(const updates::UpdateStatus& status, const theme::ResolvedTheme& th, float s) {
  // Fetched before the state is tested because both branches show it; whichever one runs moves it
  // out.
  std::string text = updates::status_text(status);
  if (!std::holds_alternative<updates::update_status::Newer>(status))
    return dialog_text(std::move(text), 12 * s, th.muted);
  return Element(
      toolkit::row<WorkbenchMessage>()
          .spacing(10 * s)
          .align(toolkit::Alignment::Center)
          .push(dialog_text(std::move(text), 13 * s, th.ok))
          .push(ui::inset_text("Release Notes", th.ok, s)
                    .on_press(message::Updates{tollix_app::updates_action::OpenReleaseNotes{}})));
}

}  // namespace

// Needs wb.update_check to be set, as it is dereferenced to work out the update line.
Element about_dialog_view(const tollix_app::Workbench& wb) {
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  auto buttons =
      toolkit::row<WorkbenchMessage>()
          .spacing(10 * s)
          .push(ui::inset_text("Close (Esc)", th.accent, s).on_press(message::ToggleAbout{}))
          .push(ui::inset_text("Third-Party Licences", th.fg, s)
                    .on_press(message::OpenThirdPartyLicences{}));
  auto content =
      toolkit::column<WorkbenchMessage>()
          .spacing(10 * s)
          .push(dialog_text("Tollix", 20 * s, th.accent))
          .push(dialog_text("Version " + std::string(updates::kRunningVersion), 13 * s, th.fg))
          .push(update_line(updates::compare_release_version(*wb.update_check), th, s))
          .push(dialog_text("The integrated IDE for retro development.", 13 * s, th.fg))
          .push(dialog_text("\u00a9 2026 The Tollix developers. All rights reserved.", 12 * s,
                            th.muted))
          .push(dialog_text(
              "Tollix is built with open-source libraries, the Hack font and Lucide icons.", 11 * s,
              th.muted))
          .push(std::move(buttons));
  // Neither this padding nor the frame's is multiplied by s, so they add up to 24 at every text
  // size.
  return modal_frame(Element(toolkit::container(std::move(content)).padding(kExtraPadding)),
                     kAboutWidth, th.accent, th, s, wb.window_width);
}

}  // namespace dialogs

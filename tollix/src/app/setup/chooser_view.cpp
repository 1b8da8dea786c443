// The setup chooser: the projects folder, the machine kinds to tick with what each offers, and
// the buttons that start the wizard for the ticked ones or put the page away. At a first start
// it greets; opened again it marks the kinds already set up.
#include <algorithm>
#include <string>

#include "platform/src/invariant.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/setup/setup_frame.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/folders.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/ui/icons.hpp"

namespace setup {
namespace {

using dialogs::dialog_text;
using tollix_app::Element;
using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
using toolkit::Padding;
namespace message = tollix_app::message;

constexpr icons::Icon kUnticked = 47;  // an empty circle
constexpr icons::Icon kTicked = 48;    // a circle with a check mark

// Shown through the help tip beside the title, the same text at a first start and when opened
// again.
constexpr std::string_view kHelp =
    "Use tools you already have, or let Tollix download them. Nothing is installed until you "
    "press **Download**.\n\nThis list comes back with **File \u25b8 Set Up Machines\u2026**, and "
    "each machine has its own row there too.";

// One kind to tick: the whole entry toggles it.
Element kind_entry(const SetupChooser& chooser, const std::string& kind, bool ticked,
                   const theme::ResolvedTheme& theme, float s) {
  // Being set up and being ticked are independent: a kind already set up can be ticked again, to
  // add to it, and the note stays beside it either way.
  const bool set_up = std::ranges::find(chooser.ready, kind) != chooser.ready.end();
  // The note is pushed even when its text is empty, so the heading has the same three children for
  // every kind, set up or not.
  auto heading = toolkit::row<WorkbenchMessage>()
                     .spacing(8)
                     .align(toolkit::Alignment::Center)
                     .push(ticked ? icons::icon(kTicked, 15 * s, theme.accent)
                                  : icons::icon(kUnticked, 15 * s, theme.muted))
                     .push(dialog_text(machine_name(kind), 15 * s, theme.fg))
                     .push(dialog_text(set_up ? "already set up" : "", 12 * s, theme.ok));
  auto entry = toolkit::column<WorkbenchMessage>()
                   .spacing(2)
                   .push(Element(std::move(heading)))
                   .push(dialog_text(language_summary(kind), 12 * s, theme.muted));
  // The container fills the width before it is wrapped, so a press to the right of the text counts
  // too. The message carries only the kind and not the new state; whoever handles it flips the
  // tick, and the next drawing shows the result.
  return Element(
      toolkit::mouse_area<WorkbenchMessage>(toolkit::container(std::move(entry))
                                                .width(Length::fill())
                                                .padding(Padding::symmetric(6 * s, 8 * s)))
          .on_press(message::ToggleChooserKind{kind})
          .interaction(toolkit::Interaction::Pointer));
}

}  // namespace

Element chooser_view(const Workbench& wb) {
  // The chooser is dereferenced right after this, so the caller has to check that it is open
  // first.
  ZQM_INVARIANT(wb.setup_chooser.has_value(),
                "chooser_view is only reached while the chooser is open");
  const SetupChooser& chooser = *wb.setup_chooser;
  const theme::ResolvedTheme& theme = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  // Picks the wording in three places below: the title, the introduction and the label of the
  // closing button. The kinds, the ticks and the messages sent do not depend on it.
  const bool reopened = chooser.set_up_machines_title;

  // Children appear in the order they are pushed, so the order of the statements below is the
  // layout of the page from top to bottom.
  auto column = toolkit::column<WorkbenchMessage>().spacing(12).width(Length::fill());
  column.push(Element(toolkit::row<WorkbenchMessage>()
                          .spacing(8)
                          .align(toolkit::Alignment::Center)
                          .push(dialog_text(reopened ? "Set Up Machines" : "Welcome to Tollix",
                                            18 * s, theme.accent))
                          .push(ui::help_tip_text(kHelp, theme, s))));
  // Worked out anew at each drawing from the workbench's setting, so the line follows a change of
  // folder without extra bookkeeping here.
  const std::string folder = os::path_text(folders::projects_dir(wb.projects_dir));
  // The folder text sits in a container that fills the row, which pushes the Change button to the
  // right edge however short the path is.
  column.push(Element(
      toolkit::column<WorkbenchMessage>()
          .spacing(2)
          .push(Element(
              toolkit::row<WorkbenchMessage>()
                  .spacing(8)
                  .align(toolkit::Alignment::Center)
                  .push(Element(toolkit::container(dialog_text("Your projects folder: " + folder,
                                                               13 * s, theme.fg))
                                    .width(Length::fill())))
                  .push(Element(ui::inset_text("Change\u2026", theme.accent, s)
                                    .on_press(message::ChooseProjectsFolder{})))))
          .push(dialog_text("New projects and sample copies go here. You can change it later in "
                            "Preferences \u25b8 General.",
                            12 * s, theme.muted))));
  column.push(dialog_text(reopened ? "Tick the machines to set up. One you already set up can be "
                                     "walked again, to add an emulator or real hardware."
                                   : "Write your first program, then run it on an emulator or a "
                                     "real machine. Which machines would you like to set up?",
                          13 * s, theme.fg));
  // One entry for each kind, in the order the chooser holds them; the tick is handed over as it
  // stands, so the entry keeps no state of its own.
  for (const auto& [kind, ticked] : chooser.kinds)
    column.push(kind_entry(chooser, kind, ticked, theme, s));

  // False for an empty list as well, so with no kinds to offer the Set up button cannot be
  // pressed.
  const bool any_ticked =
      std::ranges::any_of(chooser.kinds, [](const auto& kind) { return kind.second; });
  // With nothing ticked the button gets no message and a press does nothing, so the wizard is not
  // started without a machine. The message names no kinds; its handler has to read the ticks from
  // the chooser. The second button sends the same message under both labels, and its "(Esc)" is
  // only text, as this view binds no key.
  column.push(Element(
      toolkit::row<WorkbenchMessage>()
          .spacing(12)
          .push(Element(ui::inset_text("Set up", theme.accent, s)
                            .on_press_maybe(any_ticked ? std::optional<WorkbenchMessage>(
                                                             message::StartChosenSetup{})
                                                       : std::nullopt)))
          .push(Element(ui::inset_text(reopened ? "Close (Esc)" : "Later (Esc)", theme.fg, s)
                            .on_press(message::CloseSetupChooser{})))));
  // The column is moved into the frame as the last step, once all its parts have been pushed.
  return card_frame(wb, Element(std::move(column)));
}

}  // namespace setup

/*
 * Builds the Updates row of the settings: a label with its help on the left, two checkboxes and a
 * note on the right. The ticks are read from the workbench each time the section is built, and a
 * click only sends a message with the new state, so a tick changes on screen once the workbench
 * holds the new value.
 */
#include <utility>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/toggles.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace updates {
namespace {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;
namespace action = tollix_app::updates_action;

constexpr std::string_view kHelp =
    "At each start Tollix asks our server whether a newer version is out, and says so in the "
    "status bar and in **About**.\n\nIt never downloads or installs anything: the notice opens "
    "the release notes.\n\nA beta version of Tollix is always offered newer betas.";

// The caller names Switch, the action type to send, because it appears in no parameter and cannot
// be deduced. Both checkboxes share this builder and differ only in label, tick and action.
template <class Switch>
Element checkbox_row(float s, const theme::ResolvedTheme& th, bool ticked, std::string label) {
  toolkit::ToggleStyle look{.background = theme::to_toolkit(th.surface),
                            .accent = theme::to_toolkit(th.accent),
                            .mark = theme::to_toolkit(th.bg),
                            .border = theme::to_toolkit(th.border),
                            .text = theme::to_toolkit(th.fg)};
  // The handler captures nothing and sends the state wanted, not a request to flip, so handling
  // the same message twice gives the same result.
  return Element(toolkit::checkbox<WorkbenchMessage>(std::move(label), ticked)
                     .size(14 * s)
                     .spacing(8)
                     .style(look)
                     .on_toggle([](bool on) {
                       return WorkbenchMessage{tollix_app::message::Updates{Switch{on}}};
                     }));
}

}  // namespace

Element updates_settings_section(const tollix_app::Workbench& wb) {
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  // Unset switches show what they mean when unset: checks on, betas off.
  const bool check = !wb.settings || wb.settings->check_for_updates.value_or(true);
  // Without settings the && stops before the optional is dereferenced and betas stay off; the line
  // above uses || in the same way to come out as on.
  const bool betas = wb.settings && wb.settings->offer_betas.value_or(false);
  auto switches =
      toolkit::column<WorkbenchMessage>()
          .spacing(8 * s)
          .push(checkbox_row<action::SetCheckForUpdates>(s, th, check, "Check for updates"))
          .push(checkbox_row<action::SetOfferBetas>(s, th, betas, "Also offer beta versions"))
          .push(toolkit::text("Each check shows our server your IP address.")
                    .size(12 * s)
                    .line_height(1.3f)
                    .color(theme::to_toolkit(th.muted)));
  // The row is put together last, since it takes the finished switches by move.
  return Element(toolkit::row<WorkbenchMessage>(ui::form_row(th, s, "Updates", th.fg, kHelp),
                                                std::move(switches))
                     .spacing(12 * s));
}

}  // namespace updates

// The bodies of the wizard's steps: the card lists of Languages and Emulators, and the choice
// between the Amiga's emulators.
#include <string>
#include <utility>
#include <vector>

#include "platform/src/invariant.hpp"
#include "tollix/src/app/setup/first_program_view.hpp"
#include "tollix/src/app/setup/real_hardware_view.hpp"
#include "tollix/src/app/setup/wizard_steps_view.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace setup {
namespace wizard_steps_view_parts {

namespace message = tollix_app::message;
using setup_wizard::ToolRole;
using tollix_app::WorkbenchMessage;

// Keeps the order of rows and returns pointers into them, so the result must not outlive the
// span's storage. The comparison relies on role_step numbering the steps as SetupStep does.
std::vector<const WizardToolRow*> rows_of_step(std::span<const WizardToolRow> rows,
                                               SetupStep step) {
  std::vector<const WizardToolRow*> out;
  for (const WizardToolRow& row : rows) {
    if (setup_wizard::role_step(row.setup_row.role) == static_cast<int>(step)) out.push_back(&row);
  }
  return out;
}

// One card per language, emulator or real-hardware row of the step; runtimes and front ends
// appear inside the card of their tool.
Element card_list(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                  std::span<const WizardToolRow> rows, SetupStep step, float s) {
  // One set for the whole list, so an archive or a blocked folder shared by tools on different
  // cards gets its button once, on the first card that needs it.
  OfferSet offers;
  auto column = toolkit::column<WorkbenchMessage>().spacing(18 * s).width(toolkit::Length::fill());
  for (const WizardToolRow* row : rows_of_step(rows, step)) {
    // Relies on the order of ToolRole: the roles with values 0 to 2 get a card of their own.
    // Inserting or reordering roles changes which rows pass.
    if (static_cast<std::uint8_t>(row->setup_row.role) > 2) continue;
    column.push(tool_card(wb, wizard, rows, *row, offers));
  }
  return Element(std::move(column));
}

// Shows a row of choices and the card of the selected emulator, instead of a card for each one.
Element emulators(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                  std::span<const WizardToolRow> rows, float s) {
  std::vector<const WizardToolRow*> shown;
  for (const WizardToolRow* row : rows_of_step(rows, SetupStep::Emulators)) {
    if (row->setup_row.role != ToolRole::FrontEnd) shown.push_back(row);
  }
  // With one emulator or none there is nothing to choose between, so the ordinary card list is
  // used.
  if (shown.size() < 2) return card_list(wb, wizard, rows, SetupStep::Emulators, s);

  // The chosen one, else the first ready, else the first.
  const WizardToolRow* selected = chosen_emulator(wizard);
  auto choices = toolkit::row<WorkbenchMessage>().spacing(8 * s);
  for (const WizardToolRow* row : shown) {
    // Compared by tool id and not by pointer, because chosen_emulator is given the wizard and not
    // this span of rows. With no selection, no name is highlighted.
    const bool is_selected = selected && selected->setup_row.tool == row->setup_row.tool;
    const std::string name =
        row->entry ? std::string(row->entry->name) : std::string(row->setup_row.tool);
    choices.push(ui::inset_text(name, is_selected ? wb.theme.accent : wb.theme.fg, s)
                     .on_press(message::ChooseWizardEmulator{std::string(row->setup_row.tool)}));
  }
  auto column = toolkit::column<WorkbenchMessage>().spacing(14 * s).width(toolkit::Length::fill());
  column.push(std::move(choices));
  // A fresh set is enough here because a single card is drawn; its companion rows still share it.
  OfferSet offers;
  if (selected) column.push(tool_card(wb, wizard, rows, *selected, offers));
  return Element(std::move(column));
}

}  // namespace wizard_steps_view_parts

using namespace wizard_steps_view_parts;

// Picks the body for a step. The scale is worked out once here and handed to the two card-based
// steps, while the other bodies take the workbench and manage for themselves.
Element setup_steps_view(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                         const ToolRows& rows, SetupStep step) {
  const float s = tollix_app::ui_scale(wb.text_size);
  switch (step) {
    case SetupStep::Languages:
      return card_list(wb, wizard, rows.rows, step, s);
    case SetupStep::Emulators:
      return emulators(wb, wizard, rows.rows, s);
    case SetupStep::RealHardware:
      // A kind with hosted hardware gets that page; any other falls through to the MEGA65 page.
      if (const auto hosted = hosted_hardware(rows.kind))
        return hosted_hardware_step(wb, wizard, *hosted);
      return mega65_hardware_step(wb, wizard, rows.rows);
    case SetupStep::FirstProgram:
      return first_program_view(wb, wizard, rows);
  }
  // Every named step returns above, so this is reached only by a value outside the enumeration.
  ZQM_INVARIANT(false, "a wizard step past the last");
}

}  // namespace setup

/*
 * Finds the open layer that comes first in a fixed order, and gives the message that closes a
 * layer.
 */
#include "tollix/src/app/layers.hpp"

#include "tollix/src/app/workbench.hpp"

namespace layers {

using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

std::optional<Layer> frontmost(const Workbench& wb) {
  // Several layers can be open at once, so the order of these tests decides and must match the
  // order of the Layer enum. With both confirm and settings set, Confirm is returned; Settings
  // comes up once confirm is cleared.
  if (wb.confirm) return Layer::Confirm;
  if (wb.report_dialog) return Layer::ReportProblem;
  if (wb.about_open) return Layer::About;
  if (wb.open_recent_open) return Layer::OpenRecentProject;
  if (wb.settings) return Layer::Settings;
  if (wb.shortcuts_open) return Layer::KeyboardShortcuts;
  if (wb.new_project) return Layer::NewProject;
  if (wb.setup_wizard) return Layer::SetupWizard;
  if (wb.setup_chooser) return Layer::SetupChooser;
  if (wb.explorer_edit) return Layer::NamePrompt;
  return std::nullopt;
}

WorkbenchMessage close_message(Layer layer) {
  switch (layer) {
    case Layer::Confirm:
      return message::CancelConfirm{};
    case Layer::ReportProblem:
      return message::ToggleReportProblem{};
    case Layer::About:
      return message::ToggleAbout{};
    case Layer::OpenRecentProject:
      return message::ToggleOpenRecentDialog{};
    case Layer::Settings:
      return message::DismissSettings{};
    case Layer::KeyboardShortcuts:
      return message::ToggleKeyboardShortcuts{};
    case Layer::NewProject:
      return message::CloseNewProjectDialog{};
    case Layer::SetupWizard:
      return message::CloseSetupWizard{};
    case Layer::SetupChooser:
      return message::CloseSetupChooser{};
    case Layer::NamePrompt:
      return message::CancelNamePrompt{};
  }
  // Reached only by a value outside the enum. The switch has no default, which lets compilers warn
  // when a new layer lacks a case.
  return message::Noop{};
}

}  // namespace layers

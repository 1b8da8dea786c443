#include "tollix/src/app/layers.hpp"

#include <array>
#include <string>

#include "tollix/src/app/machine_menu.hpp"
#include "tollix/src/app/workbench.hpp"

namespace layers {
namespace {

using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

struct LayerRow {
  Layer layer;
  bool drawn;  // the window's view draws it
  std::string_view name;
};

// The one place that says which layers the window draws.
constexpr std::array<LayerRow, 10> kLayers{{
    {Layer::Confirm, true, "The confirmation dialog"},
    {Layer::ReportProblem, true, "The Report a Problem dialog"},
    {Layer::About, true, "The About box"},
    {Layer::OpenRecentProject, true, "The Open Recent Project dialog"},
    {Layer::Settings, true, "The Settings dialog"},
    {Layer::KeyboardShortcuts, true, "The keyboard shortcuts list"},
    {Layer::NewProject, true, "The New Project dialog"},
    {Layer::SetupWizard, true, "The setup wizard"},
    {Layer::SetupChooser, true, "The machine-setup chooser"},
    {Layer::NamePrompt, true, "The Explorer's name field"},
}};

template <class... T>
bool holds(const WorkbenchMessage& m) {
  return (std::holds_alternative<T>(m) || ...);
}

const LayerRow& row(Layer layer) {
  return kLayers[static_cast<std::size_t>(layer)];
}

static_assert([] {
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    if (static_cast<std::size_t>(kLayers[i].layer) != i) return false;
  return true;
}());

}  // namespace

bool has_view(Layer layer) {
  return row(layer).drawn;
}

std::string_view layer_name(Layer layer) {
  return row(layer).name;
}

std::optional<Layer> frontmost(const Workbench& wb) {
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
  return message::Noop{};
}

std::optional<Layer> opened_by(const Workbench& wb, const WorkbenchMessage& m) {
  if (const auto* item = std::get_if<message::MenuItem>(&m))
    return item->message ? opened_by(wb, *item->message) : std::nullopt;
  if (holds<message::OpenNewProjectDialog>(m)) return Layer::NewProject;
  if (holds<message::OpenSettings>(m)) return Layer::Settings;
  if (holds<message::OpenSetupChooser>(m)) return Layer::SetupChooser;
  if (holds<message::SetUpMachineKind>(m)) return Layer::SetupWizard;
  if (holds<message::NewExplorerFile, message::NewExplorerFolder, message::RenameExplorerEntry>(m))
    return Layer::NamePrompt;
  if (holds<message::DeleteExplorerEntry>(m)) return Layer::Confirm;
  // Power Off asks first, on a C64 Ultimate target; elsewhere it is refused without asking.
  if (const auto* action = std::get_if<message::MachineAction>(&m);
      action != nullptr && machine_control::asks_first(*action) &&
      machine_control::active_hardware(wb) == machine_control::Hardware::C64Ultimate) {
    return Layer::Confirm;
  }
  // The toggles open only what is closed.
  if (holds<message::ToggleOpenRecentDialog>(m) && !wb.open_recent_open)
    return Layer::OpenRecentProject;
  if (holds<message::ToggleKeyboardShortcuts>(m) && !wb.shortcuts_open)
    return Layer::KeyboardShortcuts;
  if (holds<message::ToggleAbout>(m) && !wb.about_open) return Layer::About;
  if (holds<message::ToggleReportProblem>(m) && !wb.report_dialog) return Layer::ReportProblem;
  return std::nullopt;
}

bool opens_undrawn(const Workbench& wb, const WorkbenchMessage& m) {
  const auto layer = opened_by(wb, m);
  return layer && !has_view(*layer);
}

bool refuse_undrawn(Workbench& wb, const WorkbenchMessage& m) {
  const auto layer = opened_by(wb, m);
  if (!layer || has_view(*layer)) return false;
  tollix_app::set_status(wb, std::string(layer_name(*layer)) + " is not built yet.",
                         tollix_app::kWarning);
  return true;
}

}  // namespace layers

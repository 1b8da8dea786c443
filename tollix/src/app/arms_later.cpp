// Messages whose work arrives with the subsystems that own it: each says so and changes
// nothing else.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/status.hpp"

namespace tollix_app::arms {
namespace {

Task not_built(Workbench& wb, const char* what) {
  set_status(wb, std::string(what) + ": not built yet", kWarning);
  return Task::none();
}

}  // namespace

Task handle(Workbench& wb, message::OpenFileManager&) {
  return not_built(wb, "Open file manager");
}
Task handle(Workbench& wb, message::MachineEdit&) {
  return not_built(wb, "Machine edit");
}
Task handle(Workbench& wb, message::SetUpMachineKind&) {
  return not_built(wb, "Set up machine kind");
}
Task handle(Workbench& wb, message::OpenSetupChooser&) {
  return not_built(wb, "Open setup chooser");
}
Task handle(Workbench& wb, message::ToggleChooserKind&) {
  return not_built(wb, "Toggle chooser kind");
}
Task handle(Workbench& wb, message::StartChosenSetup&) {
  return not_built(wb, "Start chosen setup");
}
Task handle(Workbench& wb, message::CloseSetupChooser&) {
  return not_built(wb, "Close setup chooser");
}
Task handle(Workbench& wb, message::CopyToProjectsFolder&) {
  return not_built(wb, "Copy to projects folder");
}
Task handle(Workbench& wb, message::CheckSetupTools&) {
  return not_built(wb, "Check setup tools");
}
Task handle(Workbench& wb, message::InstallTool&) {
  return not_built(wb, "Install tool");
}
Task handle(Workbench& wb, message::AllowDownloadedTool&) {
  return not_built(wb, "Allow downloaded tool");
}
Task handle(Workbench& wb, message::PickMachineFile&) {
  return not_built(wb, "Pick machine file");
}
Task handle(Workbench& wb, message::MachineFilePicked&) {
  return not_built(wb, "Machine file picked");
}
Task handle(Workbench& wb, message::SetWizardStep&) {
  return not_built(wb, "Set wizard step");
}
Task handle(Workbench& wb, message::ChooseWizardLanguage&) {
  return not_built(wb, "Choose wizard language");
}
Task handle(Workbench& wb, message::ChooseWizardEmulator&) {
  return not_built(wb, "Choose wizard emulator");
}
Task handle(Workbench& wb, message::OpenEmulator&) {
  return not_built(wb, "Open emulator");
}
Task handle(Workbench& wb, message::RetryToolSearch&) {
  return not_built(wb, "Retry tool search");
}
Task handle(Workbench& wb, message::EditWizardMega65Address&) {
  return not_built(wb, "Edit wizard MEGA65 address");
}
Task handle(Workbench& wb, message::SaveMega65Address&) {
  return not_built(wb, "Save MEGA65 address");
}
Task handle(Workbench& wb, message::ToggleManualMega65Address&) {
  return not_built(wb, "Toggle manual MEGA65 address");
}
Task handle(Workbench& wb, message::ListenForMega65&) {
  return not_built(wb, "Listen for MEGA65");
}
Task handle(Workbench& wb, message::UseFoundMega65Address&) {
  return not_built(wb, "Use found MEGA65 address");
}
Task handle(Workbench& wb, message::EditWizardHost&) {
  return not_built(wb, "Edit wizard host");
}
Task handle(Workbench& wb, message::SaveWizardHost&) {
  return not_built(wb, "Save wizard host");
}
Task handle(Workbench& wb, message::TestWizardConnection&) {
  return not_built(wb, "Test wizard connection");
}
Task handle(Workbench& wb, message::EditWizardApolloDrawer&) {
  return not_built(wb, "Edit wizard apollo drawer");
}
Task handle(Workbench& wb, message::ValidateApolloDrawer&) {
  return not_built(wb, "Validate apollo drawer");
}
Task handle(Workbench& wb, message::CheckApolloDrawer&) {
  return not_built(wb, "Check apollo drawer");
}
Task handle(Workbench& wb, message::CloseSetupWizard&) {
  return not_built(wb, "Close setup wizard");
}
}

}  // namespace tollix_app::arms

// The machine setup's arms: the menu commands that open the chooser and the wizard, the
// chooser's rows and buttons, and the wizard's buttons and fields. The work behind them belongs
// to the machine settings; these only start it and never wait. A wizard field's message that
// arrives after the wizard closed is dropped.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/manifest/tool_jobs.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/status/status.hpp"
#include "toolkit/src/platform_tasks.hpp"

namespace tollix_app::arms {
namespace {

namespace fs = std::filesystem;

// Leaving one kind's wizard opens the next remaining kind's (none left closes it); a failure
// keeps the current one open as it was.
void move_on(Workbench& wb) {
  // With no wizard open there are no remaining kinds to read, so the empty wizard is set directly.
  if (!wb.setup_wizard) {
    setup::open_wizard(wb, std::nullopt);
    return;
  }
  // The next wizard is built completely before the current one is replaced, which is what lets an
  // error leave the current one untouched.
  auto next = setup::wizard_for_kinds(wb.setup_wizard->remaining_kinds, wb.shared_setup_path);
  if (!next) {
    set_status(wb, std::move(next.error()), kError);
    return;
  }
  setup::open_wizard(wb, std::move(*next));
}

// The tool's own declared field says whether it names a folder (a deploy directory, the NDK
// headers); a field no tool declares picks a folder when its key says so.
bool picks_folder(std::string_view tool, std::string_view field) {
  // The first declaration with this key decides, even if its name ends in "folder" but it is
  // declared as a file. Without a declaration only the ending counts: "ndk_folder" picks a folder,
  // "folder_path" a file.
  for (const toolchains::SettingField& declared : settings::declared_fields(tool)) {
    if (declared.key == field) return declared.kind == toolchains::SettingKind::Folder;
  }
  return field.ends_with("folder");
}

}  // namespace

Task handle(Workbench& wb, message::SetUpMachineKind& m) {
  // Built before anything is changed, so a failure only sets the status line and whatever was open
  // stays open.
  auto wizard = setup::wizard_for_kind(m.kind, wb.shared_setup_path);
  if (!wizard) {
    set_status(wb, std::move(wizard.error()), kError);
    return Task::none();
  }
  setup::open_wizard(wb, std::move(*wizard));
  return Task::none();
}

Task handle(Workbench& wb, message::OpenSetupChooser&) {
  // Runs while a wizard may still be open, before the next line closes it. Its task is returned on
  // both paths below, so it is not lost when the chooser fails to load.
  Task written = machine_settings::apply_found_tool_paths(wb);
  setup::open_wizard(wb, std::nullopt);
  auto chooser = machine_settings::reload_machine_status(wb.shared_setup_path);
  if (!chooser) {
    set_status(wb, std::move(chooser.error()), kError);
    return written;
  }
  // Set only after a successful load, and only once the wizard has been closed, so the chooser
  // does not open over it.
  wb.setup_chooser = std::move(*chooser);
  return written;
}

Task handle(Workbench& wb, message::ToggleChooserKind& m) {
  if (wb.setup_chooser) setup::toggle_chooser_kind(wb.setup_chooser->kinds, m.kind);
  return Task::none();
}

Task handle(Workbench& wb, message::StartChosenSetup&) {
  if (!wb.setup_chooser) return Task::none();
  // Taken out of the workbench so that it can be put back unchanged. Moving alone would leave the
  // optional holding an emptied chooser, hence the reset.
  SetupChooser chooser = std::move(*wb.setup_chooser);
  wb.setup_chooser.reset();
  auto wizard =
      setup::wizard_for_kinds(setup::configured_tool_names(chooser.kinds), wb.shared_setup_path);
  if (!wizard) {
    set_status(wb, std::move(wizard.error()), kError);
    // A failure brings the chooser back with the kinds as the user had ticked them.
    wb.setup_chooser = std::move(chooser);
    return Task::none();
  }
  setup::open_wizard(wb, std::move(*wizard));
  return Task::none();
}

Task handle(Workbench& wb, message::CloseSetupChooser&) {
  wb.setup_chooser.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::CloseSetupWizard&) {
  // Has to come before move_on, which replaces or closes the wizard this call may still need.
  Task written = machine_settings::apply_found_tool_paths(wb);
  // Closing one wizard does not necessarily end the setup: the next remaining kind's wizard opens
  // in its place.
  move_on(wb);
  return written;
}

Task handle(Workbench& wb, message::SetWizardStep& m) {
  if (!wb.setup_wizard) return Task::none();
  // The step is switched without conditions, forwards or backwards; the found tool paths are
  // applied at each change and not only at the end.
  wb.setup_wizard->step = m.step;
  return machine_settings::apply_found_tool_paths(wb);
}

Task handle(Workbench& wb, message::ChooseWizardLanguage& m) {
  if (!wb.setup_wizard) return Task::none();
  // A check proves one language's tools.
  wb.setup_wizard->language = std::move(m.language);
  // The job goes together with its result, so that neither a running check nor a finished one from
  // the previous language stands as proof for the new one.
  wb.setup_wizard->proof_build.reset();
  wb.setup_wizard->proof_result.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::ChooseWizardEmulator& m) {
  if (wb.setup_wizard) wb.setup_wizard->chosen_emulator = std::move(m.tool);
  return Task::none();
}

Task handle(Workbench& wb, message::RetryToolSearch&) {
  if (!wb.setup_wizard) return Task::none();
  if (auto failed = setup::restart_tool_search(*wb.setup_wizard))
    set_status(wb, std::move(*failed), kError);
  return Task::none();
}

Task handle(Workbench& wb, message::OpenEmulator& m) {
  // Before the rows are there, no emulator can be looked up. A missing row or a row without a
  // program is dropped silently as well; only a failed start is reported.
  if (!wb.setup_wizard || !wb.setup_wizard->tool_rows) return Task::none();
  const setup::WizardToolRow* row = setup::emulator_row(wb.setup_wizard->tool_rows->rows, m.tool);
  const auto program = row != nullptr ? row->program() : std::nullopt;
  if (!program) return Task::none();
  if (auto failed = setup::start_detached(*program))
    set_status(wb, "Could not start " + m.tool + ": " + *failed, kError);
  return Task::none();
}

Task handle(Workbench& wb, message::CopyToProjectsFolder& m) {
  setup::copy_into_projects_folder(wb, m.sample);
  return Task::none();
}

Task handle(Workbench& wb, message::CheckSetupTools&) {
  if (wb.setup_wizard) machine_settings::start_proof_build(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::InstallTool& m) {
  manifest::start_install(wb, m.tool, m.field);
  return Task::none();
}

Task handle(Workbench& wb, message::AllowDownloadedTool& m) {
  machine_settings::allow_downloaded_tool(wb, m.tool, m.field);
  return Task::none();
}

Task handle(Workbench&, message::PickMachineFile& m) {
  // Chosen first, while m.tool and m.field are still intact; the statement after this one moves
  // them away.
  auto picker = picks_folder(m.tool, m.field) ? toolkit::task::pick_folder(m.title)
                                              : toolkit::task::pick_file(m.title);
  // The dialog is answered after this handler has returned, so the closure owns what it needs from
  // the message. The answer comes back as MachineFilePicked with the same tool, field, title and
  // kind.
  return std::move(picker).map([tool = std::move(m.tool), field = std::move(m.field),
                                title = std::move(m.title),
                                kind = std::move(m.kind)](std::optional<fs::path> path) {
    return WorkbenchMessage{message::MachineFilePicked{std::move(path), tool, field, title, kind}};
  });
}

Task handle(Workbench& wb, message::MachineFilePicked& m) {
  // No path means the dialog was cancelled, and the saved setting stays as it was.
  if (!m.path) return Task::none();
  // Saved before the docs are synced, so that the sync works with the new folder. No wizard is
  // required here.
  machine_settings::save_machine_row(wb, m.kind, m.tool, m.field, *m.path);
  // A picked NDK folder brings its autodocs.
  docs::sync_with_active_target(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::EditWizardMega65Address& m) {
  // Changes only the draft in the field; the saved address stays in force until SaveMega65Address.
  if (wb.setup_wizard) wb.setup_wizard->address_text = std::move(m.text);
  return Task::none();
}

Task handle(Workbench& wb, message::SaveMega65Address&) {
  machine_settings::save_mega65_address(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::ToggleManualMega65Address&) {
  if (wb.setup_wizard) wb.setup_wizard->manual_address_open = !wb.setup_wizard->manual_address_open;
  return Task::none();
}

Task handle(Workbench& wb, message::ListenForMega65&) {
  if (wb.setup_wizard) machine_settings::spawn_check_worker(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::UseFoundMega65Address& m) {
  if (!wb.setup_wizard) return Task::none();
  // Shown from now on as an address set by hand.
  wb.setup_wizard->address_text = std::move(m.address);
  wb.setup_wizard->manual_address_open = true;
  machine_settings::save_mega65_address(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::EditWizardHost& m) {
  // The draft alone changes, so the step goes on showing the previously saved host beneath the
  // field until Save or Enter.
  if (wb.setup_wizard) wb.setup_wizard->host_text = std::move(m.text);
  return Task::none();
}

Task handle(Workbench& wb, message::SaveWizardHost&) {
  // The result of the save is deliberately ignored, as nothing further here depends on it.
  if (wb.setup_wizard) static_cast<void>(machine_settings::save_wizard_host(wb));
  return Task::none();
}

Task handle(Workbench& wb, message::TestWizardConnection&) {
  // Only starts the check; its outcome reaches the view later through the wizard's
  // connection_result.
  if (wb.setup_wizard) setup::start_machine_check(wb);
  return Task::none();
}

Task handle(Workbench& wb, message::EditWizardApolloDrawer& m) {
  if (wb.setup_wizard) wb.setup_wizard->drawer_text = std::move(m.text);
  return Task::none();
}

Task handle(Workbench& wb, message::ValidateApolloDrawer&) {
  if (wb.setup_wizard) static_cast<void>(machine_settings::validate_apollo_drawer(wb));
  return Task::none();
}

Task handle(Workbench& wb, message::CheckApolloDrawer&) {
  // Needs the open wizard, which holds both the running check and the result that drawer_group
  // draws.
  if (wb.setup_wizard) machine_settings::start_apollo_drawer_check(wb);
  return Task::none();
}

}  // namespace tollix_app::arms

// Reaching a project: Open Recent, a picked folder, a sample copy, the New Project dialog and
// Close Project; where new projects go (the projects folder); and the Report a Problem dialog.
// Every path that leaves the open project asks the project switch guard first.
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/src/utf8.hpp"
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/small_ops.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/create.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/project/samples.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/status/status.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/files/host_info.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/unicode.hpp"

namespace fs = std::filesystem;

namespace folders {
namespace {

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/…" or an absolute path in double quotes.
std::optional<fs::path> xdg_documents_dir(const fs::path& home) {
  // An unset, empty or relative XDG_CONFIG_HOME is ignored in favour of .config in the home
  // folder.
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const fs::path config = config_home && *config_home && fs::path(config_home).is_absolute()
                              ? fs::path(config_home)
                              : home / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  // A missing file fails the first read and ends in nullopt. Otherwise the first usable line wins,
  // and lines that do not fit are passed over.
  while (std::getline(in, line)) {
    std::string_view rest = zqm::unicode::trim(line);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    if (!rest.starts_with(kKey) || !rest.ends_with('"')) continue;
    // Cuts off the key and the closing quote. For a line that stops at the opening quote the
    // length wraps round to the largest size, which substr cuts to an empty text, and the line is
    // then passed over.
    rest = rest.substr(kKey.size(), rest.size() - kKey.size() - 1);
    if (rest.starts_with("$HOME")) {
      rest.remove_prefix(5);
      if (rest.empty()) return home;
      // Turns away names that merely begin with the same letters, such as $HOMES/docs.
      if (!rest.starts_with('/')) continue;
      // The leading slash has to go, since joining an absolute path would replace home altogether:
      // $HOME/Docs under /home/user becomes /home/user/Docs.
      return home / fs::path(rest.substr(1));
    }
    if (rest.starts_with('/')) return fs::path(rest);
  }
  return std::nullopt;
}

}  // namespace

// The configured folder when it is not blank, else Tollix in the documents folder.
fs::path projects_dir(const std::optional<std::string>& configured) {
  // A configured folder is used as it stands, without the Tollix subfolder, and surrounding blanks
  // are trimmed. When no home folder is known, the default is built from the current directory.
  if (configured) {
    const std::string_view trimmed = zqm::unicode::trim(*configured);
    if (!trimmed.empty()) return fs::path(trimmed);
  }
  const fs::path home = config::home_dir().value_or(fs::path("."));
  return xdg_documents_dir(home).value_or(home / "Documents") / "Tollix";
}

}  // namespace folders

namespace samples {
namespace {

// The request is moved into the project switch, while the folder stays behind for the status text.
struct OpenedSample {
  project::OpenRequest request;
  fs::path folder;
};

// The sample copied (or its earlier copy found) and loaded as a project.
std::expected<OpenedSample, std::string> open_copy(const std::string& id,
                                                   const std::optional<std::string>& configured,
                                                   const std::optional<fs::path>& remembered) {
  auto copy = copy_to_projects(id, configured, remembered);
  if (!copy) return std::unexpected(std::move(copy.error()));
  // The path is read here and moved away only in the result below, so these two steps cannot trade
  // places.
  auto request = tollix_app::create_project_in_folder(copy->path, 0);
  if (!request) return std::unexpected(std::move(request.error()));
  return OpenedSample{std::move(*request), std::move(copy->path)};
}

// While the setup wizard is open and names a run target: the copy's first target with it
// becomes the default, written at once.
std::optional<std::string> default_to_chosen_run_target(project::OpenProject& copy,
                                                        const std::optional<std::string>& chosen) {
  // The returned text is a failure; nullopt covers both a written change and nothing to do, which
  // is the case when no target has the chosen run target or the match is already the default.
  if (!chosen) return std::nullopt;
  const auto& targets = copy.manifest.targets;
  const auto found = std::ranges::find(targets, *chosen, &project::Target::run_target);
  if (found == targets.end() || found->name == copy.manifest.default_target) return std::nullopt;
  const project::ProjectManifest before = copy.manifest;
  copy.manifest.default_target = found->name;
  // When the write fails the old manifest is put back, so the project in memory does not claim a
  // default that was never stored.
  if (auto written = project::write_manifest(copy); !written) {
    copy.manifest = before;
    return std::move(written.error());
  }
  return std::nullopt;
}

}  // namespace
}  // namespace samples

namespace tollix_app {
namespace {

constexpr std::uint8_t kExistingFolder = 1;

// The picked path as it came, never canonicalised. An open Settings dialog takes it as its
// draft, which its Save stores; otherwise it is stored at once, and only a stored folder
// becomes the one in use.
void set_projects_dir(Workbench& wb, const fs::path& picked) {
  // The folder is stored as text, so a path that is not valid UTF-8 is refused before the draft or
  // the stored setting is touched.
  if (!platform::utf8::valid(picked.native())) {
    set_status(wb, settings::kPickedPathNotText, kError);
    return;
  }
  std::string folder = picked.native();
  if (wb.settings) {
    wb.settings->projects_dir = std::move(folder);
    wb.settings->general_changed = true;
    return;
  }
  if (auto failure = tollix_config::save_projects_dir(folder)) {
    set_status(wb, std::move(*failure), kError);
    return;
  }
  wb.projects_dir = std::move(folder);
}

// A folder that does not load as a project only sets an error status. The guard against leaving
// the open project comes in guarded_switch, after the load.
Task open_folder(Workbench& wb, const fs::path& folder) {
  auto request = create_project_in_folder(folder, 0);
  if (!request) {
    set_status(wb, std::move(request.error()), kError);
    return Task::none();
  }
  return project::guarded_switch(wb, std::move(*request));
}

// A cancelled dialog reaches the answer as an empty optional, and the handlers of the picked
// messages leave everything unchanged for it.
Task pick_folder(std::string title, std::optional<fs::path> start,
                 std::function<WorkbenchMessage(std::optional<fs::path>)> answer) {
  return toolkit::task::pick_folder(std::move(title), std::move(start)).map(std::move(answer));
}

}  // namespace

namespace arms {

Task handle(Workbench& wb, message::OpenRecentProject& m) {
  wb.open_recent_open = false;
  return open_folder(wb, m.folder);
}

Task handle(Workbench& wb, message::ToggleOpenRecentDialog&) {
  wb.open_recent_open = !wb.open_recent_open;
  // The selection goes back to the first row on opening and closing alike.
  wb.open_recent_row = 0;
  return Task::none();
}

Task handle(Workbench& wb, message::MoveRecentSelection& m) {
  const auto listed =
      static_cast<std::int64_t>(recent::listed_count(project::recent_projects_snapshot(wb)));
  // An empty list must leave here, as the remainder below would divide by zero.
  if (listed == 0) return Task::none();
  // The step goes from the row the dialog marks: a stored selection past a list that has
  // shrunk since stands for its last row.
  const auto shown = static_cast<std::int64_t>(
      recent::shown_row(static_cast<std::size_t>(listed), wb.open_recent_row));
  // Wraps at both ends. The step's remainder can be negative, so the row count is added before the
  // last remainder: with 3 rows, one step up from row 0 gives (0 - 1 + 3) % 3 = 2, and one step
  // down from row 2 gives (2 + 1 + 3) % 3 = 0.
  const std::int64_t row = (shown + m.step % listed + listed) % listed;
  wb.open_recent_row = static_cast<std::uint64_t>(row);
  return Task::none();
}

Task handle(Workbench& wb, message::OpenSample& m) {
  // Asked before anything is copied, so a refused switch does not leave a new sample folder
  // behind.
  if (auto refused = project::switch_guard(wb)) {
    set_status(wb, std::move(*refused), kWarning);
    return Task::none();
  }
  std::optional<fs::path> remembered;
  if (wb.setup_wizard)
    remembered = setup::copied_sample_folder(m.sample, wb.setup_wizard->copied_samples);
  auto copied = samples::open_copy(m.sample, wb.projects_dir, remembered);
  if (!copied) {
    set_status(wb, std::move(copied.error()), kError);
    return Task::none();
  }
  Task written;
  std::vector<std::string> still_to_set_up;
  if (wb.setup_wizard) {
    // The emulator the wizard shows as chosen, picked or the first ready one, once it is ready.
    std::optional<std::string> chosen;
    if (const setup::WizardToolRow* emulator = setup::chosen_emulator(*wb.setup_wizard);
        emulator != nullptr && emulator->ready())
      chosen = std::string(emulator->setup_row.tool);
    // Changes the loaded copy inside the request, so it has to run before the request is moved
    // into the switch. A failure returns with the wizard untouched and the copied folder still on
    // disk.
    if (auto failed =
            samples::default_to_chosen_run_target(copied->request.opened.project, chosen)) {
      set_status(wb, std::move(*failed), kError);
      return Task::none();
    }
    written = machine_settings::apply_found_tool_paths(wb);
    // The wizard is tested again because apply_found_tool_paths was given the whole workbench and
    // may have changed it. The remaining kinds are taken out before open_wizard runs, because the
    // status text below still needs them.
    if (wb.setup_wizard) still_to_set_up = std::exchange(wb.setup_wizard->remaining_kinds, {});
    setup::open_wizard(wb, std::nullopt);
  }
  Task opened = project::guarded_switch(wb, std::move(copied->request));
  std::string text = "copied to " + os::path_text(copied->folder);
  if (!still_to_set_up.empty()) {
    text += " \u2014 still to set up: ";
    for (std::size_t i = 0; i < still_to_set_up.size(); ++i)
      text += (i ? ", " : "") + still_to_set_up[i];
    text += " (File \u25B8 Set Up Machines\u2026)";
  }
  // Set after the switch so that this text replaces a status the switch may have left. With two
  // kinds left it reads "copied to", the folder, then "still to set up: a, b" and the menu hint.
  set_status(wb, std::move(text), kInfo);
  return Task::batch({std::move(written), std::move(opened)});
}

Task handle(Workbench& wb, message::OpenProjectFolder&) {
  wb.status.reset();
  // The guard is asked here to spare the user a pointless dialog, and again through open_folder
  // once a folder is picked, since the state may have changed while the dialog was open.
  if (auto refused = project::switch_guard(wb)) {
    set_status(wb, std::move(*refused), kWarning);
    return Task::none();
  }
  return pick_folder("Open Project", folders::projects_dir(wb.projects_dir),
                     [](std::optional<fs::path> folder) -> WorkbenchMessage {
                       return message::ProjectFolderPicked{std::move(folder)};
                     });
}

Task handle(Workbench& wb, message::ProjectFolderPicked& m) {
  if (!m.folder) return Task::none();
  return open_folder(wb, *m.folder);
}

Task handle(Workbench& wb, message::CloseProject&) {
  wb.status.reset();
  if (!wb.project) return Task::none();
  // Unsaved changes are checked before a running build, so with both present the user hears about
  // the changes first. Either one refuses the close and leaves the project open.
  if (!editor_app::unsaved_changes(*wb.editor).empty()) {
    set_status(wb, project::unsaved_changes_refusal(), kWarning);
    return Task::none();
  }
  if (wb.build.status == build::BuildStatus::Running) {
    set_status(wb, "build in progress \u2014 close after it finishes", kWarning);
    return Task::none();
  }
  return fm_bridge::request_transition(wb, transition::CloseProject{});
}

Task handle(Workbench& wb, message::OpenNewProjectDialog&) {
  // Starts from a fresh dialog, so entries from an earlier one are lost, and offers the projects
  // folder as the location.
  wb.new_project = NewProjectDialog{};
  wb.new_project->location = folders::projects_dir(wb.projects_dir);
  return Task::none();
}

Task handle(Workbench& wb, message::NewProjectNameEdited& m) {
  if (!wb.new_project) return Task::none();
  wb.new_project->name = std::move(m.name);
  // The message belonged to the name as it was, so an edit clears it.
  wb.new_project->message.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::SelectProjectTemplate& m) {
  if (wb.new_project) wb.new_project->template_index = m.index;
  return Task::none();
}

Task handle(Workbench& wb, message::NewProjectCreateIn& m) {
  // Choosing the same option again keeps the location. A real change drops it, because a parent
  // folder and the project's own folder are not interchangeable.
  if (!wb.new_project || wb.new_project->create_in == m.choice) return Task::none();
  wb.new_project->create_in = m.choice;
  wb.new_project->location.reset();
  wb.new_project->message.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::BrowseNewProjectLocation&) {
  const bool existing = wb.new_project && wb.new_project->create_in == kExistingFolder;
  return pick_folder(existing ? "Choose the project folder" : "Choose parent folder", std::nullopt,
                     [](std::optional<fs::path> folder) -> WorkbenchMessage {
                       return message::NewProjectLocationPicked{std::move(folder)};
                     });
}

// An answer that arrives after the dialog was closed is dropped.
Task handle(Workbench& wb, message::NewProjectLocationPicked& m) {
  if (!wb.new_project || !m.folder) return Task::none();
  NewProjectDialog& dialog = *wb.new_project;
  // With an existing folder and a blank name, the folder's last part becomes the name: /work/demo
  // gives demo. A typed name is kept. This must come before the location takes over the picked
  // path by move.
  if (dialog.create_in == kExistingFolder && zqm::unicode::trim(dialog.name).empty()) {
    const fs::path folder = folders::normalize(*m.folder);
    dialog.name = folder.filename().string();
  }
  dialog.location = std::move(m.folder);
  dialog.message.reset();
  return Task::none();
}

Task handle(Workbench& wb, message::CreateProject&) {
  if (!wb.new_project) return Task::none();
  // A copy, so the entries stay usable whatever happens to the dialog in the workbench.
  const NewProjectDialog fields = *wb.new_project;
  // Refusals are shown inside the dialog, which stays open with its entries. Up to the create call
  // below these are only checks, so a refusal there has made no project.
  const auto refuse = [&](std::string text, std::uint8_t level) {
    wb.new_project->message = StatusLine{std::move(text), level};
    return Task::none();
  };
  if (auto refused = project::switch_guard(wb)) return refuse(std::move(*refused), kWarning);
  const bool existing = fields.create_in == kExistingFolder;
  if (!fields.location)
    return refuse(existing ? "choose the project folder" : "choose a location", kWarning);
  project::ProjectTemplate row = project::template_row(fields.template_index);
  auto hardware = machines::kind_is_set_up(row.machine, wb.shared_setup_path);
  if (!hardware) return refuse(std::move(hardware.error()), kError);
  if (row.machine == "amiga") {
    // The emulator the shared setup has ready, so that the first run needs no Settings visit.
    auto setup = setup_store::load(wb.shared_setup_path);
    if (!setup) return refuse(std::move(setup.error().message), kError);
    project::Target target;
    target.machine = row.machine;
    // The new target is in no manifest yet, so active_target cannot supply this context. It is put
    // together by hand from the chosen location and the shared setup, just to pick a run target.
    const project::ActiveTarget context{fields.location->native(), std::move(target), wb.keychain,
                                        std::move(*setup)};
    row.run_target = run_targets::new_amiga_run_target(context, row.run_target);
  }
  // An existing folder becomes the project itself, whereas create_named is given the chosen
  // location as the parent.
  auto created = existing ? project::create_project(*fields.location, fields.name, row, *hardware)
                          : project::create_named(*fields.location, fields.name, row, *hardware);
  if (!created) return refuse(std::move(created.error()), kError);
  // Closed only once the project has been created; a failed creation keeps the dialog and shows
  // its error there.
  wb.new_project.reset();
  return project::guarded_switch(
      wb, project::OpenRequest{project::OpenedFolder{std::move(*created), true}, 0});
}

Task handle(Workbench& wb, message::CloseNewProjectDialog&) {
  wb.new_project.reset();
  return Task::none();
}

Task handle(Workbench&, message::ChooseProjectsFolder&) {
  return pick_folder("Choose the folder new projects are created in", std::nullopt,
                     [](std::optional<fs::path> folder) -> WorkbenchMessage {
                       return message::ProjectsFolderPicked{std::move(folder)};
                     });
}

Task handle(Workbench& wb, message::ProjectsFolderPicked& m) {
  if (m.folder) set_projects_dir(wb, *m.folder);
  return Task::none();
}

Task handle(Workbench& wb, message::ResetProjectsFolder&) {
  // Only the draft of an open Settings dialog is reset, and it takes effect with that dialog's
  // Save. An empty draft stands for the default folder.
  if (!wb.settings) return Task::none();
  wb.settings->projects_dir.reset();
  wb.settings->general_changed = true;
  return Task::none();
}

Task handle(Workbench& wb, message::RevealProjectsFolder&) {
  const fs::path folder =
      folders::projects_dir(wb.settings ? wb.settings->projects_dir : std::nullopt);
  std::error_code error;
  // The folder may not have been made yet. One that already exists is not an error here.
  fs::create_directories(folder, error);
  if (error) {
    set_status(wb, samples::cannot_create_message(folder, error), kError);
    return Task::none();
  }
  if (os::open_in_file_browser(folder)) {
    set_status(wb, "projects folder: " + os::path_text(folder), kInfo);
  } else {
    // The path is still given, so the user can go there by hand.
    set_status(wb, "could not open a file manager \u2014 projects live in " + os::path_text(folder),
               kInfo);
  }
  return Task::none();
}

Task handle(Workbench& wb, message::ToggleReportProblem&) {
  if (wb.report_dialog) {
    wb.report_dialog.reset();
    return Task::none();
  }
  std::optional<report::LastBuild> last_build;
  // A counter of zero means there is no build to sum up, and the report then starts without one.
  if (wb.build_counter != 0)
    last_build = report::last_build_summary(wb.build.status, wb.build.output);
  auto tools = shared_setup::load_tool_settings(wb.shared_setup_path);
  // On this failure, as on the next, the dialog stays closed and the reason goes to the status
  // line.
  if (!tools) {
    set_status(wb, std::move(tools.error()), kError);
    return Task::none();
  }
  auto dialog = report::start_gathering(std::move(*tools), std::move(last_build));
  if (!dialog) {
    set_status(wb, "could not start a background job: " + dialog.error(), kError);
    return Task::none();
  }
  wb.report_dialog = std::move(*dialog);
  return Task::none();
}

Task handle(Workbench& wb, message::OpenMailDraft&) {
  // The clipboard is overwritten only when the draft was opened.
  if (!wb.report_dialog || !report::open_mail_draft(*wb.report_dialog)) return Task::none();
  // The draft's link carries no body: the user pastes the report into it.
  return toolkit::task::write_clipboard<WorkbenchMessage>(*wb.report_dialog->text);
}

Task handle(Workbench& wb, message::CopyReportText&) {
  // While the report has no text there is nothing to copy, and neither the note nor the clipboard
  // changes.
  if (!wb.report_dialog || !wb.report_dialog->text) return Task::none();
  wb.report_dialog->note = StatusLine{"Copied \u2014 paste it into any mail.", kInfo};
  return toolkit::task::write_clipboard<WorkbenchMessage>(*wb.report_dialog->text);
}

}  // namespace arms
}  // namespace tollix_app

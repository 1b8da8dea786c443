#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/discovery/tools/installed_tools.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

#include <algorithm>
#include <cstdio>

#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/autodocs/catalogue.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/src/updates/updates.hpp"
#include "toolkit/embedded_fonts.hpp"
#include "vessmer-editor/src/app/files/host_info.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-editor/src/session/config_file.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace tollix_app {
namespace {

constexpr const char* kAppName = "tollix";
constexpr const char* kFallbackTheme = "neon-retro";

void to_stderr(const std::string& line) {
  std::fprintf(stderr, "tollix: %s\n", line.c_str());
}

// The project to open: the first argument when there is one (its failure reported), else the
// last project while its project file is still on disk (its failure silent).
std::optional<project::OpenedFolder> project_to_open(const std::vector<std::string>& arguments,
                                                     const tollix_config::TollixConfig& config,
                                                     std::optional<std::string>& error) {
  if (arguments.size() > 1) {
    auto opened = project::open_folder(std::filesystem::path(arguments[1]));
    if (opened) return std::move(*opened);
    to_stderr(opened.error());
    error = opened.error();
    return std::nullopt;
  }
  if (config.last_project) {
    auto opened = project::open_folder(std::filesystem::path(*config.last_project));
    if (opened && opened->manifest_on_disk) return std::move(*opened);
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> recent_projects(
    const tollix_config::TollixConfig& config, const std::optional<project::OpenProject>& open) {
  std::vector<std::filesystem::path> recent(config.recent_projects.begin(),
                                            config.recent_projects.end());
  if (!open) return recent;
  std::erase_if(recent,
                [&](const auto& entry) { return paths::same_components(entry, open->folder); });
  recent.insert(recent.begin(), open->folder);
  if (recent.size() > 10) recent.resize(10);
  return recent;
}

std::filesystem::path settings_file() {
  return config::config_file_path(kAppName).value_or(
      config::config_file_path_in(std::filesystem::path("."), kAppName));
}

// A settings write killed before its rename leaves its temporary file; a later write into the
// same folder removes it, but a start may come first, and some folders are rarely written.
void remove_settings_leftovers() {
  if (const auto path = tollix_config::settings_path()) tollix_config::remove_leftovers(*path);
  session::remove_config_leftovers(session::kEditorAppId);
  if (config::home_dir()) setup_store::remove_leftovers(setup_store::default_path());
}

}  // namespace

FileServices start_file_services_early() {
  FileServices files = app::start_file_services();
  files.access->prepare_helper();
  return files;
}

std::pair<Workbench, Task> boot(const std::vector<std::string>& arguments,
                                std::optional<FileServices> files) {
  remove_settings_leftovers();
  // The one-time adoption may move old entries out of the settings file: it runs before the
  // file is read.
  std::shared_ptr<keychain::Keychain> keys = keychain::system_keychain();
  std::optional<shared_setup::Notice> adopted = shared_setup::adopt_at_startup(
      settings_file(), setup_store::default_path(), *keys,
      shared_setup::builtin_tools(manifest::hosted::pins_in_force()));
  // Without a home folder there is no settings file: the defaults stand in.
  const auto path = tollix_config::settings_path();
  return boot_with(arguments,
                   path ? tollix_config::read_config_file(*path) : tollix_config::ConfigRead{},
                   std::move(adopted), std::move(keys), std::move(files));
}

std::pair<Workbench, Task> boot_with(const std::vector<std::string>& arguments,
                                     tollix_config::ConfigRead read,
                                     std::optional<shared_setup::Notice> adopted,
                                     std::shared_ptr<keychain::Keychain> keys,
                                     std::optional<FileServices> files) {
  const std::filesystem::path shared_setup_path = setup_store::default_path();
  const std::filesystem::path settings_path = settings_file();
  const tollix_config::TollixConfig& config = read.config;

  theme::LoadOutcome theme = theme::load_or_default(
      kAppName, config.theme ? std::optional<std::string_view>(*config.theme) : std::nullopt,
      kFallbackTheme);
  if (theme.error) to_stderr(theme.error->message() + "; using '" + theme.theme.name + "'");
  std::vector<std::string> theme_names = theme::available_names(kAppName);

  std::optional<std::string> project_error;
  std::optional<project::OpenedFolder> opened = project_to_open(arguments, config, project_error);
  std::optional<project::OpenProject> open;
  if (opened) open = std::move(opened->project);

  auto setup = setup_store::load(shared_setup_path);

  std::optional<StatusLine> status;
  if (project_error) {
    status = StatusLine{*project_error, kError};
  } else if (read.error) {
    status = StatusLine{tollix_config::unreadable_text(settings_path, *read.error), kError};
  } else if (adopted) {
    status = StatusLine{adopted->text, adopted->level};
  } else if (!setup) {
    status = StatusLine{setup.error().text(), kError};
  }

  std::optional<std::string> active_target;
  if (open) active_target = project::stored_active_target(*open, config);

  const tollix_config::ProjectConfig* stored =
      open ? project::stored_record(*open, config) : nullptr;
  // The reopened project's Docs catalogue, whose pages the restored editor offers as well; none
  // while the shared setup cannot be read, which the status line already says.
  // Its NDK autodocs, read once the window is up, bring pages that restored tabs wait for.
  docs::Catalogue catalogue;
  bool ndk_to_come = false;
  if (open && setup) {
    const project::ActiveTarget context{
        open->folder, project::active_target_ref(open->manifest, *active_target), keys, *setup};
    catalogue = autodocs::builtin_catalogue(context);
    ndk_to_come = autodocs::ndk_folder(context).has_value();
  }

  editor_app::EditorApp editor =
      open ? editor_for_project(*open, *active_target,
                                stored ? stored->editor_session : std::nullopt, catalogue,
                                ndk_to_come)
           : new_editor();
  editor_app::set_theme(editor, theme.theme);
  if (open) {
    const project::Target* target = project::find_target(open->manifest, *active_target);
    static_cast<void>(editor_app::set_machine(editor, target->machine));
    editor_app::set_preferred_language(editor, target->language);
  }
  const float text_size = editor.font_size;
  const theme::CellMetrics cell = theme::cell_metrics(toolkit::fonts::hack_regular(), text_size);

  // The helper loads while the window makes its first frame, so the reads queued here (the
  // reopened documents, the Explorer's folders) do not wait for the program to load.
  Workbench wb(std::move(editor), files ? std::move(*files) : start_file_services_early());
  wb.project = std::move(open);
  wb.active_target = std::move(active_target);
  wb.shared_setup_path = shared_setup_path;
  wb.keychain = std::move(keys);
  wb.theme = std::move(theme.theme);
  wb.theme_as_saved = wb.theme.name;
  wb.theme_names = std::move(theme_names);
  wb.status = std::move(status);
  wb.settings_problem = read.error.has_value();
  wb.text_size = text_size;
  wb.cell_width = cell.width;
  wb.line_height = cell.line_height;
  wb.tool_rows = config.tool_rows ? std::max<std::uint64_t>(*config.tool_rows, 2) : 12;
  wb.tool_rows_before_maximize = config.tool_rows_before_maximize;
  if (stored) {
    wb.bookmarks = stored->bookmarks;
    wb.bookmarks_as_saved = wb.bookmarks;
    wb.file_manager_session = stored->file_manager_session;
  }
  next_file_manager_generation(wb);
  wb.recent_projects = recent_projects(config, wb.project);
  wb.projects_dir = config.projects_dir;
  source_control::set_folder(wb.source_control,
                             wb.project ? std::optional(wb.project->folder) : std::nullopt);
  // A first start, with nothing set up and no project opened before, greets with the chooser.
  if (setup && wb.recent_projects.empty() && setup_store::machines(*setup).empty() &&
      shared_setup::tool_settings_from_setup(*setup).empty()) {
    wb.setup_chooser = setup::first_start_chooser();
  }
  *wb.update_check = updates::start_at_boot(config.check_for_updates.value_or(true),
                                            config.offer_betas.value_or(false));
  wb.sidebar_width = std::clamp(config.sidebar_width.value_or(240.0f), 220.0f, 600.0f);
  wb.output_body_height =
      config.output_body_height ? std::max(*config.output_body_height, 40.0f) : 180.0f;
  wb.sidebar_visible = config.sidebar_visible.value_or(true);
  wb.output_visible = config.output_visible.value_or(false);
  wb.sidebar_panel =
      static_cast<SidebarPanel>(std::min<std::uint8_t>(config.sidebar_panel.value_or(0), 2));
  wb.bottom_tab = static_cast<BottomTab>(std::min<std::uint8_t>(config.bottom_tab.value_or(0), 2));
  wb.settings_page =
      static_cast<SettingsPage>(std::min<std::uint8_t>(config.settings_page.value_or(0), 4));
  wb.shortcut_category = std::string(shortcuts::group_names().front());
  wb.reveal_request = wb.project.has_value();

  if (stored && stored->compare_repository) {
    editor_app::set_compare_repository(
        *wb.editor, editor_app::CompareRepository{*stored->compare_repository, false});
  }
  if (wb.project) wb.explorer_tree = sidebar::files_model(folders::explorer_roots(*wb.project));
  docs::show_catalogue(wb, std::move(catalogue));
  // The NDK's autodocs follow, read while the window makes its first frames.
  if (wb.docs_catalogue) {
    if (auto active = project::active_target(wb)) docs::load_ndk_autodocs(wb, *active);
  }
  explorer_folders::refresh_roots(wb);
  return {std::move(wb), Task::none()};
}

}  // namespace tollix_app

/*
 * Builds editors for the workbench and turns its state into changes to the settings file. A save
 * takes a SessionCopy of the workbench at the moment it is asked for, and apply_session_copy later
 * lays that copy over the settings as just read, so what other windows wrote in between survives
 * where it can. Pins get a three-way merge in merge_pins. The rest reads records back, keeps the
 * active target valid when targets are removed, and passes the project's folders to the Explorer
 * and the editor.
 */
#include "tollix/src/app/project_session.hpp"

#include <algorithm>
#include <memory>

#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/small_ops.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/session/snapshot.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/app/syntax_port.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "zqm-core/src/config.hpp"

namespace tollix_app {

editor_app::EditorApp new_editor() {
  auto blank = vessmer_text::TextDocument::create("");
  ZQM_INVARIANT(blank.has_value(), "an empty text is a document");
  // The colouring workers start once the frame a request was made for is shown.
  editor_app::EditorApp editor =
      editor_app::new_app(std::move(*blank), std::nullopt,
                          editor_app::start_syntax_service(editor_app::SyntaxWakes::AfterFrame));
  editor_app::load_config_or_default(editor);
  // These flags belong to every editor made here, with or without a project, because
  // editor_for_project starts from this function too.
  editor.host_closes_window = true;
  editor.embedded = true;
  editor.host_goes_to_definition = true;
  editor.show_menu_bar = false;
  return editor;
}

editor_app::EditorApp editor_for_project(const project::OpenProject& project,
                                         const std::string& active_target,
                                         const std::optional<session::EditorSession>& session,
                                         const docs::Catalogue& catalogue, bool more_pages) {
  editor_app::EditorApp editor = new_editor();
  const project::Target& target = ::project::active_target_ref(project.manifest, active_target);
  // A stored session without tabs is treated like none at all, so the project opens on the entry
  // file of its active target instead of an empty strip.
  if (session && !session->tabs.empty()) {
    const docs::Catalogue offered =
        docs::editor_pages_for_target(catalogue, target.machine, target.toolchain);
    // The page lookup holds `offered` by reference, so it may be used only during this call.
    // `more_pages` is the same answer for every page asked about: true when further pages are
    // still to come.
    editor_app::restore_session_with_pages(
        editor, *session,
        [&offered](std::string_view name) { return editor_pages::page_body(*offered, name); },
        editor_pages::is_host_tab_key, [more_pages](std::string_view) { return more_pages; });
  } else {
    editor_app::open_file(editor, project.folder / target.entry);
  }
  return editor;
}

std::expected<project::OpenRequest, std::string> create_project_in_folder(
    const std::filesystem::path& folder, std::uint8_t flag) {
  auto opened = project::open_folder(folder);
  if (!opened) return std::unexpected("cannot open project: " + opened.error());
  // open_folder can succeed for a folder without a manifest on disk, so success alone does not
  // prove that a project is there.
  if (!opened->manifest_on_disk) {
    return std::unexpected("not a Tollix project \u2014 " + folder.string() + " has no " +
                           project::kProjectFile);
  }
  return project::OpenRequest{std::move(*opened), flag};
}

}  // namespace tollix_app

namespace project {

namespace {

// The keys a session save sets, as the workbench holds them when the save is asked for; the
// project's record under `project_key`, while a project with an active target is open.
struct SessionCopy {
  tollix_config::TollixConfig values;  // `theme` only when this window chose another
  // Empty when no project with an active target is open; apply_session_copy then leaves the
  // project records and `last_project` alone.
  std::optional<std::string> project_key;
  bookmarks::StoredList pins_read;  // the project's pins as this window last read or saved them
};

SessionCopy session_copy_of(const tollix_app::Workbench& wb) {
  SessionCopy copy;
  tollix_config::TollixConfig& c = copy.values;
  // A window not yet measured has size 0; leaving both values unset keeps the stored size from
  // being overwritten with it.
  if (wb.window_width > 0 && wb.window_height > 0) {
    c.window_width = wb.window_width;
    c.window_height = wb.window_height;
  }
  c.focus = tollix_config::FocusArea::Editor;
  c.sidebar_visible = wb.sidebar_visible;
  c.output_visible = wb.output_visible;
  c.bottom_tab = static_cast<std::uint8_t>(wb.bottom_tab);
  c.sidebar_panel = static_cast<std::uint8_t>(wb.sidebar_panel);
  c.settings_page = static_cast<std::uint8_t>(wb.settings_page);
  c.sidebar_width = wb.sidebar_width;
  c.tool_rows = wb.tool_rows;
  c.tool_rows_before_maximize = wb.tool_rows_before_maximize;
  c.output_body_height = wb.output_body_height;
  // Left unset while the theme is unchanged, so saving this window does not undo a theme that
  // another window stored.
  if (wb.theme.name != wb.theme_as_saved) c.theme = wb.theme.name;
  for (const std::filesystem::path& folder : wb.recent_projects)
    c.recent_projects.push_back(platform::utf8::lossy(folder.native()));
  // From here on the copy concerns the project. Without one, `projects` stays empty and
  // `project_key` unset, and the two must agree, since apply_session_copy looks the key up with
  // at().
  if (!wb.project || !wb.active_target) return copy;
  const std::string key = machine_settings::canonical_path_text(wb.project->folder);
  tollix_config::ProjectConfig& record = c.projects[key];
  record.bookmarks = wb.bookmarks;
  copy.pins_read = wb.bookmarks_as_saved;
  if (wb.editor->compare_repository)
    record.compare_repository = std::filesystem::path(wb.editor->compare_repository->path);
  record.active_target = wb.active_target;
  record.editor_session = editor_app::session_snapshot(*wb.editor);
  // The live pane's places, else those stored when its tab last closed.
  const app::FileManager* fm = wb.file_manager_pane ? wb.file_manager_pane->embedded() : nullptr;
  record.file_manager_session = fm ? std::optional(app::session(*fm)) : wb.file_manager_session;
  copy.project_key = key;
  return copy;
}

// Neither id nor label takes part: merge_pins may give a pin another id in the file, and a renamed
// pin must still be found.
bool same_pin(const bookmarks::Bookmark& a, const bookmarks::Bookmark& b) {
  return a.target == b.target && a.kind == b.kind;
}

// The result points into `pins` and holds only until that vector changes; null means not found.
const bookmarks::Bookmark* find_pin(const std::vector<bookmarks::Bookmark>& pins,
                                    const bookmarks::Bookmark& pin) {
  for (const auto& p : pins)
    if (same_pin(p, pin)) return &p;
  return nullptr;
}

// The copy over a record just read: the stored window size only when the window had one, the
// theme only when this window chose one, the project's record replaced but for its pins,
// which are merged; every other key left as read.
void apply_session_copy(const SessionCopy& copy, tollix_config::TollixConfig& config) {
  const tollix_config::TollixConfig& c = copy.values;
  if (c.window_width && c.window_height) {
    config.window_width = c.window_width;
    config.window_height = c.window_height;
  }
  config.focus = c.focus;
  config.sidebar_visible = c.sidebar_visible;
  config.output_visible = c.output_visible;
  config.bottom_tab = c.bottom_tab;
  config.sidebar_panel = c.sidebar_panel;
  config.settings_page = c.settings_page;
  config.sidebar_width = c.sidebar_width;
  config.tool_rows = c.tool_rows;
  config.tool_rows_before_maximize = c.tool_rows_before_maximize;
  config.output_body_height = c.output_body_height;
  if (c.theme) config.theme = c.theme;
  config.recent_projects = c.recent_projects;
  if (!copy.project_key) return;
  config.last_project = *copy.project_key;
  tollix_config::ProjectConfig& record = config.projects[*copy.project_key];
  // Taken out before the next line overwrites the whole record, pins included. After it,
  // `record.bookmarks` holds this window's pins and `pins` those of the file, which are the two
  // sides merge_pins needs.
  bookmarks::StoredList pins = std::move(record.bookmarks);
  record = c.projects.at(*copy.project_key);
  merge_pins(pins, copy.pins_read, record.bookmarks);
  record.bookmarks = std::move(pins);
}

}  // namespace

// Merges into `file` what this window changed between `read` and `now`. With read {A, B}, now {A,
// C} and file {A, B, D}, B is erased because this window removed it, D stays because this window
// never read it, and C is added: {A, D, C}.
void merge_pins(bookmarks::StoredList& file, const bookmarks::StoredList& read,
                const bookmarks::StoredList& now) {
  std::erase_if(file.entries, [&](const bookmarks::Bookmark& pin) {
    return find_pin(read.entries, pin) != nullptr && find_pin(now.entries, pin) == nullptr;
  });
  for (const bookmarks::Bookmark& pin : now.entries) {
    const bookmarks::Bookmark* before = find_pin(read.entries, pin);
    auto in_file = std::ranges::find_if(
        file.entries, [&](const bookmarks::Bookmark& p) { return same_pin(p, pin); });
    if (in_file != file.entries.end()) {
      // A label this window changed since it read the pin.
      if (before != nullptr && before->label != pin.label) in_file->label = pin.label;
      continue;
    }
    // Removed by the other window since this one read it: it stays removed.
    if (before != nullptr) continue;
    bookmarks::Bookmark added = pin;
    // An id up to `next_id` counts as handed out, even if no pin holds it now. With next_id 5, a
    // new pin with id 5 becomes 6 and next_id follows to 6; a pin with a free id 9 keeps it and
    // next_id rises to 9.
    const bool taken = added.id <= file.next_id ||
                       std::ranges::any_of(file.entries, [&](const bookmarks::Bookmark& p) {
                         return p.id == added.id;
                       });
    if (taken) added.id = file.next_id + 1;
    file.next_id = std::max(file.next_id, added.id);
    file.entries.push_back(std::move(added));
  }
}

// Returns the change to apply and its scope, the project's key. The change holds its own copy
// behind a shared pointer, so it can be run later, and be copied itself, without looking at the
// workbench again.
SessionChange session_change(tollix_app::Workbench& wb) {
  auto copy = std::make_shared<const SessionCopy>(session_copy_of(wb));
  // What the copy carries counts as saved from now on.
  wb.theme_as_saved = wb.theme.name;
  if (copy->project_key) wb.bookmarks_as_saved = wb.bookmarks;
  std::string scope = copy->project_key.value_or("");
  return {[copy](tollix_config::TollixConfig& config) { apply_session_copy(*copy, config); },
          std::move(scope)};
}

// The pointer leads into `config` and is valid as long as that record is; null when the project
// has none. The key is the same canonical path text that session_copy_of stores under.
const tollix_config::ProjectConfig* stored_record(const OpenProject& project,
                                                  const tollix_config::TollixConfig& config) {
  const auto found = config.projects.find(machine_settings::canonical_path_text(project.folder));
  return found == config.projects.end() ? nullptr : &found->second;
}

// Starts from the manifest's default target. A stored name is looked up in the manifest as it is
// now, not taken over directly, since targets may have changed since the save.
std::string stored_active_target(const OpenProject& project,
                                 const tollix_config::TollixConfig& config) {
  std::string name = project.manifest.default_target;
  const tollix_config::ProjectConfig* record = stored_record(project, config);
  if (record != nullptr && record->active_target) {
    static_cast<void>(target_by_name(project, *record->active_target, name));
  }
  return name;
}

bool active_target_has_distribution(const tollix_app::Workbench& wb) {
  if (!wb.project || !wb.active_target) return false;
  return distribution_or_default(
             ::project::active_target_ref(wb.project->manifest, *wb.active_target))
      .has_value();
}

// Refused while a build runs and when remove_target_from fails; in both cases the active target
// and the build output stay as they were.
void remove_target(tollix_app::Workbench& wb, const std::string& name) {
  if (!wb.project) return;
  if (wb.build.status == build::BuildStatus::Running) {
    tollix_app::set_status(wb, "build in progress \u2014 remove the target after it finishes",
                           tollix_app::kWarning);
    return;
  }
  if (auto removed = remove_target_from(wb.project->manifest, name); !removed) {
    tollix_app::set_status(wb, removed.error().text(), tollix_app::kError);
    return;
  }
  // The default is read after the removal, from the manifest as it now stands. The output and the
  // diagnostic cursor belong to the target that is gone, so they start again; removing an inactive
  // target leaves them.
  if (wb.active_target == name) {
    wb.active_target = wb.project->manifest.default_target;
    static_cast<void>(build::clear_output(wb.build));
    wb.next_diagnostic = 0;
  }
  target_page::follow_removed_target(wb, name);
}

RecentSnapshot recent_projects_snapshot(const tollix_app::Workbench& wb) {
  RecentSnapshot snapshot{wb.recent_projects, std::nullopt};
  if (wb.project) snapshot.open_project = machine_settings::canonical_path_text(wb.project->folder);
  return snapshot;
}

}  // namespace project

namespace explorer_folders {

// Without a project both receivers get an empty list, which clears the roots of the project that
// was closed.
void refresh_roots(tollix_app::Workbench& wb) {
  const std::vector<project::Path> roots =
      wb.project ? folders::explorer_roots(*wb.project) : std::vector<project::Path>{};
  tollix_app::set_explorer_roots(wb.files, roots);
  std::vector<editor_app::HostFolder> host;
  host.reserve(roots.size());
  for (const project::Path& root : roots)
    host.push_back(editor_app::HostFolder{root.native(), folders::final_component(root)});
  editor_app::set_host_folders(*wb.editor, std::move(host));
}

// Names the selected root only when it is a folder attached beside the project. Rows at depth 0
// are the roots; the project's own folder is one of them and gives nullopt.
std::optional<std::filesystem::path> selected_attached_root(const tollix_app::Workbench& wb) {
  if (wb.sidebar_panel != tollix_app::SidebarPanel::Explorer || !wb.project || !wb.explorer_tree)
    return std::nullopt;
  const auto& tree = *wb.explorer_tree;
  // The index is tested first, so an empty tree or an outdated selection does not reach past the
  // rows.
  if (tree.selected >= tree.rows.size() || tree.rows[tree.selected].depth != 0) return std::nullopt;
  const std::filesystem::path root(tree.rows[tree.selected].path);
  if (paths::same_components(root, wb.project->folder)) return std::nullopt;
  return root;
}

}  // namespace explorer_folders

namespace samples {

// The order of `toolchains` is the order of preference, as it is the outermost loop: for {x, y}, a
// sample with x late in the table wins over one with y at its start. The target is copied out of
// the parsed manifest, while the sample pointer leads into `table`, which must outlive it.
std::optional<std::pair<project::Target, const Sample*>> find_sample_target(
    std::string_view machine, std::span<const std::string> toolchains,
    std::span<const Sample> table) {
  for (const std::string& toolchain : toolchains) {
    for (const Sample& sample : table) {
      for (const SampleFile& file : sample.files) {
        if (file.name != project::kProjectFile) continue;
        auto manifest = project::parse_manifest(file.text);
        // A manifest that does not parse is passed over, and the search goes on.
        if (!manifest) continue;
        for (const project::Target& target : manifest->targets) {
          if (target.machine == machine && target.toolchain == toolchain)
            return std::pair{target, &sample};
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace samples

namespace tollix_config {

std::optional<std::string> save_project_session(tollix_app::Workbench& wb) {
  const auto path = settings_path();
  if (!path) return std::string(config::no_home_status());
  // Asked for only once a path is known, because session_change marks the theme and pins as saved.
  project::SessionChange change = project::session_change(wb);
  return change_file(*path, change.change);
}

}  // namespace tollix_config

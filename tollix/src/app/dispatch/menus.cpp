/*
 * Builds the menu bar from the state of the workbench and decides which messages an open drop-down
 * holds back. The leading menus come from the File Manager pane when it is in front, from the
 * project entries alone when no project is open, and otherwise from the editor; Build, Machine,
 * Window and Help are then merged in. menu_bar_model finally wraps each item's message in
 * message::MenuItem, which blocks_message lets through. menu_bar_titles walks the same three cases
 * for the titles alone, so a change to the menus must be made in both. The flag called open spares
 * the costlier checks while the bar is closed.
 */
#include "tollix/src/app/menus.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/src/invariant.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/machine_menu.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/keyhelp/menu_registry.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
#include "vessmer-file-manager/src/app/keys/menu_model.hpp"
#include "zqm-core/src/keys.hpp"

namespace menus {
namespace {

using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;
using Item = menu::MenuItem<WorkbenchMessage>;

// Without a hint argument the item shows no shortcut. An item that cannot be used is still made,
// with enabled false, so the menu keeps its rows.
MenuEntry item(std::string_view label, WorkbenchMessage m, bool enabled,
               std::optional<std::string> hint = std::nullopt) {
  return Item{label, std::move(hint), std::move(m), enabled};
}
// An item whose hint is its own label's row in the registry.
MenuEntry keyed(std::string_view label, WorkbenchMessage m, bool enabled) {
  // The label is the key of the lookup, so a label reworded here needs the same change in the
  // shortcut registry.
  return item(label, std::move(m), enabled, shortcuts::display_for_menu_item(label));
}
MenuEntry separator() {
  return menu::Separator{};
}

// Null without a project or a chosen target, so callers test it first. A chosen target that the
// manifest does not hold breaks an invariant: whoever edits the manifest must keep active_target
// valid.
const project::Target* active_target(const Workbench& wb) {
  if (!wb.project || !wb.active_target) return nullptr;
  const project::Target* target = project::find_target(wb.project->manifest, *wb.active_target);
  ZQM_INVARIANT(target != nullptr, "active target validated against the manifest");
  return target;
}

// Rows of depth 0 are the roots, which the menu offers neither to rename nor to delete. The index
// is checked against the rows first, since an empty tree has no row to read.
bool selected_non_root(const Workbench& wb) {
  if (wb.sidebar_panel != tollix_app::SidebarPanel::Explorer || !wb.explorer_tree) return false;
  const auto& tree = *wb.explorer_tree;
  return tree.selected < tree.rows.size() && tree.rows[tree.selected].depth != 0;
}

// The focused document's file lies inside the project folder (both made canonical).
bool active_file_in_project(const Workbench& wb) {
  // A focused document without a path, or no focused document, gives false.
  if (!wb.project) return false;
  const auto path = editor_app::focused_document_path(*wb.editor);
  if (!path) return false;
  return folders::path_in_folder(wb.project->folder, *path).has_value();
}

// A separator holds no Item and so matches no label.
bool has_label(const MenuEntry& entry, std::string_view label) {
  const auto* i = std::get_if<Item>(&entry);
  return i != nullptr && i->label == label;
}

std::vector<MenuEntry> build_menu(const Workbench& wb, bool open) {
  const bool project = wb.project.has_value();
  const build::BuildStatus status = wb.build.status;
  const bool running = status == build::BuildStatus::Running;
  const project::Target* target = active_target(wb);
  std::vector<MenuEntry> entries;
  // Build stays enabled during a running build, unlike Build and Run below.
  entries.push_back(keyed("Build", message::Build{}, project));
  // A successful build is not enough: without an artifact there is nothing to run.
  entries.push_back(keyed("Run", message::Run{},
                          status == build::BuildStatus::Succeeded && !wb.build.artifacts.empty()));
  entries.push_back(keyed("Build and Run", message::BuildAndRun{}, project && !running));
  // Needs a target with a distribution, stored or by default, and neither a distribution image in
  // wb nor a build under way.
  entries.push_back(item(
      "Create Distribution Image", message::CreateDistributionImage{},
      target && project::distribution_or_default(*target) && !wb.distribution_image && !running));
  // The path check runs only while the bar is in use; with the bar closed the item is simply
  // disabled, which nobody sees.
  entries.push_back(keyed("Use Active File as Entry", message::UseActiveFileAsEntry{},
                          open && active_file_in_project(wb)));
  entries.push_back(item("Put Assets on MEGA65", message::PutAssetsOnMega65{},
                         target && target->run_target == "mega65-etherload"));
  // A diagnostic without a file gives no place to go to, so one that names a file must exist.
  entries.push_back(keyed(
      "Next Diagnostic", message::NextDiagnostic{},
      std::ranges::any_of(wb.build.diagnostics, [](const auto& d) { return d.file.has_value(); })));
  return entries;
}

std::vector<MenuEntry> window_menu(const Workbench& wb) {
  const bool project = wb.project.has_value();
  // For items whose label changes with the state: the hint is looked up under one fixed label, so
  // "Hide Files" shows the shortcut registered for "Show Files".
  const auto hint = [](std::string_view label) { return shortcuts::display_for_menu_item(label); };
  std::vector<MenuEntry> entries;
  entries.push_back(item("File Manager", message::OpenFileManager{}, project));
  entries.push_back(item(wb.sidebar_visible ? "Hide Files" : "Show Files", message::ToggleSidebar{},
                         true, hint("Show Files")));
  entries.push_back(item("Open Start Page", message::OpenStartPage{}, true));
  entries.push_back(item(wb.output_visible ? "Hide Bottom Panel" : "Show Bottom Panel",
                         message::ToggleBottomPanel{}, true, hint("Show Bottom Panel")));
  entries.push_back(item("Build Output", message::ShowBottomTab{0}, true));
  entries.push_back(item("Source Control", message::ShowBottomTab{1}, project));
  entries.push_back(keyed("Search in Files\u2026", message::SearchInFiles{}, project));
  entries.push_back(keyed("Cycle Theme", message::CycleTheme{}, true));
  entries.push_back(item("Reveal Themes Folder\u2026", message::RevealThemesFolder{}, true));
  entries.push_back(separator());
  // Clears sidebar_has_keyboard, after which the keys go to the tab in front.
  entries.push_back(keyed("Focus Editor", message::SetSidebarFocus{false}, true));
  entries.push_back(separator());
  entries.push_back(item("Zoom In", message::ZoomText{tollix_app::ZoomStep::In}, true));
  entries.push_back(item("Zoom Out", message::ZoomText{tollix_app::ZoomStep::Out}, true));
  entries.push_back(item("Actual Size", message::ZoomText{tollix_app::ZoomStep::Reset}, true));
  return entries;
}

std::vector<MenuEntry> help_menu() {
  std::vector<MenuEntry> entries;
  entries.push_back(keyed("Keyboard Shortcuts\u2026", message::ToggleKeyboardShortcuts{}, true));
  entries.push_back(separator());
  entries.push_back(item("Report a Problem\u2026", message::ToggleReportProblem{}, true));
  entries.push_back(item("About Tollix", message::ToggleAbout{}, true));
  return entries;
}

bool any_recent_project(const Workbench& wb) {
  return recent::listed_count(project::recent_projects_snapshot(wb)) > 0;
}

// The entries shared by all three forms of the File menu and by project_menu_entries. With open
// false the list of recent projects is not read and its item is disabled.
std::vector<MenuEntry> project_entries(const Workbench& wb, bool open) {
  const bool project = wb.project.has_value();
  std::vector<MenuEntry> entries;
  entries.push_back(keyed("New Project\u2026", message::OpenNewProjectDialog{}, true));
  entries.push_back(keyed("Open Project\u2026", message::OpenProjectFolder{}, true));
  entries.push_back(item("Open Recent Project\u2026", message::ToggleOpenRecentDialog{},
                         open && any_recent_project(wb)));
  entries.push_back(item("Close Project", message::CloseProject{}, project));
  // Switching needs a second target to go to.
  entries.push_back(keyed("Switch Target", message::SwitchTarget{},
                          project && wb.project->manifest.targets.size() >= 2));
  entries.push_back(keyed("Settings\u2026", message::OpenSettings{255}, true));
  entries.push_back(separator());
  entries.push_back(item("New File\u2026", message::NewExplorerFile{}, project));
  entries.push_back(item("New Folder\u2026", message::NewExplorerFolder{}, project));
  entries.push_back(keyed("Rename\u2026", message::RenameExplorerEntry{}, selected_non_root(wb)));
  entries.push_back(keyed("Delete\u2026", message::DeleteExplorerEntry{}, selected_non_root(wb)));
  entries.push_back(item("Refresh Explorer", message::RefreshExplorer{}, project));
  entries.push_back(separator());
  entries.push_back(item("Add Folder to Explorer\u2026",
                         message::ExplorerFolders{tollix_app::folder_request::Add{}}, project));
  // Enabled only when the selected row is the root of an attached folder, not for the project's
  // own root or for a row inside a folder.
  entries.push_back(item("Remove Folder from Explorer",
                         message::ExplorerFolders{tollix_app::folder_request::Remove{}},
                         explorer_folders::selected_attached_root(wb).has_value()));
  // The machine kinds the setup wizard knows, before Settings….
  const auto settings = std::ranges::find_if(
      entries, [](const MenuEntry& e) { return has_label(e, "Settings\u2026"); });
  // Collected apart and inserted in one go: inserting into entries would invalidate the iterator
  // found above, so nothing may change entries between the search and the insert.
  std::vector<MenuEntry> setup;
  setup.push_back(item("Set Up Machines\u2026", message::OpenSetupChooser{}, true));
  for (std::string_view kind : {"c64", "mega65", "amiga"}) {
    // The last label serves a kind added to the list without a label of its own.
    const std::string_view label = kind == "c64"      ? "Set Up Commodore 64\u2026"
                                   : kind == "mega65" ? "Set Up MEGA65\u2026"
                                   : kind == "amiga"  ? "Set Up Amiga\u2026"
                                                      : "Set Up Machine\u2026";
    setup.push_back(item(label, message::SetUpMachineKind{std::string(kind)}, true));
  }
  // The block ends up between Switch Target and Settings…. Were the Settings label changed in one
  // place only, the search would give end() and the block would land at the bottom.
  entries.insert(settings, std::make_move_iterator(setup.begin()),
                 std::make_move_iterator(setup.end()));
  return entries;
}

// Appends to the first menu with this title, after a separator, or adds a new menu at the end. A
// Help menu brought by the editor or the pane thus keeps its entries on top and no second Help
// appears.
void merge(std::vector<Menu>& menus, std::string_view title, std::vector<MenuEntry> entries) {
  for (Menu& m : menus) {
    if (m.title != title) continue;
    m.entries.push_back(separator());
    std::ranges::move(entries, std::back_inserter(m.entries));
    return;
  }
  menus.push_back(Menu{title, std::nullopt, std::move(entries)});
}

std::vector<Menu> editor_menus(const Workbench& wb, bool open) {
  std::vector<Menu> menus;
  for (auto& m : editor_menu::menu_entries(*wb.editor)) {
    // menu_bar_titles leaves out the same title; the two must agree.
    if (m.title == "Workspace") continue;
    Menu lifted{m.title, m.prefix, {}};
    for (auto& entry : m.entries) {
      if (auto* i = std::get_if<menu::MenuItem<editor_app::EditorMessage>>(&entry)) {
        // The workbench has its own Settings… among the project entries, so the editor's is left
        // out to avoid two.
        if (i->label == "New Window" || i->label == "Settings\u2026") continue;
        // The editor's message travels inside message::Editor, while the label, the enabled state
        // and the hint are kept.
        lifted.entries.push_back(
            item(i->label, message::Editor{std::move(i->message)}, i->enabled, std::move(i->hint)));
      } else {
        lifted.entries.push_back(separator());
      }
    }
    menus.push_back(std::move(lifted));
  }
  // front() below needs at least one menu.
  if (menus.empty()) return menus;
  auto block = project_entries(wb, open);
  block.push_back(separator());
  auto& first = menus.front().entries;
  // The project block goes in after the first separator, or at the end if there is none. Entries
  // A, separator, B become A, separator, block, separator, B, as the block brings its own closing
  // separator.
  auto at = std::ranges::find_if(
      first, [](const MenuEntry& e) { return std::holds_alternative<menu::Separator>(e); });
  if (at != first.end()) ++at;
  first.insert(at, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
  return menus;
}

// The File Manager pane's own menus, its items sent to the pane, while its tab is in front; the
// project's entries open its File menu. What would only repeat or do nothing in a pane is left
// out or named for the File Manager: its Hide Menu Bar and Next Theme (a pane has no bar of its
// own, and its theme is the workbench's), and its Settings beside the workbench's; its Quit
// quits the workbench. A shortcut the workbench answers first is not shown, nor the keys of
// Keyboard Shortcuts, Settings and the Go-to picker, which the workbench's own keys take.
std::vector<Menu> file_manager_menus(const Workbench& wb, const app::FileManager& fm, bool open) {
  std::vector<Menu> menus;
  // The model must match view::MENUS menu by menu and entry by entry, because the stored shortcuts
  // are read from there with the same indexes. mi and ei therefore count the entries of the model,
  // the dropped ones included, and not those of lifted.
  auto model = view::menu_model(fm);
  for (std::size_t mi = 0; mi < model.size(); ++mi) {
    auto& m = model[mi];
    Menu lifted{m.title, m.prefix, {}};
    for (std::size_t ei = 0; ei < m.entries.size(); ++ei) {
      auto* i = std::get_if<menu::MenuItem<app::FileManagerMessage>>(&m.entries[ei]);
      if (i == nullptr) {
        // No separator first, last or twice.
        if (!lifted.entries.empty() &&
            !std::holds_alternative<menu::Separator>(lifted.entries.back()))
          lifted.entries.push_back(separator());
        continue;
      }
      if (i->label == "Hide Menu Bar" || i->label == "Next Theme") continue;
      if (i->label == "Quit") {
        // Sent as the workbench's own message rather than to the pane.
        lifted.entries.push_back(item("Quit", message::Quit{}, i->enabled, std::move(i->hint)));
        continue;
      }
      const bool settings = i->label == "Settings\u2026";
      const std::string_view label = settings ? "File Manager Preferences\u2026" : i->label;
      if (settings || label == "Keyboard Shortcuts" || label == "Go to Bookmark or Recent\u2026")
        i->hint.reset();
      const std::optional<std::string_view> stored = view::MENUS[mi].entries[ei].shortcut;
      // Tests the stored text and not the hint, which is already formatted for display. A "⌘T" in
      // the pane's table loses its hint, since the editor's tabs take Ctrl+t.
      if (stored && fm_bridge::workbench_takes(*stored)) i->hint.reset();
      // The message carries the id of the present pane, so that one arriving after the pane was
      // replaced can be told apart and dropped.
      lifted.entries.push_back(
          item(label, message::FileManager{wb.file_manager_pane_id, std::move(i->message)},
               i->enabled, std::move(i->hint)));
    }
    // The loop cannot know whether an entry will follow a separator, so one left at the end is
    // removed here.
    if (!lifted.entries.empty() && std::holds_alternative<menu::Separator>(lifted.entries.back()))
      lifted.entries.pop_back();
    // A menu is kept even if all its entries were dropped, because menu_bar_titles lists each
    // title of view::MENUS.
    menus.push_back(std::move(lifted));
  }
  if (menus.empty()) return menus;
  // The project's entries without the Explorer's file operations: here they would read like the
  // pane's own New File… and Rename….
  std::vector<MenuEntry> first;
  // Sorted out by message type, so rewording a label does not matter. Refresh Explorer stays
  // between its two separators, which keeps them from meeting.
  for (MenuEntry& entry : project_entries(wb, open)) {
    const auto* i = std::get_if<Item>(&entry);
    if (i != nullptr && (std::holds_alternative<message::NewExplorerFile>(i->message) ||
                         std::holds_alternative<message::NewExplorerFolder>(i->message) ||
                         std::holds_alternative<message::RenameExplorerEntry>(i->message) ||
                         std::holds_alternative<message::DeleteExplorerEntry>(i->message))) {
      continue;
    }
    first.push_back(std::move(entry));
  }
  first.push_back(separator());
  auto& file = menus.front().entries;
  // Goes in at the very top, unlike the block in the editor's menu, which follows the first
  // separator.
  file.insert(file.begin(), std::make_move_iterator(first.begin()),
              std::make_move_iterator(first.end()));
  return menus;
}

// The File Manager's state behind the tab in front, or none while another tab is.
const app::FileManager* front_file_manager(const Workbench& wb) {
  // Both menu_bar_model and menu_bar_titles choose their case by this answer, which keeps the bar
  // and its titles alike.
  if (!wb.file_manager_pane || !fm_bridge::file_manager_has_focus(wb)) return nullptr;
  return wb.file_manager_pane->embedded();
}

}  // namespace

// Passes true although the bar may be closed: these entries are shown elsewhere, and Open Recent
// Project… would otherwise always be disabled.
std::vector<MenuEntry> project_menu_entries(const Workbench& wb) {
  return project_entries(wb, true);
}

std::vector<Menu> menu_bar_model(const Workbench& wb) {
  // A bar armed from the keyboard counts as open too, though it shows no drop-down yet.
  const bool open = !std::holds_alternative<menu::Closed>(wb.menu_bar);
  std::vector<Menu> menus;
  if (const app::FileManager* fm = front_file_manager(wb)) {
    menus = file_manager_menus(wb, *fm, open);
  } else if (!wb.project) {
    auto entries = project_entries(wb, open);
    entries.push_back(separator());
    entries.push_back(
        item("Quit", message::Quit{}, true, keys::shortcut_label(true, 0, "\u2318Q")));
    menus.push_back(Menu{"File", std::nullopt, std::move(entries)});
  } else {
    menus = editor_menus(wb, open);
  }
  // The order of these calls is the order in which missing menus are added at the end of the bar.
  merge(menus, "Build", build_menu(wb, open));
  merge(menus, "Machine", machine_control::machine_menu_view(wb).entries);
  merge(menus, "Window", window_menu(wb));
  merge(menus, "Help", help_menu());
  // Must be the last step. file_manager_menus picks entries by the type of their message, which
  // the wrapping hides, and an item added afterwards would send a bare message that blocks_message
  // holds back while the drop-down is open. The shared pointer lets a WorkbenchMessage contain
  // another one, and copies of the menus share it.
  for (Menu& m : menus) {
    for (MenuEntry& entry : m.entries) {
      if (auto* i = std::get_if<Item>(&entry)) {
        i->message =
            message::MenuItem{std::make_shared<const WorkbenchMessage>(std::move(i->message))};
      }
    }
  }
  return menus;
}

std::vector<Menu> menu_bar_titles(const Workbench& wb) {
  // The menus menu_bar_model makes, in its order, without their entries.
  std::vector<Menu> menus;
  if (front_file_manager(wb) != nullptr) {
    for (const view::MenuSpec& spec : view::MENUS)
      menus.push_back(Menu{spec.title, std::nullopt, {}});
  } else if (!wb.project) {
    menus.push_back(Menu{"File", std::nullopt, {}});
  } else {
    for (std::string_view title : keyhelp::kMenuTitles)
      if (title != "Workspace") menus.push_back(Menu{title, std::nullopt, {}});
  }
  for (std::string_view title : {"Build", "Machine", "Window", "Help"}) {
    // The same rule as in merge: a title already in the bar is not added again.
    if (std::ranges::none_of(menus, [&](const Menu& m) { return m.title == title; }))
      menus.push_back(Menu{title, std::nullopt, {}});
  }
  return menus;
}

// True means the message must not be handled now. The call also changes state: a pointer press
// closes a bar armed from the keyboard, and since the bar is then not Open, that press goes on to
// what lies under it.
bool blocks_message(Workbench& wb, const WorkbenchMessage& m) {
  const toolkit::Event* event = nullptr;
  if (const auto* e = std::get_if<message::Event>(&m)) event = &e->event;
  if (const auto* c = std::get_if<message::CapturedPointerEvent>(&m)) event = &c->event;
  if (event != nullptr && std::holds_alternative<menu::TitleFocused>(wb.menu_bar)) {
    const auto* mouse = std::get_if<toolkit::MouseEvent>(event);
    if (mouse != nullptr && std::holds_alternative<toolkit::mouse::ButtonPressed>(*mouse))
      wb.menu_bar = menu::Closed{};
  }
  // A bar armed from the keyboard shows no drop-down, so what the pointer meets is what it
  // touches: the widgets' messages of a click come before the press itself and must not be
  // lost. The keys go to the bar's navigation all the same (the input handling).
  if (!std::holds_alternative<menu::Open>(wb.menu_bar)) return false;
  // The File Manager pane's answers are its own jobs finishing: they are never held back.
  return !(std::holds_alternative<message::Event>(m) ||
           std::holds_alternative<message::FileManager>(m) ||
           std::holds_alternative<message::MenuItem>(m) ||
           std::holds_alternative<message::Tick>(m) ||
           std::holds_alternative<message::MenuTitlePressed>(m) ||
           std::holds_alternative<message::MenuTitleHovered>(m) ||
           std::holds_alternative<message::MenuItemHovered>(m));
}

}  // namespace menus

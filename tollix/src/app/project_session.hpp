// What boot, the project switch, the menu bar and the setup wizard share about an opened
// project: its editor, its active target, a folder turned into an open request, whether the
// active target has a distribution, and the shipped sample that has a given target.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tollix/src/docs/docs.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/project/recent.hpp"
#include "tollix/src/project/samples.hpp"
#include "vessmer-editor/src/bookmarks/store.hpp"
#include "vessmer-editor/src/session/records.hpp"

namespace editor_app {
struct EditorApp;
}  // namespace editor_app

namespace tollix_app {

struct Workbench;

// A fresh editor as the workbench embeds it: its own settings applied, closing and quitting
// and definitions left to the workbench, and no menu bar of its own.
[[nodiscard]] editor_app::EditorApp new_editor();

// The editor for an opened project: the stored session restored when it has a tab (its
// reference pages from the target's catalogue, else the target's built-in documents), else
// the target's entry file opened. With `more_pages` (the NDK's autodocs still to be read) a
// stored page the catalogue lacks waits for them (docs::collect_ndk_autodocs fills it).
[[nodiscard]] editor_app::EditorApp editor_for_project(
    const project::OpenProject& project, const std::string& active_target,
    const std::optional<session::EditorSession>& session, const docs::Catalogue& catalogue,
    bool more_pages = false);

[[nodiscard]] std::expected<project::OpenRequest, std::string> create_project_in_folder(
    const std::filesystem::path& folder, std::uint8_t flag);

}  // namespace tollix_app

namespace tollix_config {
struct ProjectConfig;
struct TollixConfig;
}  // namespace tollix_config

namespace project {

// The layout and, while a project with an active target is open, its session, as a change of
// a record just read from the settings file; every other key stays as read. The pins go as
// the additions and removals this window made since it last read or saved them, and the theme
// only when this window chose another since. What it stores is copied from the workbench now,
// for a write that may happen later, and the workbench counts it as saved; `scope` is the key
// of the project whose record it stores (empty without one).
struct SessionChange {
  std::function<void(tollix_config::TollixConfig&)> change;
  std::string scope;
};
[[nodiscard]] SessionChange session_change(tollix_app::Workbench& wb);

// This window's pins since `read` (what it last read or saved) merged into the file's list:
// pins matched by what they name; one the window removed goes, a new one joins, keeping its
// number unless the file handed that number out already (then it takes the file's next).
void merge_pins(bookmarks::StoredList& file, const bookmarks::StoredList& read,
                const bookmarks::StoredList& now);

// The settings file's record of this project, read once by the caller; nothing without one.
[[nodiscard]] const tollix_config::ProjectConfig* stored_record(
    const OpenProject& project, const tollix_config::TollixConfig& config);
// The target stored for this project while the project file still has it, else its default.
[[nodiscard]] std::string stored_active_target(const OpenProject& project,
                                               const tollix_config::TollixConfig& config);
[[nodiscard]] bool active_target_has_distribution(const tollix_app::Workbench& wb);
// Removes a target from the open project's manifest in memory, refused while a build runs and
// for the last target (the refusal on the status line); an active target removed gives way to
// the default.
void remove_target(tollix_app::Workbench& wb, const std::string& name);
// The recent projects the Open Recent dialog offers, with the open project's canonical folder.
[[nodiscard]] RecentSnapshot recent_projects_snapshot(const tollix_app::Workbench& wb);

}  // namespace project

namespace explorer_folders {

// The open project's Explorer roots (none without a project), handed to the file services
// that file reads under them and to the editor as its host folders.
void refresh_roots(tollix_app::Workbench& wb);
// The selected Explorer row when it is a root other than the project folder.
[[nodiscard]] std::optional<std::filesystem::path> selected_attached_root(
    const tollix_app::Workbench& wb);

}  // namespace explorer_folders

namespace samples {

// The first sample target for the machine, trying the toolchains in the given order.
[[nodiscard]] std::optional<std::pair<project::Target, const Sample*>> find_sample_target(
    std::string_view machine, std::span<const std::string> toolchains,
    std::span<const Sample> table = shipped());

}  // namespace samples

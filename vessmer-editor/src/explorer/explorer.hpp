// The workspace Explorer: the tree of the roots' folders and files, listing requests and
// their answers, slow folders, and keyboard and pointer moves inside the window of rows.
// Everything runs on the editor's update thread. Rebuilding writes the current instant to
// the shared state, rebuilds the tree and keeps the top row in range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/explorer/workspace.hpp"
#include "vessmer-editor/src/fs_agent/records.hpp"

namespace explorer {

using Path = std::filesystem::path;

// Status rows stand under an expanded folder whose contents are not shown.
enum class StatusKind : std::uint8_t {
  Loading = 0,
  Slow = 1,
  Empty = 2,
  Error = 3,
  Stopped = 4,
  Refused = 5,
};

// A folder shows "loading" after this long and "slow" (with a way to stop) after the second.
inline constexpr std::chrono::milliseconds kLoadingAfter{250};
inline constexpr std::chrono::milliseconds kSlowAfter{1500};

// Paths equal by their components.
bool same_path(const Path& a, const Path& b);
// Folders first; then by the names lower-cased with full Unicode case mapping, then by the
// names as they are; stable.
void sort_entries(std::vector<ExplorerEntry>& entries);
// The name an entry shows: the last component as text, or the whole path without one.
std::string name_text(const Path& path);

// The deepest root holding the path; of equally long roots the later one.
std::optional<std::uint64_t> root_for_path(std::span<const WorkspaceRoot> roots, const Path& path);
// The path's tree key, created when missing.
std::string tree_key(ExplorerShared& shared, const Path& path);
// The key of a status row for the folder's key.
std::string status_row_key(StatusKind kind, std::string_view folder_key);
// None for a status row or a key that names no path.
std::optional<Path> item_path(const ExplorerShared& shared, const tree_list::TreeRow& row);
std::optional<StatusKind> status_row_kind(const tree_list::TreeRow& row);
// For a "slow" row, the folder it stands under.
std::optional<Path> slow_row_folder(const ExplorerShared& shared, const tree_list::TreeRow& row);
std::optional<std::uint64_t> selected_is_root(const Workspace& workspace);

// The roots' copy in the shared state follows the workspace's, then the tree is listed again.
void rebuild(Workspace& workspace);
// The top row at most rows - max(window rows, 1).
void clamp_top_row(Workspace& workspace);
// Scrolls the least that keeps the selected row inside the window.
void scroll_to_selection(Workspace& workspace);

void request_listing(Workspace& workspace, const Path& folder, bool force);
void listing_arrived(Workspace& workspace, const Path& folder,
                     const fs_agent::HelperPayload::List& listing);
void listing_failed(Workspace& workspace, const Path& folder, std::uint8_t error_kind,
                    const std::string& message);
void listing_refused(Workspace& workspace, const Path& folder, const std::string& message);
void stop_listing(Workspace& workspace, const Path& folder);
// The sentence a failed listing shows.
std::string failure_sentence(const Path& folder, std::uint8_t error_kind,
                             const std::string& message);
// Re-grades the loading folders; true (and rebuilt) when a grade changed.
bool tick(Workspace& workspace);
void refresh(Workspace& workspace);

// Selects the row with the key and activates it; none when no row has it.
std::optional<Path> select_key(Workspace& workspace, std::string_view key);
// Toggles a folder (asking for its listing when it opens); gives a file's path.
std::optional<Path> activate_selected(Workspace& workspace);
void expand_selected(Workspace& workspace);
void collapse_or_parent(Workspace& workspace);

void select_previous(Workspace& workspace);
void select_next(Workspace& workspace);
void select_first(Workspace& workspace);
void select_last(Workspace& workspace);
void page_up(Workspace& workspace);
void page_down(Workspace& workspace);
// Moves the window; the selection stays.
void scroll_by(Workspace& workspace, std::int64_t rows);

void set_notice(Workspace& workspace, std::string_view text, std::uint32_t tone);

}  // namespace explorer

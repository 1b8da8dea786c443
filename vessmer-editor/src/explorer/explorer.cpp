/*
 * Keeps a workspace's folder tree in step with the listings of its folders. Asking for a folder
 * marks it as loading and queues a request in the workspace; the answer, failure or stop replaces
 * that state, and a rebuild makes the rows anew. Rows carry string keys, which two maps in the
 * shared state tie to paths, while status rows use keys that start with a NUL byte. Code that
 * changes listings, roots or expanded folders has to rebuild afterwards, and selection moves end
 * by scrolling the selected row into view.
 */
#include "vessmer-editor/src/explorer/explorer.hpp"

#include <algorithm>
#include <array>

#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/panel.hpp"
#include "zqm-core/src/unicode.hpp"

namespace explorer {
namespace {

// Indexed by the value of StatusKind and cast back to it in status_row_kind, so the order must
// match the enum.
constexpr std::array<std::string_view, 6> kStatusNames = {"loading", "slow",    "empty",
                                                          "error",   "stopped", "refused"};

// A link whose target is a folder counts as a folder; other links are listed like files.
bool lists_as_folder(const fs_agent::FsEntryKind& kind) {
  if (std::holds_alternative<fs_agent::FsEntryKind::Folder>(kind.value)) return true;
  const auto* link = std::get_if<fs_agent::FsEntryKind::LinkTo>(&kind.value);
  return link != nullptr && link->target == fs_agent::LinkTarget::Folder;
}

bool has_selection(const Workspace& ws) {
  return ws.tree.selected < ws.tree.rows.size();
}

// At least one row, so that paging still moves and the scroll arithmetic holds when no rows are
// visible.
std::size_t window(const Workspace& ws) {
  return std::max<std::size_t>(ws.explorer_visible_rows, 1);
}

void after_move(Workspace& ws) {
  scroll_to_selection(ws);
  ws.touched = true;
}

// The shared ending of failed, refused and stopped listings. The loading level goes too, so a
// later request is graded from 0 again.
void answered(Workspace& ws, const Path& folder, ListingState state) {
  ws.shared->listings.insert_or_assign(folder, std::move(state));
  ws.loading_levels.erase(folder);
  rebuild(ws);
}

// The longer limit is tested first because it includes the shorter one: 300 ms gives 1, 1500 ms
// gives 2.
std::uint8_t loading_level(std::chrono::steady_clock::duration elapsed) {
  if (elapsed >= kSlowAfter) return 2;
  if (elapsed >= kLoadingAfter) return 1;
  return 0;
}

}  // namespace

// Two paths that each lie at or under the other must be the same path.
bool same_path(const Path& a, const Path& b) {
  return panel::path_at_or_under(a.native(), b.native()) &&
         panel::path_at_or_under(b.native(), a.native());
}

void sort_entries(std::vector<ExplorerEntry>& entries) {
  // The lowered name is computed once per entry instead of in each comparison.
  struct Keyed {
    std::string lowered;
    ExplorerEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  // Braced initializers are evaluated left to right, so the name is lowered before the entry is
  // moved away.
  for (auto& entry : entries)
    keyed.push_back({zqm::unicode::lower_case(entry.name), std::move(entry)});
  // The folder src and the files B.txt, a.txt and A.txt come out as src, A.txt, a.txt, B.txt.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.entry.is_folder != b.entry.is_folder) return a.entry.is_folder;
    if (a.lowered != b.lowered) return a.lowered < b.lowered;
    return a.entry.name < b.entry.name;
  });
  entries.clear();
  for (auto& k : keyed) entries.push_back(std::move(k.entry));
}

// A path such as "/" has no file name and is shown whole.
std::string name_text(const Path& path) {
  const Path name = path.filename();
  return os::path_text(name.empty() ? path : name);
}

std::optional<std::uint64_t> root_for_path(std::span<const WorkspaceRoot> roots, const Path& path) {
  std::optional<std::uint64_t> best;
  std::size_t best_length = 0;
  for (const WorkspaceRoot& root : roots) {
    if (!panel::path_at_or_under(path.native(), root.path.native())) continue;
    const std::size_t length = root.path.native().size();
    // All matching roots contain the same path, so the longer one is the deeper one. The >= lets a
    // later root of equal length win.
    if (!best || length >= best_length) {
      best = root.id;
      best_length = length;
    }
  }
  return best;
}

// A path keeps the key it got first, so expanded folders, which are stored by key, are still
// recognised after a rebuild.
std::string tree_key(ExplorerShared& shared, const Path& path) {
  if (const auto found = shared.path_to_key.find(path); found != shared.path_to_key.end()) {
    return found->second;
  }
  // Paths that differ only in bytes that are not UTF-8 share a text: number the later ones.
  const std::string base = os::path_text(path);
  std::string candidate = base;
  // A POSIX path cannot contain a NUL byte, so a numbered key cannot equal another path's text.
  // The second path with the text x gets x, NUL, 1.
  for (std::uint64_t counter = 1; shared.key_to_path.contains(candidate); ++counter) {
    candidate = base;
    candidate += '\0';
    candidate += std::to_string(counter);
  }
  shared.key_to_path.emplace(candidate, path);
  shared.path_to_key.emplace(path, candidate);
  return candidate;
}

// The layout is NUL, status name, NUL, folder key; status_row_kind and slow_row_folder take it
// apart again.
std::string status_row_key(StatusKind kind, std::string_view folder_key) {
  std::string key(1, '\0');
  key += kStatusNames[static_cast<std::size_t>(kind)];
  key += '\0';
  key += folder_key;
  return key;
}

std::optional<Path> item_path(const ExplorerShared& shared, const tree_list::TreeRow& row) {
  if (!row.path.empty() && row.path.front() == '\0') return std::nullopt;
  const auto found = shared.key_to_path.find(row.path);
  if (found == shared.key_to_path.end()) return std::nullopt;
  return found->second;
}

std::optional<StatusKind> status_row_kind(const tree_list::TreeRow& row) {
  if (row.path.empty() || row.path.front() != '\0') return std::nullopt;
  const std::string_view rest = std::string_view(row.path).substr(1);
  const std::string_view name = rest.substr(0, rest.find('\0'));
  for (std::size_t i = 0; i < kStatusNames.size(); ++i) {
    if (name == kStatusNames[i]) return static_cast<StatusKind>(i);
  }
  return std::nullopt;
}

std::optional<Path> slow_row_folder(const ExplorerShared& shared, const tree_list::TreeRow& row) {
  if (status_row_kind(row) != StatusKind::Slow) return std::nullopt;
  const std::string_view rest = std::string_view(row.path).substr(1);
  // This finds the NUL that ends the status name. Everything behind it is the folder key, which
  // may itself contain a NUL when tree_key numbered it.
  const std::size_t second = rest.find('\0');
  if (second == std::string_view::npos) return std::nullopt;
  const auto found = shared.key_to_path.find(std::string(rest.substr(second + 1)));
  if (found == shared.key_to_path.end()) return std::nullopt;
  return found->second;
}

std::optional<std::uint64_t> selected_is_root(const Workspace& ws) {
  if (!has_selection(ws)) return std::nullopt;
  const auto path = item_path(*ws.shared, ws.tree.rows[ws.tree.selected]);
  if (!path) return std::nullopt;
  for (const WorkspaceRoot& root : ws.roots) {
    if (same_path(root.path, *path)) return root.id;
  }
  return std::nullopt;
}

// The shared roots and instant are written before the tree is rebuilt. The top row is clamped
// last, because the number of rows may have dropped.
void rebuild(Workspace& ws) {
  ws.shared->roots = ws.roots;
  ws.shared->changed_at = ws.shared->now();
  tree_list::rebuild(ws.tree);
  clamp_top_row(ws);
}

void clamp_top_row(Workspace& ws) {
  const std::size_t rows = ws.tree.rows.size();
  const std::size_t w = window(ws);
  // With 10 rows and a window of 4 the top row is at most 6; when all rows fit it is 0.
  ws.explorer_first_row = std::min(ws.explorer_first_row, rows > w ? rows - w : 0);
}

// A selection above the window becomes its top row, one below it the bottom row: with 5 visible
// rows from row 0, selecting row 7 moves the top to 3.
void scroll_to_selection(Workspace& ws) {
  if (ws.tree.rows.empty()) return;
  const std::size_t selected = ws.tree.selected;
  const std::size_t w = window(ws);
  if (selected < ws.explorer_first_row) {
    ws.explorer_first_row = selected;
  } else if (selected >= ws.explorer_first_row + w) {
    ws.explorer_first_row = selected - w + 1;
  }
}

// Only records the loading state and queues the request; callers rebuild the tree afterwards.
void request_listing(Workspace& ws, const Path& folder, bool force) {
  auto& listings = ws.shared->listings;
  const auto found = listings.find(folder);
  // These numbers are positions in the listing variant, so reordering its alternatives changes
  // what is asked for. A folder without an entry counts as 0. States 2 and 3 are asked for again
  // only with `force`, and state 1 is in neither group, so it returns below.
  const std::size_t state = found == listings.end() ? 0 : found->second.index();
  const bool unanswered = state == 0 || state == 4 || state == 5;
  const bool answered_before = state == 2 || state == 3;
  // A folder being listed is never asked for twice.
  if (!unanswered && !(force && answered_before)) return;
  const auto root = root_for_path(ws.roots, folder);
  // This replaces an earlier answer, so a forced request drops the old entries until the new ones
  // arrive.
  listings.insert_or_assign(folder, listing::Loading{ws.shared->now()});
  ws.loading_levels.insert_or_assign(folder, 0);
  ws.requests.push_back(ListingRequest{folder, ws.id, root});
}

void listing_arrived(Workspace& ws, const Path& folder,
                     const fs_agent::HelperPayload::List& listing) {
  std::vector<ExplorerEntry> entries;
  entries.reserve(listing.entries.size());
  for (const fs_agent::ListEntry& entry : listing.entries) {
    std::string native_name = wire_path::into_path(entry.name);
    if (native_name == ".git") continue;  // exact bytes: ".GIT" stays
    // The path is kept for later access, while the name is turned into text for showing and
    // sorting.
    entries.push_back(ExplorerEntry{Path(wire_path::into_path(entry.path)),
                                    os::path_text(Path(std::move(native_name))),
                                    lists_as_folder(entry.kind)});
  }
  sort_entries(entries);
  // Sub-folders the user had open are asked for as soon as their parent arrives.
  std::vector<Path> reopen;
  for (const ExplorerEntry& entry : entries) {
    if (!entry.is_folder) continue;
    // Looked up without tree_key, so that folders which have no key yet do not get one here.
    const auto key = ws.shared->path_to_key.find(entry.path);
    if (key != ws.shared->path_to_key.end() && ws.tree.expanded.contains(key->second)) {
      reopen.push_back(entry.path);
    }
  }
  // The entries are moved away here, which is why the folders to reopen were copied out before.
  ws.shared->listings.insert_or_assign(folder, listing::Listed{std::move(entries)});
  ws.loading_levels.erase(folder);
  // Without force, sub-folders that already have a listing keep it.
  for (const Path& path : reopen) request_listing(ws, path, false);
  rebuild(ws);
}

std::string failure_sentence(const Path& folder, std::uint8_t error_kind,
                             const std::string& message) {
  const std::string name = name_text(folder);
  // Only the last two sentences carry the message. A kind without a case of its own, such as 3,
  // gives the name, a colon and the message.
  switch (error_kind) {
    case 0:
      return name + " no longer exists";
    case 1:
      return "No permission to read " + name;
    case 2:
      return name + " is not a folder any more";
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      return "The connection to " + name + " was lost";
    case 14:
      return "Stopped waiting for " + name + ". Refresh to try again.";
    case 15:
    case 16:
      return "File browsing is unavailable (" + message + ")";
    default:
      return name + ": " + message;
  }
}

// The finished sentence is stored; the error kind itself is not kept.
void listing_failed(Workspace& ws, const Path& folder, std::uint8_t error_kind,
                    const std::string& message) {
  answered(ws, folder, listing::Failed{failure_sentence(folder, error_kind, message)});
}

void listing_refused(Workspace& ws, const Path& folder, const std::string& message) {
  answered(ws, folder, listing::Refused{message});
}

// Only the stored state changes and nothing is queued. An answer that still arrives later replaces
// the stopped state.
void stop_listing(Workspace& ws, const Path& folder) {
  answered(ws, folder, listing::Stopped{});
}

// Loading levels are compared with the stored ones, so the tree is rebuilt only when a folder
// crosses a limit: going from 260 ms to 300 ms changes nothing. The rebuild waits until the loop
// over the listings is done.
bool tick(Workspace& ws) {
  const Instant now = ws.shared->now();
  bool changed = false;
  for (const auto& [folder, state] : ws.shared->listings) {
    const auto* loading = std::get_if<listing::Loading>(&state);
    if (loading == nullptr) continue;
    // A clock that went backwards counts as no time at all.
    const auto elapsed = now > loading->asked_at ? now - loading->asked_at
                                                 : std::chrono::steady_clock::duration::zero();
    const std::uint8_t level = loading_level(elapsed);
    const auto stored = ws.loading_levels.find(folder);
    const std::uint8_t before = stored == ws.loading_levels.end() ? 0 : stored->second;
    if (level == before) continue;
    ws.loading_levels.insert_or_assign(folder, level);
    changed = true;
  }
  if (changed) rebuild(ws);
  return changed;
}

// Asks again for the folders that are expanded in the current rows; closed folders keep their old
// listings. Folders still loading are skipped by request_listing even with force.
void refresh(Workspace& ws) {
  std::vector<Path> open;
  for (const auto& row : ws.tree.rows) {
    if (!row.is_expanded) continue;
    if (auto path = item_path(*ws.shared, row)) open.push_back(std::move(*path));
  }
  for (const Path& path : open) request_listing(ws, path, true);
  rebuild(ws);
}

// Selecting by key also activates, so a folder opens or closes, and a status row is selected but
// gives no path.
std::optional<Path> select_key(Workspace& ws, std::string_view key) {
  const auto& rows = ws.tree.rows;
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const tree_list::TreeRow& row) { return row.path == key; });
  if (found == rows.end()) return std::nullopt;
  ws.tree.selected = static_cast<std::size_t>(found - rows.begin());
  after_move(ws);
  return activate_selected(ws);
}

std::optional<Path> activate_selected(Workspace& ws) {
  if (!has_selection(ws)) return std::nullopt;
  // A copy, because toggling and rebuilding change the rows. Its is_expanded still tells the state
  // before the toggle.
  const tree_list::TreeRow row = ws.tree.rows[ws.tree.selected];
  if (status_row_kind(row)) return std::nullopt;
  const auto path = item_path(*ws.shared, row);
  if (!row.is_folder) return path;
  tree_list::toggle_selected(ws.tree);
  // The folder was closed before the toggle, so it is open now and needs its contents; closing
  // asks for nothing.
  if (!row.is_expanded && path) request_listing(ws, *path, false);
  rebuild(ws);
  ws.touched = true;
  return std::nullopt;
}

void expand_selected(Workspace& ws) {
  if (!has_selection(ws)) return;
  // Copied because the tree is rebuilt while the row is still in use.
  const tree_list::TreeRow row = ws.tree.rows[ws.tree.selected];
  if (!row.is_folder || row.is_expanded) return;
  ws.tree.expanded.insert(row.path);
  tree_list::rebuild(ws.tree);
  if (const auto path = item_path(*ws.shared, row)) request_listing(ws, *path, false);
  rebuild(ws);
  ws.touched = true;
}

// The scroll comes after the rebuild, since it works on the new rows and selection.
void collapse_or_parent(Workspace& ws) {
  tree_list::collapse_or_select_parent(ws.tree);
  rebuild(ws);
  after_move(ws);
}

// On the first row the selection stays, but the row is still scrolled into view.
void select_previous(Workspace& ws) {
  if (ws.tree.selected > 0) --ws.tree.selected;
  after_move(ws);
}

void select_next(Workspace& ws) {
  const std::size_t rows = ws.tree.rows.size();
  if (rows > 0) ws.tree.selected = std::min(ws.tree.selected + 1, rows - 1);
  after_move(ws);
}

void select_first(Workspace& ws) {
  if (!ws.tree.rows.empty()) {
    ws.tree.selected = 0;
    ws.explorer_first_row = 0;
  }
  after_move(ws);
}

void select_last(Workspace& ws) {
  const std::size_t rows = ws.tree.rows.size();
  ws.tree.selected = rows > 0 ? rows - 1 : 0;
  after_move(ws);
}

void page_up(Workspace& ws) {
  const std::size_t w = window(ws);
  // Compared first so the unsigned subtraction cannot wrap: row 3 with a window of 10 goes to 0.
  ws.tree.selected = ws.tree.selected > w ? ws.tree.selected - w : 0;
  after_move(ws);
}

void page_down(Workspace& ws) {
  const std::size_t rows = ws.tree.rows.size();
  // Stops at the last row: from row 15 of 20 with a window of 8 it goes to 19.
  if (rows > 0) ws.tree.selected = std::min(ws.tree.selected + window(ws), rows - 1);
  after_move(ws);
}

// The step is compared with the room left before anything is added. With 100 rows, a window of 20
// and the top at 70, a step of 15 stops at 80 and one of -90 at 0.
void scroll_by(Workspace& ws, std::int64_t rows) {
  const std::size_t count = ws.tree.rows.size();
  const std::size_t w = window(ws);
  const auto last = static_cast<std::int64_t>(count > w ? count - w : 0);
  const auto top = static_cast<std::int64_t>(ws.explorer_first_row);
  // Saturating: a huge step stops at the ends instead of wrapping.
  const std::int64_t moved =
      rows > 0 ? (rows > last - top ? last : top + rows) : (rows < -top ? 0 : top + rows);
  // The clamp also covers a top row that was already beyond the last valid one.
  ws.explorer_first_row = static_cast<std::size_t>(std::clamp<std::int64_t>(moved, 0, last));
  ws.touched = true;
}

// A new notice replaces the previous one, and the tone is narrowed to eight bits.
void set_notice(Workspace& ws, std::string_view text, std::uint32_t tone) {
  ws.notice = Notice{std::string(text), static_cast<std::uint8_t>(tone)};
}

}  // namespace explorer

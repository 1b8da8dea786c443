// One side of the File Manager: the folder it shows, its rows in the provider's order, the
// folders opened in place below their rows, the cursor, the selection, the row under the
// pointer, the back and forward history and the show-hidden switch. A pane does no input or
// output: jobs list, the update hands their answers to these operations. The visible rows are
// computed afresh by every query that needs them; nothing caches them. A query walks them
// once, and a cursor step stops where it lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace pane {

// Hashes an entry's identity by all three of its parts, as equality compares them. Not
// noexcept, so that the sets keep each member's hash rather than hashing it again on lookups.
struct EntryIdHash {
  [[nodiscard]] std::size_t operator()(const provider::EntryId& id) const;
};

using EntrySet = std::unordered_set<provider::EntryId, EntryIdHash>;
using ChildrenMap =
    std::unordered_map<provider::EntryId, std::vector<provider::ProviderEntry>, EntryIdHash>;

// The rows were cleared by a navigation and the new ones have not arrived.
struct Loading {
  friend bool operator==(const Loading&, const Loading&) = default;
};
// The rows are the current listing.
struct Ready {
  friend bool operator==(const Ready&, const Ready&) = default;
};
// The last reload failed with the text, which the pane shows.
struct Failed {
  std::string text;
  friend bool operator==(const Failed&, const Failed&) = default;
};
using ListingState = std::variant<Loading, Ready, Failed>;

struct Pane {
  provider::ProviderLocation location;
  std::vector<provider::ProviderEntry> entries;     // top-level rows, in the provider's order
  std::vector<provider::ProviderLocation> back;     // most recent last
  std::vector<provider::ProviderLocation> forward;  // most recent last
  std::optional<provider::EntryId> cursor;
  std::optional<provider::EntryId> anchor;  // the fixed end of a Shift range
  std::optional<provider::EntryId> hovered;
  ListingState listing = Loading{};
  ChildrenMap children;  // listed children of folders opened in place, by folder
  EntrySet expanded;
  EntrySet selected;
  bool show_hidden = false;  // never saved
  // Where among `entries` a cursor step left the cursor: only a guess where to look first,
  // believed while the entry there is the cursor's.
  std::optional<std::size_t> cursor_hint;
};

// One drawn row; `entry` points into the pane's rows and is valid until the pane changes.
struct VisibleRow {
  const provider::ProviderEntry* entry = nullptr;
  std::uint64_t depth = 0;
  bool expanded = false;
};

[[nodiscard]] Pane make(provider::ProviderLocation location);  // the pane's `new`

[[nodiscard]] std::vector<VisibleRow> visible_rows(const Pane& pane);
// The same rows and, in the same walk, the position of the row with the id `find` (none when
// it is not among them, or `find` is null).
struct RowsWithCursor {
  std::vector<VisibleRow> rows;
  std::optional<std::size_t> found;
};
[[nodiscard]] RowsWithCursor visible_rows(const Pane& pane, const provider::EntryId* find);
[[nodiscard]] const provider::ProviderEntry* entry_by_id(const Pane& pane,
                                                         const provider::EntryId& id);
// The targets of a file operation: the selected visible rows in display order, else the
// cursor row alone, else nothing.
[[nodiscard]] std::vector<provider::ProviderEntry> selected_entries(const Pane& pane);

void navigate_to(Pane& pane, provider::ProviderLocation location);
void jump_to(Pane& pane, provider::ProviderLocation location);
bool go_back(Pane& pane);
bool go_forward(Pane& pane);
void reset_listing(Pane& pane);
void apply_listing(Pane& pane, std::vector<provider::ProviderEntry> entries);

// True only when the folder, a listed directory, was not opened before.
bool expand(Pane& pane, const provider::EntryId& folder);
void set_children(Pane& pane, const provider::EntryId& folder,
                  std::vector<provider::ProviderEntry> entries);
void collapse(Pane& pane, const provider::EntryId& folder);
void rebuild(Pane& pane);

void select_only(Pane& pane, const provider::EntryId& id);
void toggle_selected(Pane& pane, const provider::EntryId& id);
void extend_selection_to(Pane& pane, const provider::EntryId& id);
void move_cursor(Pane& pane, std::int64_t direction);
void extend_selection_by(Pane& pane, std::int64_t direction);
[[nodiscard]] std::optional<provider::EntryId> edge_row_id(const Pane& pane, bool last);
void cursor_to_edge(Pane& pane, bool last);
void extend_to_edge(Pane& pane, bool last);
void select_all(Pane& pane);

}  // namespace pane

// One side of the File Manager: the folder it shows, its rows in the provider's order, the
// folders opened in place below their rows, the cursor, the selection, the row under the
// pointer, the back and forward history and the show-hidden switch. A pane does no input or
// output: jobs list, the update hands their answers to these operations. The visible rows are
// worked out once for the rows, the opened folders and the hidden switch, and kept until one
// of them changes, so a click, a cursor step and a view cost what the rows on screen cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// One drawn row; `entry` points into the pane's rows and is valid until the pane changes.
struct VisibleRow {
  const provider::ProviderEntry* entry = nullptr;
  std::uint64_t depth = 0;
  bool expanded = false;
};

// The visible rows in display order, and where each identity stands among them.
class Rows {
 public:
  Rows();
  ~Rows();
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  std::vector<VisibleRow> rows;
  std::size_t top_level = 0;  // the rows at depth 0

  // Where the row with the id stands; none when it is not visible. The index of identities is
  // made by the first look-up, so a listing that is only drawn never pays for it.
  [[nodiscard]] std::optional<std::size_t> position(const provider::EntryId& id) const;

 private:
  struct Index;
  mutable std::unique_ptr<Index> index_;
};

// What the kept rows were worked out from: the operations below drop them on every change of
// the rows, the opened folders or the hidden switch; this catches a switch set by hand.
struct RowsKey {
  const provider::ProviderEntry* entries = nullptr;
  std::size_t count = 0;
  std::size_t folders = 0;
  std::size_t opened = 0;
  bool show_hidden = false;
  friend bool operator==(const RowsKey&, const RowsKey&) = default;
};

// The visible rows as last worked out. They point into the pane's own rows, so a copy of the
// pane starts without them; a moved pane keeps them, as its rows keep their places.
struct KeptRows {
  std::shared_ptr<const Rows> rows;
  RowsKey key;

  KeptRows() = default;
  KeptRows(const KeptRows&) noexcept {}
  KeptRows& operator=(const KeptRows&) noexcept {
    rows.reset();
    return *this;
  }
  KeptRows(KeptRows&&) noexcept = default;
  KeptRows& operator=(KeptRows&&) noexcept = default;
  ~KeptRows() = default;
};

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
  bool show_hidden = false;  // never saved (code that sets it calls `rebuild`)
  mutable KeptRows kept;     // see `shown_rows`
};

[[nodiscard]] Pane make(provider::ProviderLocation location);  // the pane's `new`

// The visible rows, worked out again only after the pane's rows, opened folders or hidden
// switch changed; valid until then (a view may hold them while it stands for the pane).
[[nodiscard]] std::shared_ptr<const Rows> shown_rows(const Pane& pane);
// A copy of them.
[[nodiscard]] std::vector<VisibleRow> visible_rows(const Pane& pane);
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

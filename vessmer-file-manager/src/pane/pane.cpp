#include "vessmer-file-manager/src/pane/pane.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace pane {
namespace {

using provider::EntryId;
using provider::ProviderEntry;

// Walks the visible rows in display order, handing each to `visit` until it returns false;
// false when the walk was stopped.
template <class Visit>
bool walk(const Pane& pane, const std::vector<ProviderEntry>& list, std::uint64_t depth,
          Visit& visit) {
  for (const ProviderEntry& entry : list) {
    if (!pane.show_hidden && entry.hidden) continue;
    // Only a listed directory is ever opened in place, so other rows need no lookup.
    const bool expanded = entry.kind == provider::EntryKind::Directory && !pane.expanded.empty() &&
                          pane.expanded.contains(entry.id);
    if (!visit(VisibleRow{&entry, depth, expanded})) return false;
    if (!expanded) continue;
    if (auto found = pane.children.find(entry.id); found != pane.children.end()) {
      if (!walk(pane, found->second, depth + 1, visit)) return false;
    }
  }
  return true;
}

// Whether two byte strings are equal, their ends compared first: the identities of one
// folder's rows share their whole start (the folder's path) and differ near the end, so most
// rows are told apart by their length or by one load of their last bytes.
bool same_bytes(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    if (x != y) return false;
  }
  return std::memcmp(a.data(), b.data(), n) == 0;
}

// Equality of identities with the entry's own bytes compared first: in one folder they are
// what differs.
bool same(const EntryId& a, const EntryId& b) {
  return same_bytes(a.opaque, b.opaque) && a.location.opaque == b.location.opaque &&
         a.location.provider == b.location.provider;
}

std::optional<std::size_t> position_of(const std::vector<VisibleRow>& rows, const EntryId& id) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (same(rows[i].entry->id, id)) return i;
  }
  return std::nullopt;
}

// Identities held by address, hashed and compared by value, so a set of every row copies no
// bytes.
// Not noexcept: the standard library then keeps each node's hash instead of hashing every
// identity it walks past again.
struct ByValueHash {
  std::size_t operator()(const EntryId* id) const { return EntryIdHash{}(*id); }
};
struct ByValueEqual {
  bool operator()(const EntryId* a, const EntryId* b) const noexcept { return same(*a, *b); }
};
using IdRefs = std::unordered_set<const EntryId*, ByValueHash, ByValueEqual>;

// The row at a position the caller found visible becomes the only selected one.
void select_row(Pane& pane, const EntryId& id) {
  pane.selected.clear();
  pane.selected.insert(id);
  pane.cursor = id;
  pane.anchor = id;
}

bool is_visible(const std::vector<VisibleRow>& rows, const EntryId& id) {
  return position_of(rows, id).has_value();
}

void mix(std::size_t& seed, std::string_view bytes) {
  seed ^= std::hash<std::string_view>{}(bytes) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t EntryIdHash::operator()(const EntryId& id) const {
  std::size_t seed = id.opaque.size();
  mix(seed, id.location.provider.text);
  mix(seed, id.location.opaque);
  mix(seed, id.opaque);
  return seed;
}

Pane make(provider::ProviderLocation location) {
  Pane pane;
  pane.location = std::move(location);
  return pane;
}

std::vector<VisibleRow> visible_rows(const Pane& pane) {
  return visible_rows(pane, nullptr).rows;
}

namespace {

// The top-level entry the hint names while it is the one with the id, else null.
const ProviderEntry* hinted(const Pane& pane, const EntryId& id) {
  if (!pane.cursor_hint || *pane.cursor_hint >= pane.entries.size()) return nullptr;
  const ProviderEntry& entry = pane.entries[*pane.cursor_hint];
  return same(entry.id, id) ? &entry : nullptr;
}

}  // namespace

RowsWithCursor visible_rows(const Pane& pane, const EntryId* find) {
  RowsWithCursor out;
  out.rows.reserve(pane.entries.size());
  // Where the hint holds, the rows are told apart by address alone.
  const ProviderEntry* at = find != nullptr ? hinted(pane, *find) : nullptr;
  auto visit = [&](const VisibleRow& row) {
    if (find != nullptr && !out.found &&
        (at != nullptr ? row.entry == at : same(row.entry->id, *find)))
      out.found = out.rows.size();
    out.rows.push_back(row);
    return true;
  };
  walk(pane, pane.entries, 0, visit);
  return out;
}

const ProviderEntry* entry_by_id(const Pane& pane, const EntryId& id) {
  for (const ProviderEntry& entry : pane.entries) {
    if (entry.id == id) return &entry;
  }
  for (const auto& [folder, list] : pane.children) {
    for (const ProviderEntry& entry : list) {
      if (entry.id == id) return &entry;
    }
  }
  return nullptr;
}

std::vector<ProviderEntry> selected_entries(const Pane& pane) {
  std::vector<ProviderEntry> targets;
  if (!pane.selected.empty()) {
    for (const VisibleRow& row : visible_rows(pane)) {
      if (pane.selected.contains(row.entry->id)) targets.push_back(*row.entry);
    }
  }
  if (targets.empty() && pane.cursor) {
    if (const ProviderEntry* entry = entry_by_id(pane, *pane.cursor)) targets.push_back(*entry);
  }
  return targets;
}

void reset_listing(Pane& pane) {
  pane.entries.clear();
  pane.children.clear();
  pane.expanded.clear();
  pane.selected.clear();
  pane.cursor.reset();
  pane.anchor.reset();
  pane.hovered.reset();
  pane.listing = Loading{};
}

void navigate_to(Pane& pane, provider::ProviderLocation location) {
  pane.back.push_back(std::move(pane.location));
  pane.location = std::move(location);
  pane.forward.clear();
  reset_listing(pane);
}

void jump_to(Pane& pane, provider::ProviderLocation location) {
  pane.location = std::move(location);
  pane.back.clear();
  pane.forward.clear();
  reset_listing(pane);
}

namespace {

bool step(Pane& pane, std::vector<provider::ProviderLocation>& from,
          std::vector<provider::ProviderLocation>& to) {
  if (from.empty()) return false;
  provider::ProviderLocation target = std::move(from.back());
  from.pop_back();
  to.push_back(std::move(pane.location));
  pane.location = std::move(target);
  reset_listing(pane);
  return true;
}

}  // namespace

bool go_back(Pane& pane) {
  return step(pane, pane.back, pane.forward);
}

bool go_forward(Pane& pane) {
  return step(pane, pane.forward, pane.back);
}

void apply_listing(Pane& pane, std::vector<ProviderEntry> entries) {
  pane.entries = std::move(entries);
  rebuild(pane);
  pane.listing = Ready{};
}

bool expand(Pane& pane, const EntryId& folder) {
  const ProviderEntry* entry = entry_by_id(pane, folder);
  if (entry == nullptr || entry->kind != provider::EntryKind::Directory) return false;
  return pane.expanded.insert(folder).second;
}

void set_children(Pane& pane, const EntryId& folder, std::vector<ProviderEntry> entries) {
  if (!pane.expanded.contains(folder)) return;
  pane.children.insert_or_assign(folder, std::move(entries));
  rebuild(pane);
}

void collapse(Pane& pane, const EntryId& folder) {
  std::vector<EntryId> work{folder};
  while (!work.empty()) {
    EntryId id = std::move(work.back());
    work.pop_back();
    pane.expanded.erase(id);
    auto found = pane.children.find(id);
    if (found == pane.children.end()) continue;
    for (const ProviderEntry& entry : found->second) work.push_back(entry.id);
    pane.children.erase(found);
  }
  rebuild(pane);
  if (!pane.cursor) select_only(pane, folder);
}

void rebuild(Pane& pane) {
  if (!pane.children.empty() || !pane.expanded.empty()) {
    IdRefs reachable;
    std::vector<const EntryId*> work;
    // Only listed directories are ever opened or hold children, so the walk keeps to them.
    const auto add_folders = [&work](const std::vector<ProviderEntry>& list) {
      for (const ProviderEntry& entry : list) {
        if (entry.kind == provider::EntryKind::Directory) work.push_back(&entry.id);
      }
    };
    add_folders(pane.entries);
    while (!work.empty()) {
      const EntryId* id = work.back();
      work.pop_back();
      if (!reachable.insert(id).second) continue;
      if (auto found = pane.children.find(*id); found != pane.children.end()) {
        add_folders(found->second);
      }
    }
    std::erase_if(pane.expanded, [&](const EntryId& id) { return !reachable.contains(&id); });
    std::erase_if(pane.children,
                  [&](const auto& item) { return !reachable.contains(&item.first); });
  }

  if (!pane.selected.empty() || pane.cursor || pane.anchor) {
    const std::vector<VisibleRow> rows = visible_rows(pane);
    IdRefs visible;
    visible.reserve(rows.size());
    for (const VisibleRow& row : rows) visible.insert(&row.entry->id);
    std::erase_if(pane.selected, [&](const EntryId& id) { return !visible.contains(&id); });
    if (pane.cursor && !visible.contains(&*pane.cursor)) pane.cursor.reset();
    if (pane.anchor && !visible.contains(&*pane.anchor)) pane.anchor.reset();
  }
  pane.hovered.reset();
}

void select_only(Pane& pane, const EntryId& id) {
  if (is_visible(visible_rows(pane), id)) select_row(pane, id);
}

void toggle_selected(Pane& pane, const EntryId& id) {
  if (!is_visible(visible_rows(pane), id)) return;
  if (pane.selected.insert(id).second) {
    pane.cursor = id;
    pane.anchor = id;
    return;
  }
  pane.selected.erase(id);
  if (pane.cursor == id) {
    pane.cursor.reset();
    if (!pane.selected.empty()) pane.cursor = *pane.selected.begin();
  }
  if (pane.anchor == id) pane.anchor = pane.cursor;
}

namespace {

void extend_in(Pane& pane, const std::vector<VisibleRow>& rows, const EntryId& id) {
  const std::optional<std::size_t> target = position_of(rows, id);
  if (!target) return;
  const EntryId& fixed = pane.anchor ? *pane.anchor : pane.cursor ? *pane.cursor : id;
  const std::size_t from = position_of(rows, fixed).value_or(*target);
  pane.selected.clear();
  for (std::size_t i = std::min(from, *target); i <= std::max(from, *target); ++i) {
    pane.selected.insert(rows[i].entry->id);
  }
  pane.cursor = id;
}

// The row a one-row step from the cursor lands on; none without rows.
const EntryId* stepped_row(const Pane& pane, const std::vector<VisibleRow>& rows,
                           std::int64_t direction) {
  if (rows.empty()) return nullptr;
  const std::size_t last = rows.size() - 1;
  std::size_t next = direction < 0 ? last : 0;
  if (pane.cursor) {
    if (const std::optional<std::size_t> at = position_of(rows, *pane.cursor)) {
      next = direction < 0 ? (*at == 0 ? 0 : *at - 1) : std::min(*at + 1, last);
    }
  }
  return &rows[next].entry->id;
}

}  // namespace

void extend_selection_to(Pane& pane, const EntryId& id) {
  extend_in(pane, visible_rows(pane), id);
}

void move_cursor(Pane& pane, std::int64_t direction) {
  // With no folder open in place the rows are the shown top-level entries in order: from an
  // entry the hint finds, the step is a look at its neighbours.
  if (pane.cursor && pane.expanded.empty()) {
    if (const ProviderEntry* at = hinted(pane, *pane.cursor);
        at != nullptr && (pane.show_hidden || !at->hidden)) {
      const auto shown = [&](std::size_t i) { return pane.show_hidden || !pane.entries[i].hidden; };
      std::size_t i = *pane.cursor_hint;
      if (direction < 0) {
        for (std::size_t j = i; j-- > 0;) {
          if (shown(j)) {
            i = j;
            break;
          }
        }
      } else {
        for (std::size_t j = i + 1; j < pane.entries.size(); ++j) {
          if (shown(j)) {
            i = j;
            break;
          }
        }
      }
      select_row(pane, EntryId(pane.entries[i].id));
      pane.cursor_hint = i;
      return;
    }
  }
  // Otherwise one walk in display order that stops at the row it lands on: the row before the
  // cursor going up, the one after it going down, the first row without a cursor going down;
  // the last row only when the cursor is not among the rows, or there is none, going up.
  const EntryId* cursor = pane.cursor ? &*pane.cursor : nullptr;
  std::optional<VisibleRow> before;  // the row walked last
  std::optional<VisibleRow> next;
  std::optional<VisibleRow> first_row;
  bool at_cursor = false;
  auto visit = [&](const VisibleRow& row) {
    if (at_cursor) return next = row, false;
    if (!first_row) first_row = row;
    if (cursor != nullptr && same(row.entry->id, *cursor)) {
      at_cursor = true;
      next = row;  // stays there at either end
      if (direction < 0) {
        if (before) next = before;
        return false;
      }
    } else if (cursor == nullptr && direction >= 0) {
      return next = row, false;
    }
    before = row;
    return true;
  };
  walk(pane, pane.entries, 0, visit);
  if (!at_cursor && !next) next = direction < 0 ? before : first_row;
  if (!next) {
    pane.cursor.reset();
    pane.selected.clear();
    return;
  }
  select_row(pane, EntryId(next->entry->id));
  pane.cursor_hint.reset();
  if (next->depth == 0)
    pane.cursor_hint = static_cast<std::size_t>(next->entry - pane.entries.data());
}

void extend_selection_by(Pane& pane, std::int64_t direction) {
  const std::vector<VisibleRow> rows = visible_rows(pane);
  if (const EntryId* next = stepped_row(pane, rows, direction)) {
    extend_in(pane, rows, EntryId(*next));
  }
}

std::optional<EntryId> edge_row_id(const Pane& pane, bool last) {
  const std::vector<VisibleRow> rows = visible_rows(pane);
  if (rows.empty()) return std::nullopt;
  return (last ? rows.back() : rows.front()).entry->id;
}

void cursor_to_edge(Pane& pane, bool last) {
  if (const std::optional<EntryId> id = edge_row_id(pane, last)) select_only(pane, *id);
}

void extend_to_edge(Pane& pane, bool last) {
  if (const std::optional<EntryId> id = edge_row_id(pane, last)) extend_selection_to(pane, *id);
}

void select_all(Pane& pane) {
  const std::vector<VisibleRow> rows = visible_rows(pane);
  if (rows.empty()) return;
  pane.selected.clear();
  for (const VisibleRow& row : rows) pane.selected.insert(row.entry->id);
  if (!pane.cursor) {
    pane.cursor = rows.front().entry->id;
    pane.anchor = rows.front().entry->id;
  }
}

}  // namespace pane

#include "vessmer-file-manager/src/pane/pane.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pane {

// Identities held by address, hashed and compared by value, so a set of every row copies no
// bytes. Named outside the file's private namespace, since the kept rows' index holds them.
// Not noexcept: the standard library then keeps each node's hash instead of hashing every
// identity it walks past again.
struct ByValueHash {
  std::size_t operator()(const provider::EntryId* id) const;
};
struct ByValueEqual {
  bool operator()(const provider::EntryId* a, const provider::EntryId* b) const noexcept;
};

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

using IdRefs = std::unordered_set<const EntryId*, ByValueHash, ByValueEqual>;

// The row at a position the caller found visible becomes the only selected one.
void select_row(Pane& pane, const EntryId& id) {
  pane.selected.clear();
  pane.selected.insert(id);
  pane.cursor = id;
  pane.anchor = id;
}

bool is_visible(const Pane& pane, const EntryId& id) {
  return shown_rows(pane)->position(id).has_value();
}

// Drops the kept rows: the rows, the opened folders or the hidden switch changed.
void forget_rows(Pane& pane) {
  pane.kept.rows.reset();
}

RowsKey key_of(const Pane& pane) {
  return {pane.entries.data(), pane.entries.size(), pane.children.size(), pane.expanded.size(),
          pane.show_hidden};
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

std::size_t ByValueHash::operator()(const provider::EntryId* id) const {
  return EntryIdHash{}(*id);
}
bool ByValueEqual::operator()(const provider::EntryId* a,
                              const provider::EntryId* b) const noexcept {
  return same(*a, *b);
}

// Where each visible identity stands: an open-addressed table of row numbers (one more than
// the row; 0 is free), at least twice as large as the rows and a power of two. An identity is
// hashed by the last bytes of its own part alone: the rows of one folder share their location
// and the start of their bytes and differ at the end; identities alike there are told apart by
// equality. No node is allocated for a row, so the first look-up in a listing of 100,000 rows
// (the first click in it) costs a few milliseconds.
struct Rows::Index {
  std::vector<std::uint32_t> slots;
  std::size_t mask = 0;

  static std::size_t hash_of(const EntryId& id) {
    constexpr std::size_t kTail = 24;
    const std::string_view bytes = id.opaque;
    const std::string_view tail = bytes.size() > kTail ? bytes.substr(bytes.size() - kTail) : bytes;
    return std::hash<std::string_view>{}(tail) ^ (bytes.size() * 0x9E3779B97F4A7C15ULL);
  }
};

Rows::Rows() = default;
Rows::~Rows() = default;

std::optional<std::size_t> Rows::position(const EntryId& id) const {
  if (rows.empty()) return std::nullopt;
  if (!index_) {
    auto index = std::make_unique<Index>();
    std::size_t size = 16;
    while (size < 2 * rows.size()) size *= 2;
    index->slots.assign(size, 0);
    index->mask = size - 1;
    // A folder listed twice in one tree keeps the first row, as a walk in order finds it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const EntryId& row_id = rows[i].entry->id;
      std::size_t at = Index::hash_of(row_id) & index->mask;
      while (index->slots[at] != 0 && !same(rows[index->slots[at] - 1].entry->id, row_id))
        at = (at + 1) & index->mask;
      if (index->slots[at] == 0) index->slots[at] = static_cast<std::uint32_t>(i + 1);
    }
    index_ = std::move(index);
  }
  for (std::size_t at = Index::hash_of(id) & index_->mask; index_->slots[at] != 0;
       at = (at + 1) & index_->mask) {
    const std::size_t row = index_->slots[at] - 1;
    if (same(rows[row].entry->id, id)) return row;
  }
  return std::nullopt;
}

std::shared_ptr<const Rows> shown_rows(const Pane& pane) {
  const RowsKey key = key_of(pane);
  if (pane.kept.rows && pane.kept.key == key) return pane.kept.rows;
  auto fresh = std::make_shared<Rows>();
  fresh->rows.reserve(pane.entries.size());
  auto visit = [&](const VisibleRow& row) {
    fresh->rows.push_back(row);
    if (row.depth == 0) ++fresh->top_level;
    return true;
  };
  walk(pane, pane.entries, 0, visit);
  pane.kept.rows = std::move(fresh);
  pane.kept.key = key;
  return pane.kept.rows;
}

std::vector<VisibleRow> visible_rows(const Pane& pane) {
  return shown_rows(pane)->rows;
}

const ProviderEntry* entry_by_id(const Pane& pane, const EntryId& id) {
  // A visible row is found by its identity; hidden rows and those of closed folders by a look.
  const std::shared_ptr<const Rows> shown = shown_rows(pane);
  if (const std::optional<std::size_t> at = shown->position(id)) return shown->rows[*at].entry;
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
    for (const VisibleRow& row : shown_rows(pane)->rows) {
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
  forget_rows(pane);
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
  if (!pane.expanded.insert(folder).second) return false;
  forget_rows(pane);  // the folder's row now shows it open
  return true;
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
  forget_rows(pane);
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
    const std::shared_ptr<const Rows> rows = shown_rows(pane);
    const auto visible = [&](const EntryId& id) { return rows->position(id).has_value(); };
    std::erase_if(pane.selected, [&](const EntryId& id) { return !visible(id); });
    if (pane.cursor && !visible(*pane.cursor)) pane.cursor.reset();
    if (pane.anchor && !visible(*pane.anchor)) pane.anchor.reset();
  }
  pane.hovered.reset();
}

void select_only(Pane& pane, const EntryId& id) {
  if (is_visible(pane, id)) select_row(pane, id);
}

void toggle_selected(Pane& pane, const EntryId& id) {
  if (!is_visible(pane, id)) return;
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

void extend_in(Pane& pane, const Rows& shown, const EntryId& id) {
  const std::optional<std::size_t> target = shown.position(id);
  if (!target) return;
  const EntryId& fixed = pane.anchor ? *pane.anchor : pane.cursor ? *pane.cursor : id;
  const std::size_t from = shown.position(fixed).value_or(*target);
  pane.selected.clear();
  for (std::size_t i = std::min(from, *target); i <= std::max(from, *target); ++i) {
    pane.selected.insert(shown.rows[i].entry->id);
  }
  pane.cursor = id;
}

// The row a one-row step from the cursor lands on: the row before it going up, the one after
// it going down, staying at either end; without the cursor among the rows, the first going
// down and the last going up; none without rows.
const EntryId* stepped_row(const Pane& pane, const Rows& shown, std::int64_t direction) {
  const std::vector<VisibleRow>& rows = shown.rows;
  if (rows.empty()) return nullptr;
  const std::size_t last = rows.size() - 1;
  std::size_t next = direction < 0 ? last : 0;
  if (pane.cursor) {
    if (const std::optional<std::size_t> at = shown.position(*pane.cursor)) {
      next = direction < 0 ? (*at == 0 ? 0 : *at - 1) : std::min(*at + 1, last);
    }
  }
  return &rows[next].entry->id;
}

}  // namespace

void extend_selection_to(Pane& pane, const EntryId& id) {
  extend_in(pane, *shown_rows(pane), id);
}

void move_cursor(Pane& pane, std::int64_t direction) {
  const std::shared_ptr<const Rows> shown = shown_rows(pane);
  const EntryId* next = stepped_row(pane, *shown, direction);
  if (next == nullptr) {
    pane.cursor.reset();
    pane.selected.clear();
    return;
  }
  select_row(pane, EntryId(*next));
}

void extend_selection_by(Pane& pane, std::int64_t direction) {
  const std::shared_ptr<const Rows> shown = shown_rows(pane);
  if (const EntryId* next = stepped_row(pane, *shown, direction)) {
    extend_in(pane, *shown, EntryId(*next));
  }
}

std::optional<EntryId> edge_row_id(const Pane& pane, bool last) {
  const std::shared_ptr<const Rows> shown = shown_rows(pane);
  const std::vector<VisibleRow>& rows = shown->rows;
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
  const std::shared_ptr<const Rows> shown = shown_rows(pane);
  const std::vector<VisibleRow>& rows = shown->rows;
  if (rows.empty()) return;
  pane.selected.clear();
  for (const VisibleRow& row : rows) pane.selected.insert(row.entry->id);
  if (!pane.cursor) {
    pane.cursor = rows.front().entry->id;
    pane.anchor = rows.front().entry->id;
  }
}

}  // namespace pane

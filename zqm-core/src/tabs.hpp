// The tabs of one editor window with optional, user-named groups: ids that are never reused,
// one active tab, groups whose members stand together, the strip order a tab strip draws and
// navigates, and drag-and-drop turned into messages. Generic over what a tab holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/invariant.hpp"

namespace tabs {

using TabId = std::uint64_t;
using GroupId = std::uint64_t;

template <class Content>
struct Tab {
  std::optional<GroupId> group;
  Content content;
  TabId id = 0;
};

// The same fields as the stored GroupConfig record.
struct TabGroup {
  // The member activated last. strip_order lets it stand for the collapsed group, and leave_group
  // empties it when that tab goes.
  std::optional<TabId> last_active;
  std::string name;
  GroupId id = 0;
  unsigned color_slot = 0;
  bool collapsed = false;
  friend bool operator==(const TabGroup&, const TabGroup&) = default;
};

// Removes the group records with that id; members are the caller's to move.
inline void remove_group(std::vector<TabGroup>& groups, GroupId id) {
  std::erase_if(groups, [&](const TabGroup& g) { return g.id == id; });
}

namespace strip {
struct Tab {
  std::size_t index;
  friend bool operator==(const Tab&, const Tab&) = default;
};
struct GroupHeader {
  GroupId group;
  friend bool operator==(const GroupHeader&, const GroupHeader&) = default;
};
struct CollapsedGroup {
  GroupId group;
  std::size_t representative;
  friend bool operator==(const CollapsedGroup&, const CollapsedGroup&) = default;
};
}  // namespace strip
using StripEntry = std::variant<strip::Tab, strip::GroupHeader, strip::CollapsedGroup>;

namespace drag {
struct Tab {
  std::size_t index;
};
struct Group {
  GroupId group;
};
}  // namespace drag
using DragItem = std::variant<drag::Tab, drag::Group>;

namespace drop {
struct Tab {
  std::size_t index;
};
struct GroupHeader {
  GroupId group;
};
// The gap before the strip entry at this position; the strip's length is the gap at the end.
struct Slot {
  std::size_t position;
};
}  // namespace drop
using DropTarget = std::variant<drop::Tab, drop::GroupHeader, drop::Slot>;

namespace message {
// `to` is the index the tab has after the move, counted with the tab already taken out. In a list
// of four, moving 1 to 3 puts the tab last.
struct MoveTab {
  std::size_t from, to;
  friend bool operator==(const MoveTab&, const MoveTab&) = default;
};
struct Ungroup {
  TabId tab;
  std::size_t to;
  friend bool operator==(const Ungroup&, const Ungroup&) = default;
};
struct JoinGroup {
  bool onto_tab;
  std::size_t target;  // read only when onto_tab
  std::size_t dragged;
  GroupId group;
  friend bool operator==(const JoinGroup&, const JoinGroup&) = default;
};
struct GroupTabs {
  TabId target, dragged;
  friend bool operator==(const GroupTabs&, const GroupTabs&) = default;
};
// Unlike `to` in MoveTab and Ungroup, this one counts in the list as it stands before anything is
// taken out, so apply subtracts the run's length when the group moves right.
struct MoveGroup {
  GroupId group;
  std::size_t to;
  friend bool operator==(const MoveGroup&, const MoveGroup&) = default;
};
}  // namespace message
using TabsMessage = std::variant<message::MoveTab, message::Ungroup, message::JoinGroup,
                                 message::GroupTabs, message::MoveGroup>;

// Holds the grouping only, keyed by tab id. Contents and the id counters are not part of it, so a
// restore neither brings back a closed tab nor makes a used id available again.
struct GroupingSnapshot {
  std::vector<TabGroup> groups;
  std::vector<std::pair<TabId, std::optional<GroupId>>> memberships;  // in list order
};

// Invariants: tab ids and group ids are unique; the members of a group stand next to each
// other; a group without members does not exist; while the list is not empty, `active` is a
// valid index. Owners that edit the lists directly restore them (normalise).
template <class Content>
class Tabs {
 public:
  std::vector<Tab<Content>> tabs;
  std::vector<TabGroup> groups;
  std::size_t active = 0;
  // Both counters only go up, also when tabs or groups disappear. An owner that fills the lists
  // directly has to set them above the ids in use, or push and GroupTabs would hand out
  // duplicates.
  TabId next_tab_id = 0;
  GroupId next_group_id = 0;
  bool reveal_pending = false;

  // A group id without a record is dropped and the tab starts ungrouped. The tab is activated
  // while it is still the last one; normalise then moves it behind its group and `active` follows.
  // With members at 0 and 1 and an ungrouped tab at 2, a new member is appended at 3 and ends at
  // 2.
  TabId push(Content content, std::optional<GroupId> group = std::nullopt) {
    const TabId id = next_tab_id++;
    if (group && find_group(*group) == nullptr) group.reset();
    tabs.push_back(Tab<Content>{group, std::move(content), id});
    activate(tabs.size() - 1);
    normalise();
    return id;
  }

  void activate(std::size_t index) {
    if (index >= tabs.size()) return;
    reveal_pending = true;
    active = index;
    if (const auto& g = tabs[index].group) {
      if (TabGroup* group = find_group(*g)) group->last_active = tabs[index].id;
    }
  }

  // Returns nothing for an index outside the list. When the active tab goes, its right neighbour
  // takes over, or the new last tab if there was none. Removing a tab further left shifts `active`
  // so that it stays on the same tab: with `active` 2 of four tabs, removing 0 gives 1.
  std::optional<Content> remove(std::size_t index) {
    if (index >= tabs.size()) return std::nullopt;
    if (index == active) reveal_pending = true;
    Tab<Content> removed = std::move(tabs[index]);
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(index));
    if (active >= tabs.size()) {
      active = tabs.empty() ? 0 : tabs.size() - 1;
    } else if (index < active) {
      --active;
    }
    // Runs after the erase, because leave_group decides whether the group lives on by looking for
    // remaining members in the list.
    if (removed.group) leave_group(*removed.group, removed.id);
    return std::move(removed.content);
  }

  const Tab<Content>& active_tab() const {
    ZQM_INVARIANT(active < tabs.size(), "an editor window has an active tab");
    return tabs[active];
  }
  Tab<Content>& active_tab_mut() {
    ZQM_INVARIANT(active < tabs.size(), "an editor window has an active tab");
    return tabs[active];
  }

  // Walks navigation stops, so a collapsed group takes one step. The guard keeps the remainder
  // from dividing by zero and stands_for_active from reading past the list. Adding n turns a
  // negative remainder positive: from stop 0 of 3, step -1 gives (-1 + 3) % 3 = 2, the last stop.
  void cycle(long step) {
    const auto stops = navigation_stops();
    const auto n = static_cast<long>(stops.size());
    if (active >= tabs.size() || n == 0) return;
    const auto at = stop_of_active(stops);
    if (!at) return;
    const long next = ((static_cast<long>(*at) + step) % n + n) % n;
    activate_stop(stops[static_cast<std::size_t>(next)]);
  }

  // `n` counts stops from 0, not tabs: behind a collapsed group of three at the front, n = 1
  // activates the tab at index 3. Too large an n does nothing.
  void activate_nth(std::size_t n) {
    const auto stops = navigation_stops();
    if (n < stops.size()) activate_stop(stops[n]);
  }

  // `seen` makes a group's header or collapsed entry appear once, at its first member, which
  // relies on members standing together. For an ungrouped tab, two members of g and another
  // ungrouped tab the result is tab 0, header g, tabs 1, 2 and 3; with g collapsed it is tab 0,
  // collapsed g, tab 3.
  std::vector<StripEntry> strip_order() const {
    std::vector<StripEntry> out;
    std::vector<GroupId> seen;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      const TabGroup* g = tabs[i].group ? find_group(*tabs[i].group) : nullptr;
      if (g == nullptr) {
        out.push_back(strip::Tab{i});
        continue;
      }
      const bool first = std::find(seen.begin(), seen.end(), g->id) == seen.end();
      if (first) seen.push_back(g->id);
      if (!g->collapsed) {
        if (first) out.push_back(strip::GroupHeader{g->id});
        out.push_back(strip::Tab{i});
      } else if (first) {
        std::size_t representative = i;
        // Counts only if that tab exists and still belongs to the group; otherwise the first
        // member stands for it.
        if (g->last_active) {
          if (auto at = index_of(*g->last_active); at && tabs[*at].group == g->id)
            representative = *at;
        }
        out.push_back(strip::CollapsedGroup{g->id, representative});
      }
    }
    return out;
  }

  // Counts headers too, unlike navigation_stops, so the result is an index into strip_order. An
  // active tab inside a collapsed group gives the position of the group's entry.
  std::optional<std::size_t> active_strip_position() const {
    if (active >= tabs.size()) return std::nullopt;
    const auto order = strip_order();
    for (std::size_t p = 0; p < order.size(); ++p) {
      if (stands_for_active(order[p])) return p;
    }
    return std::nullopt;
  }

  // Only decides and changes nothing; the message takes effect through update. A dragged group can
  // be dropped on a gap only, not on a tab or a header.
  std::optional<TabsMessage> drop_action(const DragItem& dragged,
                                         const std::optional<DropTarget>& target) const {
    if (!target) return std::nullopt;
    if (const auto* group = std::get_if<drag::Group>(&dragged)) {
      const auto* slot = std::get_if<drop::Slot>(&*target);
      if (slot == nullptr) return std::nullopt;
      const auto span = group_span(group->group);
      if (!span) return std::nullopt;
      const std::size_t t = slot_index(slot->position);
      // The gaps from the first member to just behind the last are where the group already stands:
      // for members 2 to 4 that is t = 2 to 5.
      if (span->first <= t && t <= span->second + 1) return std::nullopt;
      return message::MoveGroup{group->group, t};
    }

    const std::size_t d = std::get<drag::Tab>(dragged).index;
    if (d >= tabs.size()) return std::nullopt;
    if (const auto* onto = std::get_if<drop::Tab>(&*target)) {
      const std::size_t i = onto->index;
      if (i >= tabs.size() || i == d) return std::nullopt;
      if (tabs[i].group) return message::JoinGroup{true, i, d, *tabs[i].group};
      return message::GroupTabs{tabs[i].id, tabs[d].id};
    }
    if (const auto* header = std::get_if<drop::GroupHeader>(&*target)) {
      if (find_group(header->group) == nullptr || tabs[d].group == header->group)
        return std::nullopt;
      return message::JoinGroup{false, 0, d, header->group};
    }
    const std::size_t t = slot_index(std::get<drop::Slot>(*target).position);
    // The slot index counts the dragged tab, the destination does not, so a move right loses one:
    // tab 1 dropped into the gap before 3 goes to 2.
    const std::size_t dest = std::min(d < t ? t - 1 : t, tabs.size() - 1);
    // The gaps at either end of a tab's own group take it out of the group. This comes before the
    // dest == d test because a tab can leave without moving: with members 1 and 2, dropping tab 2
    // into the gap at 3 gives dest 2.
    if (tabs[d].group && find_group(*tabs[d].group) != nullptr) {
      if (const auto span = group_span(*tabs[d].group);
          span && (t == span->first || t == span->second + 1)) {
        return message::Ungroup{tabs[d].id, dest};
      }
    }
    if (dest == d) return std::nullopt;
    return message::MoveTab{d, dest};
  }

  void update(const TabsMessage& m) {
    std::visit([this](const auto& msg) { this->apply(msg); }, m);
  }

  // The primitive behind Ungroup and JoinGroup; `from` must be inside the list. No normalise:
  // callers choose positions that keep groups together.
  void move_tab(std::size_t from, std::size_t to, std::optional<GroupId> group) {
    ZQM_INVARIANT(from < tabs.size(), "a moved tab is inside the list");
    keep_active([&] {
      Tab<Content> tab = std::move(tabs[from]);
      tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(from));
      const std::optional<GroupId> old = tab.group;
      const TabId id = tab.id;
      tab.group = group;
      tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(std::min(to, tabs.size())),
                  std::move(tab));
      if (old && old != group) leave_group(*old, id);
    });
  }

  // Brings the members of every group together again, each group where its first member
  // stood; the order within groups and of the runs is kept.
  void normalise() {
    // Collects one run per group and one per ungrouped tab, then joins the runs: A in g, B alone,
    // C in g becomes A, C, B. `run_of_group` keeps positions instead of pointers because `runs`
    // may reallocate while it grows.
    keep_active([&] {
      std::vector<std::vector<Tab<Content>>> runs;
      std::vector<std::pair<GroupId, std::size_t>> run_of_group;
      for (auto& tab : tabs) {
        if (!tab.group) {
          runs.emplace_back().push_back(std::move(tab));
          continue;
        }
        auto found = std::find_if(run_of_group.begin(), run_of_group.end(),
                                  [&](const auto& p) { return p.first == *tab.group; });
        if (found == run_of_group.end()) {
          run_of_group.emplace_back(*tab.group, runs.size());
          runs.emplace_back().push_back(std::move(tab));
        } else {
          runs[found->second].push_back(std::move(tab));
        }
      }
      std::vector<Tab<Content>> ordered;
      ordered.reserve(tabs.size());
      for (auto& run : runs) {
        for (auto& tab : run) ordered.push_back(std::move(tab));
      }
      tabs = std::move(ordered);
    });
  }

  // First and last index, both inclusive; nothing for a group without members. The range holds
  // members only as long as they stand together.
  std::optional<std::pair<std::size_t, std::size_t>> group_span(GroupId id) const {
    std::optional<std::pair<std::size_t, std::size_t>> span;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (tabs[i].group != id) continue;
      if (!span) span.emplace(i, i);
      span->second = i;
    }
    return span;
  }

  void ungroup_all() {
    for (auto& tab : tabs) tab.group.reset();
    groups.clear();
  }

  GroupingSnapshot grouping_snapshot() const {
    GroupingSnapshot snapshot{groups, {}};
    for (const auto& tab : tabs) snapshot.memberships.emplace_back(tab.id, tab.group);
    return snapshot;
  }

  // Tabs closed since the snapshot are skipped, and tabs opened since end up ungrouped. A group
  // returns only if one of its recorded members still exists, so no empty record comes back. The
  // recorded order is not applied: normalise draws the members together starting from the current
  // one.
  void restore_grouping(const GroupingSnapshot& snapshot) {
    std::vector<TabGroup> kept;
    for (const TabGroup& g : snapshot.groups) {
      const bool has_live_member =
          std::any_of(snapshot.memberships.begin(), snapshot.memberships.end(),
                      [&](const auto& m) { return m.second == g.id && index_of(m.first); });
      if (!has_live_member) continue;
      TabGroup group = g;
      if (group.last_active && !index_of(*group.last_active)) group.last_active.reset();
      kept.push_back(std::move(group));
    }
    for (auto& tab : tabs) {
      tab.group.reset();
      for (const auto& [id, group] : snapshot.memberships) {
        if (id != tab.id || !group) continue;
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const TabGroup& g) { return g.id == *group; })) {
          tab.group = group;
        }
        break;
      }
    }
    groups = std::move(kept);
    normalise();
  }

  // The result points into `groups` and is good only until that list changes.
  const TabGroup* find_group(GroupId id) const {
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const TabGroup& g) { return g.id == id; });
    return it == groups.end() ? nullptr : &*it;
  }
  TabGroup* find_group(GroupId id) {
    return const_cast<TabGroup*>(std::as_const(*this).find_group(id));
  }
  std::optional<std::size_t> index_of(TabId id) const {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (tabs[i].id == id) return i;
    }
    return std::nullopt;
  }

 private:
  // Run after tab `tab` stopped being a member of `group`.
  void leave_group(GroupId group, TabId tab) {
    const bool others =
        std::any_of(tabs.begin(), tabs.end(), [&](const auto& t) { return t.group == group; });
    if (others) {
      if (TabGroup* g = find_group(group); g && g->last_active == tab) g->last_active.reset();
    } else {
      std::erase_if(groups, [&](const TabGroup& g) { return g.id == group; });
    }
  }

  // Around a reordering: the active index follows the active tab's id.
  template <class Change>
  void keep_active(Change change) {
    // The id is taken before the change because indices shift during it. If the list was empty or
    // the id is gone afterwards, `active` keeps its number.
    const std::optional<TabId> id =
        active < tabs.size() ? std::optional(tabs[active].id) : std::nullopt;
    change();
    if (id) {
      if (auto at = index_of(*id)) active = *at;
    }
  }

  std::vector<StripEntry> navigation_stops() const {
    auto order = strip_order();
    std::erase_if(
        order, [](const StripEntry& e) { return std::holds_alternative<strip::GroupHeader>(e); });
    return order;
  }

  // Expects `active` to be inside the list, which the callers check first. A header never matches,
  // so the active member of an expanded group is found at its own entry.
  bool stands_for_active(const StripEntry& e) const {
    if (const auto* t = std::get_if<strip::Tab>(&e)) return t->index == active;
    if (const auto* c = std::get_if<strip::CollapsedGroup>(&e))
      return tabs[active].group == c->group;
    return false;
  }

  std::optional<std::size_t> stop_of_active(const std::vector<StripEntry>& stops) const {
    for (std::size_t i = 0; i < stops.size(); ++i) {
      if (stands_for_active(stops[i])) return i;
    }
    return std::nullopt;
  }

  void activate_stop(const StripEntry& stop) {
    if (const auto* t = std::get_if<strip::Tab>(&stop)) {
      activate(t->index);
    } else if (const auto* c = std::get_if<strip::CollapsedGroup>(&stop)) {
      if (c->representative < tabs.size()) activate(c->representative);
    }
  }

  // The list index the gap before strip entry p stands for.
  std::size_t slot_index(std::size_t p) const {
    // A position past the end means behind the last tab. The gap before a header and the gap
    // before its first member both give the first member's index; so does the gap before a
    // collapsed group, whatever its representative is.
    const auto order = strip_order();
    if (p >= order.size()) return tabs.size();
    if (const auto* t = std::get_if<strip::Tab>(&order[p])) return t->index;
    const GroupId g = std::holds_alternative<strip::GroupHeader>(order[p])
                          ? std::get<strip::GroupHeader>(order[p]).group
                          : std::get<strip::CollapsedGroup>(order[p]).group;
    const auto span = group_span(g);
    return span ? span->first : tabs.size();
  }

  // The neighbours at the destination decide the group: between two members of one group the tab
  // joins it, beside a member of its own group it stays, elsewhere it becomes ungrouped. With A
  // and B in g and C alone, moving C to 1 puts it into g, and moving A to 2 takes it out.
  void apply(const message::MoveTab& m) {
    if (m.from == m.to || m.from >= tabs.size() || m.to >= tabs.size()) return;
    Tab<Content> tab = std::move(tabs[m.from]);
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(m.from));
    const auto group_at = [&](std::size_t i) {
      return i < tabs.size() ? tabs[i].group : std::nullopt;
    };
    const std::optional<GroupId> before = m.to > 0 ? group_at(m.to - 1) : std::nullopt;
    const std::optional<GroupId> after = group_at(m.to);
    const std::optional<GroupId> old = tab.group;
    std::optional<GroupId> now;
    if (before && before == after) {
      now = before;
    } else if (old && (before == old || after == old)) {
      now = old;
    }
    tab.group = now;
    const TabId id = tab.id;
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(m.to), std::move(tab));
    // The tabs between the two positions shift by one the other way. Moving 1 to 3 turns an active
    // 2 into 1; moving 3 to 1 turns it into 3.
    if (active == m.from) {
      active = m.to;
    } else if (m.from < active && active <= m.to) {
      --active;
    } else if (m.to <= active && active < m.from) {
      ++active;
    }
    if (old && old != now) leave_group(*old, id);
  }

  void apply(const message::Ungroup& m) {
    if (auto at = index_of(m.tab)) move_tab(*at, m.to, std::nullopt);
  }

  void apply(const message::JoinGroup& m) {
    const auto span = group_span(m.group);
    if (!span || m.dragged >= tabs.size()) return;
    std::size_t anchor = span->second;
    if (m.onto_tab && m.target < tabs.size() && tabs[m.target].group == m.group) anchor = m.target;
    // Right behind the anchor, which is the target tab or the group's last member. Taking out a
    // tab left of the anchor shifts the anchor down, so with anchor 3 the destination is 3 for a
    // tab from 0 and 4 for one from 5.
    const std::size_t destination =
        std::min(m.dragged < anchor ? anchor : anchor + 1, tabs.size() - 1);
    move_tab(m.dragged, destination, m.group);
  }

  void apply(const message::GroupTabs& m) {
    const auto target = index_of(m.target);
    const auto dragged = index_of(m.dragged);
    if (!target || !dragged || *target == *dragged) return;
    // Lands directly behind the target from either side. Passing no group makes the dragged tab
    // leave its old one, whose record, if this was its last member, is gone before a colour and a
    // name are picked.
    move_tab(*dragged, *dragged > *target ? *target + 1 : *target, std::nullopt);

    // The lowest colour slot no group uses: with 0 and 2 taken it is 1.
    unsigned slot = 0;
    while (std::any_of(groups.begin(), groups.end(),
                       [&](const TabGroup& g) { return g.color_slot == slot; }))
      ++slot;
    const GroupId id = next_group_id++;
    groups.push_back(
        TabGroup{std::nullopt, "Group " + std::to_string(groups.size() + 1), id, slot, false});
    auto& target_tab = tabs[*index_of(m.target)];
    const std::optional<GroupId> target_old = target_tab.group;
    target_tab.group = id;
    tabs[*index_of(m.dragged)].group = id;
    if (target_old) leave_group(*target_old, m.target);
    // A target from the middle of an old group leaves that group split around the new pair; this
    // joins the old group again, in front of the pair.
    normalise();
  }

  void apply(const message::MoveGroup& m) {
    const auto span = group_span(m.group);
    if (!span) return;
    const auto [first, last] = *span;
    const std::size_t n = last - first + 1;
    keep_active([&] {
      std::vector<Tab<Content>> run;
      for (std::size_t i = first; i <= last; ++i) run.push_back(std::move(tabs[i]));
      tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(first),
                 tabs.begin() + static_cast<std::ptrdiff_t>(last + 1));
      // The position once the run is gone. For members 1 and 2, to = 5 becomes 3, to = 0 stays 0,
      // and 1 to 3 put the run back at 1.
      std::size_t at = m.to > last ? m.to - n : (m.to < first ? m.to : first);
      at = std::min(at, tabs.size());
      // Never inside another group: before it.
      while (at > 0 && at < tabs.size() && tabs[at - 1].group &&
             tabs[at - 1].group == tabs[at].group)
        --at;
      tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(at),
                  std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    });
  }
};

}  // namespace tabs

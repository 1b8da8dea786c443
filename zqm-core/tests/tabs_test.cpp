/*
 * Exercises the tab list through a compact text notation: make builds a list from it, a test
 * changes the list, and show prints it back for comparison. Tables cover the two halves of a drag:
 * drop_action turns a drop into a message without changing the list, and update applies a message.
 * Other tests follow the state shared by tabs and groups, namely the active index, last_active,
 * and the rule that members of a group stand together. Ids are handed out in push order from 0, so
 * in a freshly made list a tab's id equals its index, and many rows rely on that.
 */
#include "zqm-core/src/tabs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabs_test {

using tabs::StripEntry;
using Tabs = tabs::Tabs<std::string>;
namespace strip = tabs::strip;
namespace msg = tabs::message;

// Tabs named by letters; a letter followed by a digit joins the group of that number, which
// is created (expanded) on first use. "a b1 c1 d" is a, then b and c in group 1, then d.
Tabs make(const std::string& notation) {
  // push activates what it adds, so the last tab named is the active one in the result, and
  // last_active of a group is its last named member.
  Tabs t;
  std::size_t at = 0;
  while (at < notation.size()) {
    if (notation[at] == ' ') {
      ++at;
      continue;
    }
    const std::string name(1, notation[at++]);
    std::optional<tabs::GroupId> group;
    // The cast matters because std::isdigit is undefined for negative values, which a plain char
    // can hold.
    if (at < notation.size() && std::isdigit(static_cast<unsigned char>(notation[at]))) {
      // One digit is read, so group ids in the notation run from 0 to 9.
      const tabs::GroupId id = static_cast<tabs::GroupId>(notation[at++] - '0');
      if (t.find_group(id) == nullptr) {
        t.groups.push_back(tabs::TabGroup{std::nullopt, "G" + std::to_string(id), id,
                                          static_cast<unsigned>(id), false});
        // Keeps the next id above those used by hand. After "a1 b2 c4" it is 5, so a group made
        // later cannot collide with group 4.
        t.next_group_id = std::max(t.next_group_id, id + 1);
      }
      group = id;
    }
    t.push(name, group);
  }
  // push asks for a reveal. Clearing the flag here lets a test see whether its own operation set
  // it.
  t.reveal_pending = false;
  return t;
}

// The list back in the same notation, with the active tab marked by "*".
std::string show(const Tabs& t) {
  std::string out;
  for (std::size_t i = 0; i < t.tabs.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += t.tabs[i].content;
    if (t.tabs[i].group) out += std::to_string(*t.tabs[i].group);
    if (i == t.active) out += '*';
  }
  return out;
}

// The list must not be empty, because active_tab ends the process in that case.
std::string name_of_active(const Tabs& t) {
  return t.active_tab().content;
}

TEST(Tabs, PushGivesFreshIdsActivatesAndKeepsGroupsTogether) {
  Tabs t = make("a b1 c d");
  EXPECT_EQ(show(t), "a b1 c d*");
  // Ids 0 to 3 went to a, b, c and d, so e gets 4. It lands behind b, the last member of group 1,
  // not at the end of the list.
  EXPECT_EQ(t.push("e", 1), 4u);
  EXPECT_EQ(show(t), "a b1 e1* c d");
  EXPECT_TRUE(t.reveal_pending);
  EXPECT_EQ(t.find_group(1)->last_active, 4u);
  t.push("f", 42);  // no such group: ungrouped
  EXPECT_EQ(show(t), "a b1 e1 c d f*");
}

TEST(Tabs, RemoveTable) {
  const struct {
    const char* notation;
    std::size_t active;
    std::size_t remove;
    const char* after;
  } cases[] = {
      {"a b c", 1, 1, "a c*"},  // the tab that followed becomes active
      {"a b c", 2, 2, "a b*"},  // the new last tab
      {"a b c", 2, 0, "b c*"},  // active follows its tab
      {"a b c", 0, 2, "a* b"}, {"a", 0, 0, ""}, {"a b", 0, 5, "a* b"},  // outside: nothing
  };
  for (const auto& c : cases) {
    // Both numbers are indexes. Removing index 0 with active 2 shifts the active index to 1, so c
    // stays the active tab.
    Tabs t = make(c.notation);
    t.active = c.active;
    t.remove(c.remove);
    EXPECT_EQ(show(t), c.after) << c.notation << " remove " << c.remove;
  }
  Tabs only = make("a");
  // Closing the last tab hands back its content and leaves active at 0, an index that no longer
  // names a tab until something is pushed.
  EXPECT_EQ(only.remove(0), "a");
  EXPECT_EQ(only.active, 0u);
  EXPECT_TRUE(only.reveal_pending);
}

TEST(Tabs, RemovingMembersClearsLastActiveAndDeletesEmptyGroups) {
  Tabs t = make("a1 b1 c");
  // make left c active. Activating b records b's id in the group, and that is the reference which
  // must go when b is removed.
  t.activate(1);
  ASSERT_EQ(t.find_group(1)->last_active, t.tabs[1].id);
  t.remove(1);
  ASSERT_NE(t.find_group(1), nullptr);
  EXPECT_EQ(t.find_group(1)->last_active, std::nullopt);
  t.remove(0);
  EXPECT_EQ(t.find_group(1), nullptr);
  EXPECT_TRUE(t.groups.empty());
}

TEST(Tabs, StripOrderExpandedAndCollapsed) {
  Tabs t = make("a b1 c1 d");
  EXPECT_EQ(t.strip_order(),
            (std::vector<StripEntry>{strip::Tab{0}, strip::GroupHeader{1}, strip::Tab{1},
                                     strip::Tab{2}, strip::Tab{3}}));
  t.find_group(1)->collapsed = true;
  // make pushed c last into the group, so last_active names c. Without the reset the entry would
  // point at index 2 instead of the first member at index 1.
  t.find_group(1)->last_active.reset();
  // No last_active: the first member stands for the group.
  EXPECT_EQ(t.strip_order(),
            (std::vector<StripEntry>{strip::Tab{0}, strip::CollapsedGroup{1, 1}, strip::Tab{3}}));
  // last_active holds a tab id, while the second number in CollapsedGroup is an index into the
  // list.
  t.find_group(1)->last_active = t.tabs[2].id;
  EXPECT_EQ(t.strip_order()[1], StripEntry(strip::CollapsedGroup{1, 2}));
  // A tab naming a group that does not exist shows as a plain tab.
  t.tabs[3].group = 9;
  EXPECT_EQ(t.strip_order().back(), StripEntry(strip::Tab{3}));
}

TEST(Tabs, ActiveStripPosition) {
  Tabs t = make("a b1 c1 d");
  t.activate(2);
  // The header takes a position of its own: a 0, header 1, b 2, c 3. Once collapsed, header and
  // members shrink to the single entry at position 1.
  EXPECT_EQ(t.active_strip_position(), 3u);
  t.find_group(1)->collapsed = true;
  EXPECT_EQ(t.active_strip_position(), 1u);
  EXPECT_EQ(Tabs{}.active_strip_position(), std::nullopt);
}

TEST(Tabs, CycleAndActivateNthWalkNavigationStops) {
  Tabs t = make("a b1 c1 d");
  t.activate(3);
  t.cycle(+1);
  EXPECT_EQ(name_of_active(t), "a");  // wraps past the end
  t.cycle(-1);
  EXPECT_EQ(name_of_active(t), "d");  // and past the start
  t.cycle(-2);
  EXPECT_EQ(name_of_active(t), "b");  // headers are no stops
  t.cycle(7);                         // 7 mod 4 = 3 stops on
  EXPECT_EQ(name_of_active(t), "a");

  // Collapsed: one stop, which activates the last active member...
  t.activate(2);
  // The group is collapsed after c was activated, so c is the member remembered when the active
  // tab moves on to a.
  t.find_group(1)->collapsed = true;
  t.activate(0);
  t.cycle(+1);
  EXPECT_EQ(name_of_active(t), "c");
  t.cycle(+1);
  EXPECT_EQ(name_of_active(t), "d");
  // ...or the first member once that one has gone.
  t.remove(2);
  t.activate(0);
  t.cycle(+1);
  EXPECT_EQ(name_of_active(t), "b");

  Tabs five = make("a b c d e");
  five.activate(1);
  // Stops count from 0, so five tabs have stops 0 to 4, and a number past them leaves the active
  // tab alone.
  five.activate_nth(8);
  EXPECT_EQ(name_of_active(five), "b");
  five.activate_nth(4);
  EXPECT_EQ(name_of_active(five), "e");
  Tabs grouped = make("a b1 c1 d");
  grouped.find_group(1)->collapsed = true;
  // The collapsed group counts as one stop: a is 0, the group 1 and d 2.
  grouped.activate_nth(2);
  EXPECT_EQ(name_of_active(grouped), "d");
}

// Drops on the strip of "a b1 c1 d" (positions: 0 a, 1 header, 2 b, 3 c, 4 d, 5 end).
TEST(Tabs, DropActionTable) {
  // drop_action is const, so one list serves all the rows.
  const Tabs t = make("a b1 c1 d");
  using tabs::DragItem;
  using tabs::DropTarget;
  namespace drag = tabs::drag;
  namespace drop = tabs::drop;
  // drop::Slot counts strip positions, headers included, but the messages use list indexes.
  // Dragging a to slot 5 means the end of the list, index 4, and becomes MoveTab{0, 3} because a
  // is taken out first. A group's destination is not reduced in that way: slot 5 gives
  // MoveGroup{1, 4}. Slot 4 for c keeps index 2 but yields Ungroup, since the place is the same
  // and only the membership changes.
  const struct {
    const char* what;
    DragItem dragged;
    std::optional<DropTarget> target;
    std::optional<tabs::TabsMessage> result;
  } cases[] = {
      {"no target", drag::Tab{0}, std::nullopt, std::nullopt},
      {"onto itself", drag::Tab{0}, drop::Tab{0}, std::nullopt},
      {"onto a tab outside", drag::Tab{0}, drop::Tab{9}, std::nullopt},
      {"dragged outside", drag::Tab{9}, drop::Tab{0}, std::nullopt},
      {"onto an ungrouped tab", drag::Tab{0}, drop::Tab{3},
       msg::GroupTabs{t.tabs[3].id, t.tabs[0].id}},
      {"onto a member", drag::Tab{0}, drop::Tab{2}, msg::JoinGroup{true, 2, 0, 1}},
      {"onto its own group's header", drag::Tab{1}, drop::GroupHeader{1}, std::nullopt},
      {"onto a missing header", drag::Tab{0}, drop::GroupHeader{7}, std::nullopt},
      {"onto a header", drag::Tab{3}, drop::GroupHeader{1}, msg::JoinGroup{false, 0, 3, 1}},
      {"first member before the header", drag::Tab{1}, drop::Slot{1},
       msg::Ungroup{t.tabs[1].id, 1}},
      {"first member after the header", drag::Tab{1}, drop::Slot{2}, msg::Ungroup{t.tabs[1].id, 1}},
      {"member after the group", drag::Tab{1}, drop::Slot{4}, msg::Ungroup{t.tabs[1].id, 2}},
      {"last member after the group", drag::Tab{2}, drop::Slot{4}, msg::Ungroup{t.tabs[2].id, 2}},
      {"into its own gap", drag::Tab{0}, drop::Slot{0}, std::nullopt},
      {"into the gap after itself", drag::Tab{0}, drop::Slot{1}, std::nullopt},
      {"to the end", drag::Tab{0}, drop::Slot{5}, msg::MoveTab{0, 3}},
      {"last to the front", drag::Tab{3}, drop::Slot{0}, msg::MoveTab{3, 0}},
      {"between members", drag::Tab{3}, drop::Slot{3}, msg::MoveTab{3, 2}},
      {"group onto a tab", drag::Group{1}, drop::Tab{0}, std::nullopt},
      {"group onto its own gap", drag::Group{1}, drop::Slot{1}, std::nullopt},
      {"group inside itself", drag::Group{1}, drop::Slot{3}, std::nullopt},
      {"group right after itself", drag::Group{1}, drop::Slot{4}, std::nullopt},
      {"group to the end", drag::Group{1}, drop::Slot{5}, msg::MoveGroup{1, 4}},
      {"group to the front", drag::Group{1}, drop::Slot{0}, msg::MoveGroup{1, 0}},
      {"missing group", drag::Group{8}, drop::Slot{0}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(t.drop_action(c.dragged, c.target), c.result) << c.what;
}

TEST(Tabs, UpdateTable) {
  // JoinGroup holds a flag for a target tab, the target's id, the dragged id and the group.
  // GroupTabs holds target, then dragged, and the dragged tab lands right behind the target: {3,
  // 0} gives "b c d0* a0". The new group is 0 because make used no group ids there. Unknown ids
  // and indexes outside the list change nothing.
  const struct {
    const char* notation;
    tabs::TabsMessage message;
    const char* after;
  } cases[] = {
      {"a b1 c1 d", msg::MoveTab{0, 1}, "b1 a1 c1 d*"},  // into the middle: joins
      {"a b1 c1 d", msg::MoveTab{3, 2}, "a b1 d1* c1"},
      {"a b1 c d", msg::MoveTab{1, 3}, "a c d* b"},    // the only member leaves: group gone
      {"a b1 c1 d", msg::MoveTab{2, 3}, "a b1 d* c"},  // past the end of its group: leaves it
      {"a b1 c1 d", msg::MoveTab{1, 1}, "a b1 c1 d*"},
      {"a b1 c1 d", msg::MoveTab{1, 9}, "a b1 c1 d*"},
      {"a b1 c1 d", msg::Ungroup{1, 0}, "b a c1 d*"},
      {"a b1 c1 d", msg::Ungroup{99, 0}, "a b1 c1 d*"},
      {"a b1 c1 d", msg::JoinGroup{false, 0, 3, 1}, "a b1 c1 d1*"},
      {"a b1 c1 d", msg::JoinGroup{true, 1, 0, 1}, "b1 a1 c1 d*"},
      {"a b1 c1 d", msg::JoinGroup{true, 1, 2, 1}, "a b1 c1 d*"},   // c after b: already there
      {"a b1 c1 d", msg::JoinGroup{true, 0, 3, 1}, "a b1 c1 d1*"},  // target not a member: last
      {"a b1 c1 d", msg::JoinGroup{false, 0, 3, 5}, "a b1 c1 d*"},  // no members
      {"a b1 c1 d", msg::JoinGroup{false, 0, 9, 1}, "a b1 c1 d*"},
      {"a b c d", msg::GroupTabs{0, 3}, "a0 d0* b c"},
      {"a b c d", msg::GroupTabs{3, 0}, "b c d0* a0"},
      {"a b c d", msg::GroupTabs{1, 1}, "a b c d*"},
      {"a b c d", msg::GroupTabs{1, 77}, "a b c d*"},
      {"a b1 c1 d e", msg::MoveGroup{1, 5}, "a d e* b1 c1"},
      {"a b c1 d1", msg::MoveGroup{1, 0}, "c1 d1* a b"},
      {"a1 b1 c d2 e2", msg::MoveGroup{1, 4},
       "c a1 b1 d2 e2*"},  // between members of another: before it
      {"a1 b1 c d2 e2", msg::MoveGroup{1, 1}, "a1 b1 c d2 e2*"},
      {"a b", msg::MoveGroup{4, 0}, "a b*"},
  };
  for (const auto& c : cases) {
    Tabs t = make(c.notation);
    t.update(c.message);
    // The index of the message variant is printed because the messages themselves have no readable
    // text here.
    EXPECT_EQ(show(t), c.after) << c.notation << " / message " << c.message.index();
  }
}

TEST(Tabs, GroupTabsNamesAndColoursTheNewGroup) {
  Tabs t = make("a1 b2 c4 d e");
  // make sets each colour slot to the group's id. These values occupy 0, 1 and 3 instead, so the
  // lowest free slot, 2, lies in a gap.
  t.find_group(4)->color_slot = 3;
  t.find_group(1)->color_slot = 0;
  t.find_group(2)->color_slot = 1;
  t.update(msg::GroupTabs{t.tabs[3].id, t.tabs[4].id});
  const tabs::TabGroup& made = t.groups.back();
  EXPECT_EQ(made.color_slot, 2u);
  // The name counts groups, three existing and one new, while the id comes from next_group_id,
  // which make had left at 5.
  EXPECT_EQ(made.name, "Group 4");
  EXPECT_EQ(made.id, 5u);
  EXPECT_FALSE(made.collapsed);
  EXPECT_EQ(made.last_active, std::nullopt);
  EXPECT_EQ(t.next_group_id, 6u);

  // The dragged tab's old group disappears when it was the last member.
  Tabs u = make("a1 b c");
  u.update(msg::GroupTabs{u.tabs[2].id, u.tabs[0].id});
  EXPECT_EQ(show(u), "b c2* a2");
  EXPECT_EQ(u.groups.size(), 1u);
  // a was the only member of group 1, so that group goes before the new one is named, and the
  // count starts again at 1. The id does not: the new group is 2.
  EXPECT_EQ(u.groups[0].name, "Group 1");
}

TEST(Tabs, MoveTabKeepsTheActiveTabByPosition) {
  Tabs t = make("a b c d e");
  t.activate(2);
  // The destination is the index after the tab has been taken out, so a ends at index 3. The
  // active index drops from 2 to 1 to stay with c.
  t.update(msg::MoveTab{0, 3});
  EXPECT_EQ(show(t), "b c* d a e");
  t.update(msg::MoveTab{4, 0});
  EXPECT_EQ(show(t), "e b c* d a");
  // Here the active tab itself moves, and the active index goes with it from 2 to 4.
  t.update(msg::MoveTab{2, 4});
  EXPECT_EQ(show(t), "e b d a c*");
}

TEST(Tabs, NormaliseGathersMembersWhereTheGroupStarted) {
  Tabs t = make("a b c d");
  t.groups.push_back(tabs::TabGroup{std::nullopt, "x", 7, 0, false});
  // Writing the field directly skips the placement push would do, leaving b and d in one group
  // with c between them. normalise then moves d up to b and shifts the active c from index 2 to 3.
  t.tabs[1].group = 7;
  t.tabs[3].group = 7;
  t.activate(2);
  t.normalise();
  EXPECT_EQ(show(t), "a b7 d7 c*");
  EXPECT_EQ(t.group_span(7), (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_EQ(t.group_span(8), std::nullopt);
}

TEST(Tabs, SnapshotAndRestore) {
  Tabs t = make("a b1 c1 d2 e2");
  t.activate(2);
  const auto snapshot = t.grouping_snapshot();
  t.ungroup_all();
  EXPECT_EQ(show(t), "a b c* d e");
  EXPECT_TRUE(t.groups.empty());

  // The higher index goes first, since removing index 3 before it would shift e down.
  t.remove(4);
  t.remove(3);  // every member of group 2 closed
  t.push("f");
  t.update(msg::MoveTab{3, 0});
  // Membership is matched by tab identity, not by index: f at the front has moved a, b and c up by
  // one, yet b and c return to group 1. f was unknown to the snapshot and stays ungrouped, and
  // group 2 is not recreated without members.
  t.restore_grouping(snapshot);
  EXPECT_EQ(show(t), "f* a b1 c1");
  ASSERT_EQ(t.groups.size(), 1u);
  EXPECT_EQ(t.groups[0].id, 1u);
  EXPECT_EQ(t.groups[0].last_active, t.tabs[3].id);

  Tabs u = make("a1 b1");
  u.activate(1);
  const auto s2 = u.grouping_snapshot();
  u.remove(1);
  // c gets a fresh id. If it took over the id of the closed b, the restore would put it in the
  // group as the last active member.
  u.push("c");
  u.restore_grouping(s2);
  EXPECT_EQ(u.groups[0].last_active, std::nullopt);  // named a tab that is gone
}

TEST(TabsDeathTest, ActiveTabOfAnEmptyListIsABrokenInvariant) {
  Tabs empty;
  // The call runs in a child process, and the text is matched against what that process prints on
  // its error output.
  EXPECT_DEATH((void)empty.active_tab(), "an editor window has an active tab");
}

}  // namespace tabs_test

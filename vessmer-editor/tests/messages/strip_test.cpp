// The tab strip's messages: selecting and dropping, groups, the colour popup, renaming in
// the strip, closing tabs and scrolling the strip.
#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/src/app/messages/strip_messages.hpp"
#include "vessmer-editor/tests/messages/support.hpp"

namespace messages_test {
namespace strip_test {

// Tabs 0 to 3; tabs 1 and 2 form the one group.
EditorApp strip_window() {
  // Tab 0 is the window's own unnamed buffer, and a.s, b.s and c.s follow as tabs 1 to 3. The last
  // call puts tab 0 in front, so tests that expect another active tab see a real change.
  EditorApp app = window();
  for (const char* name : {"/src/a.s", "/src/b.s", "/src/c.s"}) open_tab(app, Path(name));
  app.tabs.update(tabs::message::GroupTabs{app.tabs.tabs[1].id, app.tabs.tabs[2].id});
  app.tabs.activate(0);
  return app;
}

// The strip as ids and memberships, in list order.
std::vector<std::pair<TabId, std::optional<tabs::GroupId>>> layout(const EditorApp& app) {
  // Holding id and group together shows a move within the strip as well as a tab joining or
  // leaving a group.
  std::vector<std::pair<TabId, std::optional<tabs::GroupId>>> out;
  for (const auto& tab : app.tabs.tabs) out.emplace_back(tab.id, tab.group);
  return out;
}

tabs::GroupId only_group(const EditorApp& app) {
  // EXPECT is used because ASSERT can only stand in a function returning void. If there is no
  // group at all, at(0) throws instead of reading past the end.
  EXPECT_EQ(app.tabs.groups.size(), 1u);
  return app.tabs.groups.at(0).id;
}

TEST(StripSelect, ActivatesAndArmsATabDrag) {
  EditorApp app = strip_window();
  // Set before the press, because the drag takes its starting point from the pointer position at
  // that moment.
  app.pointer_position = {40, 12};
  run(app, message::SelectTab{3});
  EXPECT_EQ(app.tabs.active, 3u);
  ASSERT_TRUE(app.drag.has_value());
  EXPECT_EQ(std::get<tabs::drag::Tab>(app.drag->item).index, 3u);
  EXPECT_FLOAT_EQ(app.drag->at.x, 40);

  // The first drag is removed so that the check below can tell whether the next message arms a new
  // one. Index 4 is one past the last tab and must neither activate nor arm anything.
  app.drag.reset();
  run(app, message::SelectTab{4});
  EXPECT_EQ(app.tabs.active, 3u);
  EXPECT_FALSE(app.drag.has_value());
}

TEST(StripSelect, GroupPressArmsAGroupDrag) {
  const struct {
    bool activate;
    bool real_group;
    std::size_t active;
    // A press on a real group arms the drag whether or not it also activates tab 2. An unknown
    // group does neither, even when activation is asked for: tab 0 stays in front.
    bool drags;
  } cases[] = {{true, true, 2, true}, {false, true, 0, true}, {true, false, 0, false}};
  for (const auto& c : cases) {
    EditorApp app = strip_window();
    const tabs::GroupId group = c.real_group ? only_group(app) : 99;
    run(app, message::GroupPressed{c.activate, 2, group});
    EXPECT_EQ(app.tabs.active, c.active);
    ASSERT_EQ(app.drag.has_value(), c.drags);
    if (c.drags) {
      EXPECT_EQ(std::get<tabs::drag::Group>(app.drag->item).group, group);
    }
  }
}

TEST(StripDrop, ReleaseAppliesTheDropAndPersistsOnlyAChange) {
  const struct {
    const char* what;
    // The dragged tab is given by index. For drops on a tab or into a gap the target's number is a
    // strip position too, while a group target holds a group id.
    std::size_t dragged;
    StripDropTarget target;
    bool changes;
  } cases[] = {
      {"onto itself", 0, {kDropOnTab, 0}, false},
      {"into its own gap", 0, {kDropBeforeItem, 0}, false},
      {"onto an ungrouped tab", 0, {kDropOnTab, 3}, true},
      {"onto the group header", 3, {kDropOnGroup, 0}, true},
      {"to the end", 0, {kDropBeforeItem, 99}, true},
      {"of an unknown kind", 0, {7, 1}, false},
  };
  for (const auto& c : cases) {
    EditorApp app = strip_window();
    StripDropTarget target = c.target;
    // The group's id is known only after the window is built, so it replaces the number from the
    // table here.
    if (target.kind == kDropOnGroup) target.id = only_group(app);
    const auto before = layout(app);
    run(app, message::SelectTab{c.dragged});
    run(app, message::DropTargetEntered{target.kind, target.id});
    // Cleared after the drag is set up, so the flag reflects the release alone.
    app.config_dirty = false;
    EXPECT_EQ(end_strip_drag(app), c.changes) << c.what;
    EXPECT_EQ(app.config_dirty, c.changes) << c.what;
    // Drag and target must go even when the drop changes nothing, or the next release could act on
    // what was left behind.
    EXPECT_FALSE(app.drag.has_value());
    EXPECT_FALSE(app.drop_target.has_value());
    // Ties the returned value to the real strip. Position 99 lies past the end and still moves tab
    // 0 to the last place, while the gap before item 0 is where tab 0 already stands.
    EXPECT_EQ(layout(app) != before, c.changes) << c.what;
  }
  EditorApp app = strip_window();
  run(app, message::DropTargetEntered{kDropOnTab, 3});
  EXPECT_FALSE(end_strip_drag(app)) << "no drag, no drop";
  EXPECT_FALSE(app.drop_target.has_value());
}

TEST(StripDrop, LeavingAnotherTargetKeepsTheRecordedOne) {
  EditorApp app = strip_window();
  // A target is cleared only by a leave that matches it in both kind and number. The first leave
  // below differs in number, the second in kind. If entering a new target is reported before
  // leaving the old one, clearing on each leave would lose the new target.
  run(app, message::DropTargetEntered{kDropOnTab, 2});
  run(app, message::DropTargetLeft{kDropOnTab, 1});
  run(app, message::DropTargetLeft{kDropOnGroup, 2});
  EXPECT_EQ(app.drop_target, (StripDropTarget{kDropOnTab, 2}));
  run(app, message::DropTargetLeft{kDropOnTab, 2});
  EXPECT_FALSE(app.drop_target.has_value());
}

TEST(StripGroups, CollapseAndUngroupPersist) {
  EditorApp app = strip_window();
  const tabs::GroupId group = only_group(app);
  EXPECT_TRUE(persists(app, message::ToggleGroupCollapsed{group}));
  EXPECT_TRUE(app.tabs.find_group(group)->collapsed);
  // No group has this id, so the message must not flip the collapsed state of the one that exists.
  run(app, message::ToggleGroupCollapsed{group + 5});
  EXPECT_TRUE(app.tabs.find_group(group)->collapsed);
  run(app, message::ToggleGroupCollapsed{group});
  EXPECT_FALSE(app.tabs.find_group(group)->collapsed);

  EXPECT_TRUE(persists(app, message::UngroupAllTabs{}));
  EXPECT_TRUE(app.tabs.groups.empty());
  // The tabs' own memberships have to go along with the group list, otherwise a tab would refer to
  // a group that is no longer there.
  for (const auto& tab : app.tabs.tabs) EXPECT_FALSE(tab.group.has_value());
}

// The popup's keys end in a slot: entry 0 means no colour, entry n slot n - 1.
TEST(ColourPopup, KeysPickTheSlot) {
  struct Case {
    const char* what;
    bool group;
    std::optional<unsigned> before;  // the tab's colour, or the group's slot
    // Steps are relative and run in order. From slot 1 the popup opens on entry 2, and two steps
    // of -1 reach entry 0, no colour. A step of 100 is refused whole rather than cut to the last
    // entry, so the +1 after it goes from entry 0 to entry 1, slot 0.
    std::vector<std::int64_t> moves;
    std::optional<unsigned> after;  // none: the tab has no colour
  };
  const std::vector<Case> cases{
      {"tab: accept as opened", false, 2, {}, 2},
      {"tab: down one", false, std::nullopt, {1}, 0},
      {"tab: back to no colour", false, 1, {-1, -1}, std::nullopt},
      {"tab: -1 on entry 0 stays", false, std::nullopt, {-1}, std::nullopt},
      {"tab: jumps past the end are refused", false, std::nullopt, {100, 1}, 0},
      {"group: up one", true, 3, {-1}, 2},
      {"group: entry 0 gives the lowest free slot", true, 2, {-3}, 0},
  };
  for (const auto& c : cases) {
    EditorApp app = strip_window();
    const tabs::GroupId group = only_group(app);
    const TabId tab = app.tabs.tabs[3].id;
    if (c.group) {
      // Group cases must give a slot both before and after, since these values are read without a
      // check and reading an empty optional is undefined.
      app.tabs.find_group(group)->color_slot = *c.before;
    } else if (c.before) {
      app.tab_colours[tab] = *c.before;
    }
    run(app, message::OpenColorPicker{c.group ? kColourGroup : kColourTab, c.group ? group : tab});
    ASSERT_TRUE(app.colour_picker.has_value()) << c.what;
    // The popup opens on the present colour: slot 2 is entry 3, and a tab without a colour starts
    // on entry 0.
    EXPECT_EQ(app.colour_picker->entry, c.before ? *c.before + 1 : 0u) << c.what;
    for (const auto step : c.moves) run(app, message::ColorPickerMove{step});
    // Accepting persists even when the entry was never moved, as in the first case.
    EXPECT_TRUE(persists(app, message::ColorPickerAccept{})) << c.what;
    EXPECT_FALSE(app.colour_picker.has_value()) << c.what;
    if (c.group) {
      // A group does not go without a slot: its entry 0 takes the lowest free one. In the last
      // case slot 2 opens on entry 3, -3 leads to entry 0, and the result is slot 0.
      EXPECT_EQ(app.tabs.find_group(group)->color_slot, *c.after) << c.what;
    } else if (c.after) {
      EXPECT_EQ(app.tab_colours.at(tab), *c.after) << c.what;
    } else {
      // No colour means that the tab has no entry in the map, not that a special value is stored.
      EXPECT_FALSE(app.tab_colours.contains(tab)) << c.what;
    }
  }
}

TEST(ColourPopup, TheLastEntryIsTheLastSlotOfItsPalette) {
  for (const bool group : {false, true}) {
    EditorApp app = strip_window();
    const std::uint64_t id = group ? only_group(app) : app.tabs.tabs[0].id;
    run(app, message::OpenColorPicker{group ? kColourGroup : kColourTab, id});
    // Tabs and groups draw from separate palettes, so the upper bound depends on what the popup
    // was opened for.
    const std::size_t slots = group ? app.theme.group_colors.size() : app.theme.tab_palette.size();
    ASSERT_GT(slots, 0u);
    // Both numbers are made signed before the subtraction, which could otherwise wrap around. The
    // one jump lands exactly on the last entry; with 8 slots and entry 0 it would be +8.
    run(app, message::ColorPickerMove{static_cast<std::int64_t>(slots) -
                                      static_cast<std::int64_t>(app.colour_picker->entry)});
    EXPECT_EQ(app.colour_picker->entry, slots);
    run(app, message::ColorPickerMove{1});
    EXPECT_EQ(app.colour_picker->entry, slots) << "+1 on the last entry stays";
  }
}

TEST(ColourPopup, OpensOnlyForWhatExistsAndClosesWithoutChanges) {
  EditorApp app = strip_window();
  run(app, message::OpenColorPicker{kColourTab, 999});
  run(app, message::OpenColorPicker{kColourGroup, 999});
  // The id is a real tab's, but kind 5 is neither tab nor group, so no popup may open.
  run(app, message::OpenColorPicker{5, app.tabs.tabs[0].id});
  EXPECT_FALSE(app.colour_picker.has_value());
  // Without an open popup, moving and accepting are ignored, and accepting must not persist.
  run(app, message::ColorPickerMove{1});
  EXPECT_FALSE(persists(app, message::ColorPickerAccept{}));

  app.pointer_position = {120, 8};
  run(app, message::OpenColorPicker{kColourTab, app.tabs.tabs[0].id});
  ASSERT_TRUE(app.colour_picker.has_value());
  EXPECT_FLOAT_EQ(app.colour_picker->at.x, 120);
  // Closing leaves the tab's colour alone and persists nothing, unlike ColorPickerAccept.
  EXPECT_FALSE(persists(app, message::CloseColorPicker{}));
  EXPECT_FALSE(app.colour_picker.has_value());
  EXPECT_TRUE(app.tab_colours.empty());
}

TEST(StripRename, BeginFocusesTheFieldWithItsTextSelected) {
  const struct {
    const char* what;
    std::uint8_t kind;
    int tab;  // index of the tab renamed, or -1 for the group
    std::optional<std::string> draft;
  } cases[] = {
      {"a file tab", 1, 1, "a.s"},
      {"an unnamed buffer", 1, 0, std::nullopt},
      {"the group", 0, -1, "Group 1"},
  };
  for (const auto& c : cases) {
    EditorApp app = strip_window();
    const std::uint64_t id = c.tab < 0 ? only_group(app) : app.tabs.tabs[c.tab].id;
    LoopRunner loop;
    // The runner carries out the returned task on its stand-alone widgets. Its field accepts
    // select_all only while focused, so the check on all_selected also proves that focusing comes
    // first.
    const auto messages = loop.run(step(app, message::BeginStripRename{c.kind, id}));
    EXPECT_TRUE(messages.empty());
    // A buffer without a file has no name to edit: no rename starts and the field is left
    // unselected.
    ASSERT_EQ(app.rename.has_value(), c.draft.has_value()) << c.what;
    EXPECT_EQ(loop.widget("editor-strip-rename").all_selected, c.draft.has_value()) << c.what;
    if (c.draft) {
      EXPECT_EQ(app.rename->draft, *c.draft) << c.what;
      EXPECT_EQ(app.rename->kind, c.kind);
      EXPECT_EQ(app.rename->id, id);
    }
  }
  EditorApp app = strip_window();
  // For an unknown group or tab the message returns no task, so focus does not move to a field
  // that is not open.
  EXPECT_TRUE(step(app, message::BeginStripRename{0, 999}).is_none());
  EXPECT_TRUE(step(app, message::BeginStripRename{1, 999}).is_none());
  focused_document_mut(app).page_name = "Manual";
  EXPECT_TRUE(step(app, message::BeginStripRename{1, app.tabs.tabs[0].id}).is_none());
  EXPECT_FALSE(app.rename.has_value());
}

TEST(StripRename, InvalidFileNameBytesShowAsReplacement) {
  EditorApp app = window();
  // The byte 0xFF cannot occur in UTF-8. The draft has to be valid text, so U+FFFD, encoded as EF
  // BF BD, takes its place.
  const TabId tab = open_tab(app, Path(std::string("/src/b\xff.s")));
  run(app, message::BeginStripRename{1, tab});
  ASSERT_TRUE(app.rename.has_value());
  EXPECT_EQ(app.rename->draft, "b\xEF\xBF\xBD.s");
}

TEST(StripRename, TypeThenCommitOrCancel) {
  EditorApp app = strip_window();
  const tabs::GroupId group = only_group(app);
  run(app, message::StripRenameInput{"lost"});
  EXPECT_FALSE(app.rename.has_value()) << "no field open: the text is dropped";

  run(app, message::BeginStripRename{0, group});
  // Typing changes only the draft; the group's name follows on commit. That is why "Music",
  // cancelled below, leaves "Sprites" standing.
  run(app, message::StripRenameInput{"Sprites"});
  EXPECT_TRUE(persists(app, message::CommitStripRename{}));
  EXPECT_EQ(app.tabs.find_group(group)->name, "Sprites");
  EXPECT_FALSE(app.rename.has_value());

  run(app, message::BeginStripRename{0, group});
  run(app, message::StripRenameInput{"Music"});
  run(app, message::CancelStripRename{});
  EXPECT_FALSE(app.rename.has_value());
  EXPECT_EQ(app.tabs.find_group(group)->name, "Sprites");

  run(app, message::BeginStripRename{0, group});
  // Set directly so that both renames are open at once, since CancelRenames must end the strip's
  // and the workspace's.
  app.workspace_rename = "Demo";
  run(app, message::CancelRenames{});
  EXPECT_FALSE(app.rename.has_value());
  EXPECT_FALSE(app.workspace_rename.has_value());
}

TEST(StripTabs, NewAndClose) {
  EditorApp app = strip_window();
  run(app, message::NewTab{});
  ASSERT_EQ(app.tabs.tabs.size(), 5u);
  EXPECT_EQ(app.tabs.active, 4u);
  EXPECT_FALSE(focused_document(app).path.has_value());

  // The id is noted because closing index 3 moves the new tab from index 4 into its place, so the
  // index would then name another tab.
  const TabId closing = app.tabs.tabs[3].id;
  run(app, message::CloseTab{5});
  EXPECT_EQ(app.tabs.tabs.size(), 5u) << "an index equal to the count closes nothing";
  run(app, message::CloseTab{3});
  EXPECT_EQ(app.tabs.tabs.size(), 4u);
  EXPECT_FALSE(app.tabs.index_of(closing).has_value());
}

TEST(StripScroll, ButtonsScrollAndAutoScrollStopsOnlyForItsSpeed) {
  EditorApp app = strip_window();
  // One runner serves both steps because its widget keeps the offset between them: -60 + 25 = -35.
  LoopRunner loop;
  static_cast<void>(loop.run(step(app, message::ScrollTabStrip{-60})));
  static_cast<void>(loop.run(step(app, message::ScrollTabStrip{25})));
  EXPECT_FLOAT_EQ(loop.widget("editor-tab-strip").scrolled.x, -35);
  EXPECT_FLOAT_EQ(loop.widget("editor-tab-strip").scrolled.y, 0);

  // The steps share one window, so each starts from the speed the last one left. Stopping -2 while
  // 4 runs changes nothing, and neither does stopping 4 once -2 has taken over. An edge left late
  // thus cannot halt the scrolling begun at the other edge.
  const struct {
    float speed;
    bool active;
    std::optional<float> after;
  } steps[] = {{4, true, 4}, {-2, false, 4}, {-2, true, -2}, {4, false, -2}, {-2, false, {}}};
  for (const auto& s : steps) {
    run(app, message::StripAutoScroll{s.speed, s.active});
    EXPECT_EQ(app.strip_auto_scroll, s.after) << s.speed << " " << s.active;
  }
}

}  // namespace strip_test
}  // namespace messages_test

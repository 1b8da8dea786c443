// The rules around the menu commands: what a host tab or a leased document still runs, how
// saves are refused, and the edge cases of single commands and of the pane commands.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/io/refusals.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-editor/tests/menu/menu_world.hpp"

namespace menu_test {
namespace menu_rules_test {

// Picks menu commands by id in a fresh World and checks what they leave behind in tabs, panes,
// documents, status, clipboard and pickers. This predicate splits ids 0 to 75 for the gate tests:
// the ids it rejects, 3 to 5, 25 to 58 and 74, must do nothing on a leased document or a host tab,
// and a sample of the accepted ones must still act. Tests that compare with a baseline change the
// world first, retake w.before and then pick, since World takes its own baseline at construction.
// The later groups cover refused saves, single commands, tab groups and panes.
bool runs_while_held(std::uint8_t id) {
  return id <= 2 || (id >= 6 && id <= 24) || (id >= 59 && id <= 73) || id == 75;
}

TEST(MenuGate, LeasedDocumentRunsOnlyWindowCommands) {
  for (std::uint8_t id = 0; id <= 75; ++id) {
    if (runs_while_held(id)) continue;
    SCOPED_TRACE(int(id));
    World w(Kind::Text);
    // The lease is on the folder that holds /tmp/menu-test/a.txt, so the document is held through
    // its parent and not by its own name.
    external_write::set_leases(w.app, {Path("/tmp/menu-test")});
    w.before = w.snapshot();
    w.pick(id);
    EXPECT_TRUE(w.unchanged()) << w.snapshot();
  }
}

TEST(MenuGate, HostTabRunsOnlyWindowCommands) {
  for (std::uint8_t id = 0; id <= 75; ++id) {
    if (runs_while_held(id)) continue;
    SCOPED_TRACE(int(id));
    World w(Kind::Text);
    (void)open_host_tab(w.app, "files", "Files");
    // The host tab raised the tab count from two to three and took focus, so the baseline is
    // retaken here. The snapshot still reads the panes of tab 0, which means the text document
    // behind the host tab is what gets compared.
    w.before = w.snapshot();
    w.pick(id);
    EXPECT_TRUE(w.unchanged()) << w.snapshot();
    EXPECT_EQ(w.app.tabs.active, 2u);
  }
}

TEST(MenuGate, WindowCommandsStillRunWhileHeld) {
  struct Case {
    std::uint8_t id;
    bool (*ran)(const EditorApp&);
  };
  // The world has three tabs here, with tab 2 active and font size 17, so a count of 4, an active
  // index of 0 or a size of 18 can only come from the command.
  const Case cases[] = {
      {1, [](const EditorApp& app) { return app.tabs.tabs.size() == 4; }},
      {59, [](const EditorApp& app) { return app.font_size == 18; }},
      {63, [](const EditorApp& app) { return app.help_open; }},
      {67, [](const EditorApp& app) { return app.tabs.active == 0; }},
      {0, [](const EditorApp& app) { return app.host_request.has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.id));
    World w(Kind::Text);
    (void)open_host_tab(w.app, "files", "Files");
    w.pick(c.id);
    EXPECT_TRUE(c.ran(w.app));
  }
}

TEST(MenuGate, ClosePaneOnHostTabAsksTheHost) {
  World w(Kind::Text);
  (void)open_host_tab(w.app, "files", "Files");
  w.pick(6);
  ASSERT_TRUE(w.app.host_request.has_value());
  const auto* close = std::get_if<host_request::CloseHostTab>(&*w.app.host_request);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->key, "files");
  EXPECT_EQ(w.app.tabs.tabs.size(), 3u);
}

TEST(SaveRefusals, SaveAndSaveAsTones) {
  struct Case {
    const char* name;
    void (*setup)(EditorDocument&);
    editor_io::DocumentRefusal refusal;
    std::uint8_t save_tone;
  };
  const Case cases[] = {
      {"still loading", [](EditorDocument& d) { d.load_state = load_state::Loading{}; },
       editor_io::DocumentRefusal::StillLoading, kToneAttention},
      {"never loaded", [](EditorDocument& d) { d.load_state = load_state::Failed{"gone"}; },
       editor_io::DocumentRefusal::NeverLoaded, kToneFailure},
      {"read-only", [](EditorDocument& d) { d.read_only = true; },
       editor_io::DocumentRefusal::ReadOnly, kToneAttention},
      {"save running", [](EditorDocument& d) { d.save_state = save_state::Running{7}; },
       editor_io::DocumentRefusal::SaveRunning, kToneAttention},
  };
  for (const Case& c : cases) {
    for (const std::uint8_t id : {std::uint8_t{4}, std::uint8_t{5}}) {
      SCOPED_TRACE(std::string(c.name) + (id == 4 ? " save" : " save as"));
      World w(Kind::Text);
      c.setup(w.doc());
      w.pick(id);
      // Both commands share the message of the refusal, but the tone in the table holds for id 4
      // alone: id 5 expects kToneFailure in each case.
      const StatusLine expected{editor_io::refusal_message(c.refusal),
                                id == 4 ? c.save_tone : kToneFailure};
      EXPECT_EQ(w.app.status, std::optional<StatusLine>(expected));
      EXPECT_TRUE(w.runner.pickers.empty());
      EXPECT_TRUE(w.app.save_outbox.empty());
    }
  }
}

TEST(MenuCommand, ReloadLeavesADirtyTextAlone) {
  World w(Kind::Text);
  auto& text = *w.doc().text();
  (void)text.replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "x");
  // The baseline is retaken with the x in place, so losing the unsaved edit would show as a
  // difference.
  w.before = w.snapshot();
  w.pick(3);
  EXPECT_TRUE(w.unchanged());
}

TEST(MenuCommand, CopyWorksInReadOnlyTextButCutDoesNot) {
  World copy(Kind::Text);
  copy.doc().read_only = true;
  copy.pick(28);
  EXPECT_EQ(copy.runner.clip.read(), std::optional<std::string>("two"));

  // A second world is needed because unchanged() demands an empty clipboard, and the first one now
  // holds "two". That also means a cut that copied but spared the text would fail here.
  World cut(Kind::Text);
  cut.doc().read_only = true;
  cut.before = cut.snapshot();
  cut.pick(27);
  EXPECT_TRUE(cut.unchanged());
}

TEST(MenuCommand, ReplaceOnReadOnlyTextDoesNothing) {
  World w(Kind::Text);
  w.doc().read_only = true;
  w.pick(39);
  EXPECT_FALSE(w.app.find_bar.has_value());
}

TEST(MenuCommand, UndoThenRedoBringsTheEditBack) {
  World w(Kind::Text);
  // World builds the text without its final newline and then commits that newline as one edit, so
  // undo removes exactly that character and redo restores kText.
  w.pick(25);
  EXPECT_EQ(w.text(), "one\n    two\nthree");
  w.pick(26);
  EXPECT_EQ(w.text(), kText);
}

TEST(MenuCommand, ZoomOutKeepsSubtracting) {
  World w(Kind::Text);
  for (int i = 0; i < 3; ++i) w.pick(60);
  EXPECT_EQ(w.app.font_size, 14);
}

TEST(MenuCommand, RenameFileWithoutAFileToName) {
  struct Case {
    const char* name;
    void (*setup)(EditorDocument&);
  };
  const Case cases[] = {
      {"read-only", [](EditorDocument& d) { d.read_only = true; }},
      {"git snapshot",
       [](EditorDocument& d) {
         // The snapshot carries a path of its own, yet the document's path stays unset, so there
         // is still nothing to rename.
         d.snapshot = editor_app::Snapshot{Path("/r/a.txt"), 0};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Kind::Empty);
    c.setup(w.doc());
    w.pick(74);
    EXPECT_EQ(w.app.status, std::optional<StatusLine>(
                                StatusLine{"This document has no file to rename", kToneFailure}));
    EXPECT_TRUE(w.runner.pickers.empty());
  }
}

TEST(MenuCommand, FindNextWithTheBarClosedIsVimsNInEitherKeymap) {
  for (const std::uint8_t profile : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int(profile));
    World w(Kind::Text);
    w.app.keymap_profile = profile;
    // The last search is "three" and the caret is at 11, so the next match starts at 12, where the
    // caret must land.
    w.pick(37);
    EXPECT_EQ(focused_leaf(w.app).caret().value, 12u);
  }
}

TEST(MenuCommand, FindNextWithTheBarOpenStepsItsMatches) {
  World w(Kind::Text);
  w.pick(36);  // the bar opens on "two"
  ASSERT_TRUE(w.app.find_bar.has_value());
  // Writing the query directly does not touch the stored matches, so they are recomputed by hand.
  // The letter e sits at offsets 2, 15 and 16.
  w.app.find_bar->query = "e";
  refresh_find_matches(w.app);
  ASSERT_EQ(w.app.find_bar->matches.size(), 3u);  // one, three (twice)
  w.pick(37);
  // The bar's own step, not Vim's n (which would land on the start of "three").
  ASSERT_TRUE(w.app.find_bar->current.has_value());
  EXPECT_EQ(focused_leaf(w.app).caret(), w.app.find_bar->matches[*w.app.find_bar->current].end);
}

// Group steps: a, the active index, with b tabs in all.
TEST(TabGroups, GroupWithNeighbour) {
  struct Case {
    const char* name;
    std::size_t active;
    std::uint8_t id;
    std::size_t groups;
    std::vector<std::size_t> grouped;  // indexes sharing the group, in order
  };
  // With two tabs, tab 0 has no previous and tab 1 no next neighbour; grouping does not wrap
  // round, so those picks must create no group.
  const Case cases[] = {
      {"next of the first", 0, 71, 1, {0, 1}},
      {"previous of the second", 1, 70, 1, {0, 1}},
      {"next of the last", 1, 71, 0, {}},
      {"previous of the first", 0, 70, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Kind::Text);
    w.app.tabs.activate(c.active);
    const TabId active = w.app.tabs.tabs[c.active].id;
    w.pick(c.id);
    EXPECT_EQ(w.app.tabs.groups.size(), c.groups);
    // Having a group is enough to show the tabs share one, because the line above allows a single
    // group.
    for (const std::size_t i : c.grouped) EXPECT_TRUE(w.app.tabs.tabs[i].group.has_value());
    EXPECT_EQ(w.app.tabs.tabs[w.app.tabs.active].id, active);
  }
}

TEST(TabGroups, ActiveTabJoinsTheNeighboursGroupAndLeavesIt) {
  World w(Kind::Text);
  open_blank_tab(w.app);  // three tabs: the document, two blanks
  w.app.tabs.activate(1);
  w.pick(71);  // tabs 1 and 2 form a group
  ASSERT_EQ(w.app.tabs.groups.size(), 1u);
  w.app.tabs.activate(0);
  const TabId first = w.app.tabs.tabs[0].id;
  // The neighbour is already grouped, so the count must stay at one: the tab joins that group
  // instead of starting a second.
  w.pick(71);  // the document's tab joins it
  ASSERT_EQ(w.app.tabs.groups.size(), 1u);
  for (const auto& tab : w.app.tabs.tabs) EXPECT_TRUE(tab.group.has_value());

  // The index is looked up again because joining may have moved the tab.
  w.app.tabs.activate(*w.app.tabs.index_of(first));
  w.pick(72);
  // All three tabs were in the group, so the place after its last member is the end of the strip.
  EXPECT_EQ(w.app.tabs.tabs.back().id, first);  // out of the group, after its last member
  EXPECT_FALSE(w.app.tabs.tabs.back().group.has_value());
  EXPECT_EQ(w.app.tabs.tabs[w.app.tabs.active].id, first);
}

TEST(TabGroups, TabColourOfAGroupedTabIsTheGroups) {
  World w(Kind::Text);
  w.pick(71);
  ASSERT_EQ(w.app.tabs.groups.size(), 1u);
  w.pick(75);
  ASSERT_TRUE(w.app.colour_picker.has_value());
  EXPECT_EQ(w.app.colour_picker->kind, 1);
  EXPECT_EQ(w.app.colour_picker->id, w.app.tabs.groups[0].id);
}

TEST(PaneCommands, SplittingTwiceNestsInTheFirstLeafAndKeepsFocus) {
  World w(Kind::Text);
  const PaneId old = focused_leaf(w.app).id;
  w.pick(43);
  // Focus is still on the original leaf after the first split, so the second one divides that
  // leaf: left-right at the root, top-bottom inside its first child.
  w.pick(44);
  const PaneTree& tree = *w.app.tabs.tabs[0].content.tree();
  const auto* root = std::get_if<panel::Split<EditorPane>>(&tree.node);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->axis, panel::Axis::LeftRight);
  const auto* inner = std::get_if<panel::Split<EditorPane>>(&root->first->node);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->axis, panel::Axis::TopBottom);
  std::vector<PaneId> ids;
  panel::collect_leaf_ids(tree, ids);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], old);
  EXPECT_EQ(w.app.tabs.tabs[0].content.focused, old);
  // The new panes show the same document with the same selection, in Normal mode.
  const EditorPane& copy = *panel::find_leaf(tree, ids[2]);
  EXPECT_EQ(copy.document, w.document);
  EXPECT_EQ(copy.caret().value, 11u);
  EXPECT_EQ(copy.anchor().value, 8u);
}

TEST(PaneCommands, CyclingPanesWraps) {
  World w(Kind::Text);
  w.pick(43);
  w.pick(43);
  std::vector<PaneId> ids;
  panel::collect_leaf_ids(*w.app.tabs.tabs[0].content.tree(), ids);
  ASSERT_EQ(ids.size(), 3u);
  std::vector<PaneId> forward;
  // Three leaves take three steps to come round: from ids[0] to ids[1], ids[2] and back to ids[0].
  // One step backward from there wraps the other way to ids[2].
  for (int i = 0; i < 3; ++i) {
    (void)run_pane_command(w.app, 3, true);
    forward.push_back(w.app.tabs.tabs[0].content.focused);
  }
  EXPECT_EQ(forward, (std::vector<PaneId>{ids[1], ids[2], ids[0]}));
  (void)run_pane_command(w.app, 3, false);
  EXPECT_EQ(w.app.tabs.tabs[0].content.focused, ids[2]);
}

TEST(PaneCommands, QuitWithUnsavedWorkAsksFirst) {
  World w(Kind::Text);
  (void)w.doc().text()->replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "x");
  w.pick(7);
  ASSERT_TRUE(w.app.pending_close.has_value());
  const auto* question = std::get_if<pending_question::Close>(&*w.app.pending_close);
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->quit);
  EXPECT_FALSE(w.runner.exited);
}

TEST(PaneCommands, PromptsDropTheOldInput) {
  World w(Kind::Text);
  w.pick(41);
  // Stands for a half-typed answer to the first prompt; opening the second must clear it, not
  // carry it over.
  w.app.small_prompt_input = "a";
  w.pick(40);
  EXPECT_EQ(w.app.small_prompt, std::optional<std::uint8_t>(0));
  EXPECT_EQ(w.app.small_prompt_input, "");
}

}  // namespace menu_rules_test
}  // namespace menu_test

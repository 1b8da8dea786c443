// Committing a group's new name and the colours of tabs and groups.
#include <gtest/gtest.h>

#include <vector>

#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/tests/app_files/fixture.hpp"

namespace strip_edits_test {

using namespace files_test;

// Checks the edits of names and colours: commit_rename stores a trimmed group name, and set_colour
// gives a slot to a group or a tab. The helper numbers its groups from 10 in the order of the
// slots and puts one new tab in each, so {0, 1, 3} makes groups 10, 11 and 12. Both calls end the
// pending state they serve, app.rename or app.colour_picker, even when the target no longer
// exists, and in that case config_dirty stays unset.
EditorApp window_with_groups(const std::vector<unsigned>& slots) {
  EditorApp app = window();
  app.persist_mode = 2;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const TabId tab = open_tab(app, add_document(app, std::nullopt));
    const tabs::GroupId id = 10 + i;
    app.tabs.groups.push_back(tabs::TabGroup{std::nullopt, "Group", id, slots[i], false});
    app.tabs.tabs[*app.tabs.index_of(tab)].group = id;
  }
  return app;
}

TEST(CommitRename, GroupTakesTheTrimmedName) {
  EditorApp app = window_with_groups({0});
  app.rename = RenameState{kRenameGroup, 10, "  Sprites \n"};
  commit_rename(app);
  EXPECT_FALSE(app.rename.has_value());
  EXPECT_EQ(app.tabs.find_group(10)->name, "Sprites");
  EXPECT_TRUE(app.config_dirty);

  EditorApp gone = window_with_groups({0});
  // No group has id 99, so the rename is dropped and group 10 keeps its name.
  gone.rename = RenameState{kRenameGroup, 99, "Sprites"};
  commit_rename(gone);
  EXPECT_FALSE(gone.rename.has_value());
  EXPECT_EQ(gone.tabs.find_group(10)->name, "Group");
  EXPECT_FALSE(gone.config_dirty);
}

TEST(SetColour, Groups) {
  const struct {
    std::vector<unsigned> slots;  // groups 10, 11, ...
    tabs::GroupId group;
    // Without a value the lowest slot that no group uses is taken, and the group's own current
    // slot counts as used: with {0}, group 10 goes to 1 and does not stay at 0. A given slot is
    // taken as it is, even if another group has it.
    std::optional<unsigned> given;
    unsigned expected;
  } cases[] = {
      {{0, 1, 3}, 12, std::nullopt, 2},
      {{0, 1, 3}, 10, std::nullopt, 2},
      {{0}, 10, std::nullopt, 1},
      {{1, 2}, 11, std::nullopt, 0},
      {{0, 1}, 10, 5u, 5},
      {{0, 1}, 10, 1u, 1},
  };
  for (const auto& c : cases) {
    EditorApp app = window_with_groups(c.slots);
    app.colour_picker = ColourPicker{kColourGroup, c.group, 0, {}};
    EXPECT_TRUE(set_colour(app, kColourGroup, c.group, c.given));
    EXPECT_EQ(app.tabs.find_group(c.group)->color_slot, c.expected);
    EXPECT_FALSE(app.colour_picker.has_value());
    EXPECT_TRUE(app.config_dirty);
  }
}

TEST(SetColour, TabsGetAndLoseTheirEntry) {
  EditorApp app = window();
  app.persist_mode = 2;
  const TabId tab = app.tabs.tabs[0].id;

  EXPECT_TRUE(set_colour(app, kColourTab, tab, 3u));
  EXPECT_EQ(app.tab_colours.at(tab), 3u);

  // Reset, so that the flag seen below comes from the clearing call.
  app.config_dirty = false;
  EXPECT_TRUE(set_colour(app, kColourTab, tab, std::nullopt));
  EXPECT_FALSE(app.tab_colours.contains(tab));
  EXPECT_TRUE(app.config_dirty) << "clearing is stored too";
}

TEST(SetColour, TargetThatIsGoneOnlyClosesThePicker) {
  const struct {
    std::uint64_t kind;
    std::uint64_t id;
  } cases[] = {{kColourTab, 77}, {kColourGroup, 77}, {kColourGroup, 0}, {5, 0}};
  for (const auto& c : cases) {
    EditorApp app = window();
    app.persist_mode = 2;
    // The picker is built with kind 0 whatever kind the call names, so it has to close without
    // matching the target.
    app.colour_picker = ColourPicker{0, c.id, 1, {}};
    EXPECT_FALSE(set_colour(app, c.kind, c.id, 2u));
    EXPECT_FALSE(app.colour_picker.has_value());
    EXPECT_TRUE(app.tab_colours.empty());
    EXPECT_FALSE(app.config_dirty);
  }
}

}  // namespace strip_edits_test

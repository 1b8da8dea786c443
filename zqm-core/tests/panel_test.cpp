/*
 * Checks the binary tree of panes and the path test used with it. A tree node is a leaf holding a
 * pane, a split with two child trees, or a placeholder; show() turns a tree into short text so
 * that shapes can be compared. Removal puts the surviving sibling in place of the split, and a
 * pane's document id is looked up in a separate map to learn its path and whether it is edited.
 */
#include "zqm-core/src/panel.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace panel_test {

struct Pane {
  panel::PaneId id;
  panel::DocumentId document = 0;
};
using Tree = panel::PaneTree<Pane>;
using panel::Axis;

Tree leaf(panel::PaneId id, panel::DocumentId doc = 0) {
  return Tree::leaf(Pane{id, doc});
}
Tree split(Axis axis, Tree a, Tree b) {
  return Tree::split(axis, std::move(a), std::move(b));
}

// "1", "LR(1,2)", "TB(1,LR(2,3))".
std::string show(const Tree& t) {
  if (const auto* l = std::get_if<panel::Leaf<Pane>>(&t.node)) return std::to_string(l->pane.id);
  if (const auto* s = std::get_if<panel::Split<Pane>>(&t.node)) {
    return std::string(s->axis == Axis::LeftRight ? "LR(" : "TB(") + show(*s->first) + "," +
           show(*s->second) + ")";
  }
  return "placeholder";
}

TEST(PaneTree, RemoveLeafTable) {
  using panel::RemoveOutcome;
  namespace o = panel::outcome;
  const auto one = [] { return leaf(1); };
  const auto pair = [] { return split(Axis::LeftRight, leaf(1), leaf(2)); };
  const auto nested = [] {
    return split(Axis::TopBottom, leaf(1), split(Axis::LeftRight, leaf(2), leaf(3)));
  };
  const auto left_nested = [] {
    return split(Axis::LeftRight, split(Axis::TopBottom, leaf(4), leaf(5)), leaf(6));
  };
  const struct {
    // A function pointer builds a new tree for each row, since remove_leaf changes the tree it is
    // given.
    Tree (*make)();
    panel::PaneId remove;
    RemoveOutcome outcome;
    const char* after;
  } cases[] = {
      {+one, 1, o::OnlyPane{}, "1"},
      {+one, 2, o::NotFound{}, "1"},
      {+pair, 1, o::Removed{2}, "2"},
      {+pair, 2, o::Removed{1}, "1"},
      {+pair, 3, o::NotFound{}, "LR(1,2)"},
      {+nested, 1, o::Removed{2}, "LR(2,3)"},
      {+nested, 3, o::Removed{2}, "TB(1,2)"},
      {+nested, 2, o::Removed{3}, "TB(1,3)"},
      {+left_nested, 6, o::Removed{4}, "TB(4,5)"},  // first leaf of the survivor, not the neighbour
      {+left_nested, 5, o::Removed{4}, "LR(4,6)"},
      {+left_nested, 9, o::NotFound{}, "LR(TB(4,5),6)"},
  };
  for (const auto& c : cases) {
    Tree t = c.make();
    // Removed carries the first leaf of the surviving sibling. Taking 6 out of LR(TB(4,5),6)
    // leaves TB(4,5) and reports 4. A lone root leaf is refused with OnlyPane, and in the refused
    // cases the tree must stay as it was.
    EXPECT_EQ(panel::remove_leaf(t, c.remove), c.outcome) << show(c.make()) << " - " << c.remove;
    EXPECT_EQ(show(t), c.after) << show(c.make()) << " - " << c.remove;
  }
}

TEST(PaneTree, FindLeafAndLeafIds) {
  Tree t = split(Axis::TopBottom, leaf(1, 10), split(Axis::LeftRight, leaf(2, 20), leaf(3, 30)));
  ASSERT_NE(panel::find_leaf(t, 3), nullptr);
  EXPECT_EQ(panel::find_leaf(t, 3)->document, 30u);
  EXPECT_EQ(panel::find_leaf(t, 4), nullptr);
  EXPECT_EQ(panel::leaf_ids(t), (std::vector<panel::PaneId>{1, 2, 3}));
  panel::find_leaf(t, 2)->document = 21;
  // as_const selects access through a const tree, which has to see the change just made through
  // the mutable pointer.
  EXPECT_EQ(panel::find_leaf(std::as_const(t), 2)->document, 21u);
}

TEST(PaneTreeDeathTest, PlaceholderOnTheFirstLeafWalk) {
  Tree broken = split(Axis::LeftRight, Tree{panel::Placeholder{}}, leaf(2));
  // Removing leaf 1 makes the broken split the survivor, and the walk to its first leaf then meets
  // the placeholder and must abort.
  Tree outer = split(Axis::LeftRight, leaf(1), std::move(broken));
  EXPECT_DEATH(panel::remove_leaf(outer, 1), "transient placeholder");
}

// Paths are compared component by component, so /project is not under /proj, while doubled or
// trailing slashes make no difference.
TEST(PanePath, ComponentPrefix) {
  const struct {
    const char* path;
    const char* base;
    bool under;
  } cases[] = {
      {"/proj/src/main.s", "/proj", true},
      {"/proj", "/proj", true},
      {"/proj//src/main.s", "/proj", true},
      {"/proj/./src", "/proj/", true},
      {"/proj/src", "/proj/src/", true},
      {"/project/main.s", "/proj", false},
      {"/Proj/main.s", "/proj", false},  // case counts
      {"/proj", "/proj/src", false},
      {"proj/a", "/proj", false},  // relative never equals absolute
      {"./a/b", "./a", true},
      {"a/b", "./a", false},    // a leading "." counts
      {"/a/../b", "/a", true},  // compared as written, not resolved
      {"/anything", "/", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panel::path_at_or_under(c.path, c.base), c.under) << c.path << " under " << c.base;
  }
}

struct Document {
  std::optional<std::filesystem::path> path;
  bool bytes = false;
  int revision = 0;
  int saved = 0;
  // Byte documents count as unedited whatever their revision: document 4 below has revision 5 and
  // saved 0 and still passes.
  bool is_unedited() const { return bytes || revision == saved; }
};

// The answer is true when the pane exists, its document is in the map, has a path at or under the
// base, and is unedited. Each false row breaks one of these conditions.
TEST(PaneTree, PaneShowsUneditedFileUnder) {
  std::map<panel::DocumentId, Document> docs{
      {1, {"/proj/src/main.s"}},           {2, {"/proj"}},      {3, {"/project/main.s"}},
      {4, {"/proj/data.bin", true, 5, 0}}, {5, {std::nullopt}}, {6, {"/proj//src/x.s"}},
  };
  Tree t = leaf(100);
  const auto shows = [&](panel::DocumentId doc) {
    Tree tree = leaf(7, doc);
    return panel::pane_shows_unedited_file_under(tree, docs, "/proj", 7);
  };
  EXPECT_TRUE(shows(1));
  EXPECT_TRUE(shows(2));
  EXPECT_FALSE(shows(3));
  EXPECT_TRUE(shows(4));   // byte documents never count as edited
  EXPECT_FALSE(shows(5));  // unnamed buffer
  EXPECT_TRUE(shows(6));
  EXPECT_FALSE(shows(99));  // not in the map
  EXPECT_FALSE(panel::pane_shows_unedited_file_under(t, std::map<panel::DocumentId, Document>{},
                                                     "/proj", 100));
  EXPECT_FALSE(panel::pane_shows_unedited_file_under(t, docs, "/proj", 8));  // no such pane

  // The map is captured by reference, so shows() sees these changes: revision 1 against saved 0
  // counts as edited, and equal numbers clear it again.
  docs[1].revision = 1;  // edited
  EXPECT_FALSE(shows(1));
  docs[1].saved = 1;  // saved again
  EXPECT_TRUE(shows(1));
}

}  // namespace panel_test

// The sidebar tree model over a provider that lists a fixed folder tree.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vessmer-editor/src/explorer/tree_list.hpp"

namespace tree_list_test {

using tree_list::ExpandedSet;
using tree_list::TreeList;
using tree_list::TreeRow;

// Folders map to their children's paths; a path absent from the map is a file.
struct FakeTree {
  std::vector<std::string> top;
  // A folder with no children still needs an entry, as "/p/src2" has in the fixture; without one
  // it would be listed as a file.
  std::map<std::string, std::vector<std::string>> children;
  // Counts the calls to list_rows, which lets a test tell whether an operation rebuilt the rows.
  int listings = 0;
};

// Shares its tree with the test, so a test can edit the folders after the provider was handed over
// and see the change at the next rebuild.
class FakeProvider final : public tree_list::TreeProvider {
 public:
  explicit FakeProvider(std::shared_ptr<FakeTree> tree) : tree_(std::move(tree)) {}

  // Walks the tree depth first and goes down only into expanded folders. An expanded path below a
  // closed folder therefore yields no row.
  std::vector<TreeRow> list_rows(const ExpandedSet& expanded) override {
    ++tree_->listings;
    std::vector<TreeRow> rows;
    for (const auto& path : tree_->top) add(rows, path, 0, expanded);
    return rows;
  }
  std::optional<tree_list::TreeActivation> activate(const std::string& path) override {
    // The ".none" suffix marks a leaf that has nothing to open, for testing the empty result.
    if (path.ends_with(".none")) return std::nullopt;
    return tree_list::activation::OpenFile{path};
  }

 private:
  void add(std::vector<TreeRow>& rows, const std::string& path, std::size_t depth,
           const ExpandedSet& expanded) {
    const auto found = tree_->children.find(path);
    const bool folder = found != tree_->children.end();
    const bool open = folder && expanded.contains(path);
    // The label is the text after the last slash, "/p/src" giving "src". A path without a slash is
    // kept whole, since npos + 1 wraps to 0.
    rows.push_back({path, path.substr(path.rfind('/') + 1), depth, folder, open});
    if (!open) return;
    // Children directly follow their parent one level deeper; finding a row's parent from depth
    // and order relies on this.
    for (const auto& child : found->second) add(rows, child, depth + 1, expanded);
  }
  std::shared_ptr<FakeTree> tree_;
};

struct Fixture {
  std::shared_ptr<FakeTree> tree = std::make_shared<FakeTree>();
  TreeList list;

  // Fills the tree but does not build the rows. A test first sets the expanded folders it wants
  // and then calls rebuild.
  Fixture() {
    // /p holds src (lib, x.s), src2, and a.s; src/lib holds deep.s.
    tree->top = {"/p"};
    tree->children = {{"/p", {"/p/src", "/p/src2", "/p/a.s"}},
                      {"/p/src", {"/p/src/lib", "/p/src/x.s"}},
                      {"/p/src/lib", {"/p/src/lib/deep.s"}},
                      {"/p/src2", {}}};
    list.provider = std::make_unique<FakeProvider>(tree);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& row : list.rows) out.push_back(row.path);
    return out;
  }
  // Gives an empty string when the index is out of range, so a bad selection fails a comparison
  // instead of reading past the rows.
  std::string selected() const {
    return list.selected < list.rows.size() ? list.rows[list.selected].path : "";
  }
};

toolkit::Key named(toolkit::NamedKey key) {
  return toolkit::Key::named(key);
}

TEST(TreeList, EmptyListIgnoresEveryKey) {
  TreeList list;
  // The provider exists but has nothing to list, so the rows are empty after a regular rebuild.
  list.provider = std::make_unique<FakeProvider>(std::make_shared<FakeTree>());
  tree_list::rebuild(list);
  for (const auto key :
       {toolkit::NamedKey::Enter, toolkit::NamedKey::ArrowDown, toolkit::NamedKey::ArrowUp,
        toolkit::NamedKey::ArrowLeft, toolkit::NamedKey::ArrowRight}) {
    EXPECT_EQ(tree_list::handle_key(list, named(key)), std::nullopt);
    EXPECT_EQ(list.selected, 0u);
    EXPECT_TRUE(list.expanded.empty());
  }
}

TEST(TreeList, KeyMapMovesExpandsAndActivates) {
  Fixture f;
  f.list.expanded = {"/p"};
  tree_list::rebuild(f.list);
  ASSERT_EQ(f.paths(), (std::vector<std::string>{"/p", "/p/src", "/p/src2", "/p/a.s"}));

  using K = toolkit::NamedKey;
  // The steps run in order on one list, each starting from the state the last one left. Opening
  // "/p/src" adds two rows, 4 to 6, and opening "/p/src/lib" adds one more, 6 to 7.
  struct Step {
    toolkit::Key key;
    std::string selected;
    std::size_t rows;
  } steps[] = {
      {named(K::ArrowUp), "/p", 4},         // not below 0
      {named(K::ArrowDown), "/p/src", 4},   //
      {named(K::ArrowRight), "/p/src", 6},  // expands, the selection stays
      {named(K::ArrowRight), "/p/src", 6},  // already expanded: nothing
      {named(K::ArrowDown), "/p/src/lib", 6},
      {named(K::Enter), "/p/src/lib", 7},  // Enter toggles a folder open
      {named(K::Enter), "/p/src/lib", 6},  // and closed
      {named(K::ArrowLeft), "/p/src", 6},  // a collapsed folder selects its parent
      {named(K::ArrowLeft), "/p/src", 4},  // an expanded one collapses
      {named(K::ArrowLeft), "/p", 4},
      {named(K::ArrowLeft), "/p", 1},
      {named(K::ArrowLeft), "/p", 1},  // depth 0, collapsed: nothing
      {named(K::ArrowDown), "/p", 1},  // not past the last row
      {toolkit::Key::character("j"), "/p", 1},
      {named(K::Home), "/p", 1},
  };
  for (const auto& step : steps) {
    // No step presses Enter on a file, so none of them may return an activation.
    EXPECT_EQ(tree_list::handle_key(f.list, step.key), std::nullopt);
    EXPECT_EQ(f.selected(), step.selected);
    EXPECT_EQ(f.list.rows.size(), step.rows) << f.selected();
  }
}

TEST(TreeList, EnterOnLeafAsksProvider) {
  Fixture f;
  f.list.expanded = {"/p"};
  tree_list::rebuild(f.list);
  // Index 3 is "/p/a.s", the last child of "/p" and a file.
  f.list.selected = 3;
  const auto result = tree_list::handle_key(f.list, named(toolkit::NamedKey::Enter));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(std::get<tree_list::activation::OpenFile>(*result).path, "/p/a.s");
  f.list.selected = 9;  // out of range
  EXPECT_EQ(tree_list::toggle_selected(f.list), std::nullopt);

  // The added leaf becomes row 4, after "/p/a.s", and the provider returns no activation for it.
  f.tree->children["/p"].push_back("/p/b.none");
  tree_list::rebuild(f.list);
  f.list.selected = 4;
  EXPECT_EQ(tree_list::toggle_selected(f.list), std::nullopt) << "no activation for this leaf";
}

TEST(TreeList, RightOnFileDoesNothing) {
  Fixture f;
  f.list.expanded = {"/p"};
  tree_list::rebuild(f.list);
  f.list.selected = 3;
  const int before = f.tree->listings;
  tree_list::handle_key(f.list, named(toolkit::NamedKey::ArrowRight));
  // An unchanged count shows that the key did not even cause a rebuild, which equal rows alone
  // would not prove.
  EXPECT_EQ(f.tree->listings, before);
  EXPECT_EQ(f.list.expanded, ExpandedSet{"/p"});
}

TEST(TreeList, RebuildFollowsSelectionByPathOrKeepsIndex) {
  Fixture f;
  f.list.expanded = {"/p"};
  tree_list::rebuild(f.list);
  f.list.selected = 2;  // /p/src2

  // Sorting moves the row: the selection follows it.
  f.tree->children["/p"] = {"/p/a.s", "/p/src2", "/p/src"};
  f.tree->children["/p"] = {"/p/src2", "/p/a.s", "/p/src"};
  // "/p/src2" moves from index 2 to 1. Had the index been kept, "/p/src" would now be selected.
  tree_list::rebuild(f.list);
  EXPECT_EQ(f.selected(), "/p/src2");
  EXPECT_EQ(f.list.selected, 1u);

  // The selected row is deleted: the index stays while it is valid...
  f.tree->children["/p"] = {"/p/a.s", "/p/src"};
  tree_list::rebuild(f.list);
  // With "/p/src2" gone there is no path to follow, so index 1 stays and now means "/p/a.s".
  EXPECT_EQ(f.list.selected, 1u);
  // ...and moves to the last row when it is not.
  f.list.selected = 2;
  f.tree->children["/p"] = {"/p/a.s"};
  tree_list::rebuild(f.list);
  // Index 2 held "/p/src", which is gone too. Two rows remain, so the selection drops to the last
  // index, 1.
  EXPECT_EQ(f.list.selected, 1u);
  EXPECT_EQ(f.selected(), "/p/a.s");
  // An empty list selects 0.
  f.tree->top.clear();
  tree_list::rebuild(f.list);
  EXPECT_EQ(f.list.selected, 0u);
}

TEST(TreeList, CollapsingKeepsOpenSubfolders) {
  Fixture f;
  f.list.expanded = {"/p", "/p/src", "/p/src/lib"};
  tree_list::rebuild(f.list);
  f.list.selected = 1;  // /p/src
  tree_list::toggle_selected(f.list);
  // Closing a folder takes just its own path out of the set. "/p/src/lib" stays in it although it
  // has no row while its parent is closed.
  EXPECT_EQ(f.list.expanded, (ExpandedSet{"/p", "/p/src/lib"}));
  EXPECT_EQ(f.list.rows.size(), 4u);
  tree_list::toggle_selected(f.list);
  // Opening "/p/src" again brings back "deep.s" as well, because "/p/src/lib" was still marked as
  // expanded.
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"/p", "/p/src", "/p/src/lib", "/p/src/lib/deep.s",
                                                 "/p/src/x.s", "/p/src2", "/p/a.s"}));
  EXPECT_TRUE(f.list.rows[2].is_expanded);
}

TEST(TreeList, LeftOnDeepFileSkipsExpandedSiblingsChildren) {
  Fixture f;
  f.tree->children["/p/src"] = {"/p/src/lib", "/p/src/x.s"};
  f.list.expanded = {"/p", "/p/src", "/p/src/lib"};
  tree_list::rebuild(f.list);
  ASSERT_EQ(f.paths()[4], "/p/src/x.s");
  f.list.selected = 4;  // depth 2, below lib's expanded children
  // The rows above are deep.s at depth 3, lib at depth 2 and src at depth 1. The parent is the
  // nearest row above with a smaller depth, so neither the row just above nor the open sibling
  // will do.
  tree_list::collapse_or_select_parent(f.list);
  EXPECT_EQ(f.selected(), "/p/src");
}

TEST(TreeList, ExpandPathRebuildsOnlyWhenNew) {
  Fixture f;
  tree_list::rebuild(f.list);
  const int before = f.tree->listings;
  tree_list::expand_path(f.list, "/p");
  // The first call changes the expanded set and costs one listing. The second finds "/p" already
  // in it and must not ask the provider again.
  EXPECT_EQ(f.tree->listings, before + 1);
  tree_list::expand_path(f.list, "/p");
  EXPECT_EQ(f.tree->listings, before + 1);
  EXPECT_EQ(f.list.rows.size(), 4u);
}

TEST(TreeList, SelectPathMatchesExactText) {
  Fixture f;
  f.list.expanded = {"/p"};
  tree_list::rebuild(f.list);
  EXPECT_TRUE(tree_list::select_path(f.list, "/p/src2"));
  EXPECT_EQ(f.list.selected, 2u);
  EXPECT_FALSE(tree_list::select_path(f.list, "/p/src2/"));
  EXPECT_FALSE(tree_list::select_path(f.list, "/P/src"));
  // A failed lookup leaves the selection where the last successful one put it.
  EXPECT_EQ(f.list.selected, 2u);
}

// A path belongs to the subtree if it is equal or continues with a slash: "/p/src/lib/x" goes with
// "/p/src", while "/p/src2" merely starts with the same letters and stays. The folder between,
// "/p/src/lib", need not be in the set.
TEST(TreeList, ForgetAndRenameRewriteOnlyTheSubtree) {
  struct Case {
    const char* what;
    ExpandedSet before;
    const char* old_path;
    const char* new_path;  // nullptr: forget
    ExpandedSet after;
  } cases[] = {
      {"forget drops the folder and below, keeps a longer sibling",
       {"/p/src", "/p/src/lib/x", "/p/src2"},
       "/p/src",
       nullptr,
       {"/p/src2"}},
      {"forget is case-sensitive", {"/p/src"}, "/P/src", nullptr, {"/p/src"}},
      {"rename moves the folder and below, keeps a longer sibling",
       {"/p/a", "/p/a/c", "/p/ab"},
       "/p/a",
       "/p/b",
       {"/p/b", "/p/b/c", "/p/ab"}},
      {"rename of an absent folder changes nothing", {"/p/x"}, "/p/a", "/p/b", {"/p/x"}},
  };
  for (const auto& c : cases) {
    // This list gets no provider and no rows, so forgetting and renaming have to work on the
    // expanded set alone.
    TreeList list;
    list.expanded = c.before;
    if (c.new_path == nullptr) {
      tree_list::forget_path(list, c.old_path);
    } else {
      tree_list::rename_expanded(list, c.old_path, c.new_path);
    }
    EXPECT_EQ(list.expanded, c.after) << c.what;
  }
}

}  // namespace tree_list_test

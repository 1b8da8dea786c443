// A pane's rows, tree, cursor and selection, written in a row notation: the visible rows in
// order, each as its depth in dashes, its name, then `+` when opened in place, `*` when
// selected, `@` for the cursor and `^` for the anchor. A folder `docs` holds `sub` and `x`,
// `sub` holds `y`; `.h` is hidden.
#include "vessmer-file-manager/src/pane/pane.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pane_test {

using provider::EntryId;
using provider::EntryKind;
using provider::LocationId;
using provider::ProviderEntry;
using provider::ProviderLocation;

// The path serves as identity and as both names, so a test can tell where a pane stands from
// location.id.opaque.
ProviderLocation folder_at(const std::string& path) {
  return {.id = {{"local"}, path}, .name = path, .display = path, .capabilities = {}};
}

// "docs/" is a folder, ".h" hidden, anything else a file; listed in `folder`.
ProviderEntry entry(const std::string& folder, std::string name) {
  ProviderEntry e;
  // Read before the slash is cut off, since the slash is the only sign of a folder. The identity
  // below must be built after the cut: "docs/" has to become "docs" to equal id("docs").
  const bool is_folder = name.ends_with('/');
  if (is_folder) name.pop_back();
  e.kind = is_folder ? EntryKind::Directory : EntryKind::File;
  e.hidden = name.starts_with('.');
  // An identity is provider, folder and name together. It has to be built the same way as in id(),
  // or lookups by id() would find nothing.
  e.id = {{{"local"}, folder}, name};
  e.name = e.display_name = name;
  return e;
}

// The order of the names is kept, and the tests rely on it as the provider's order.
std::vector<ProviderEntry> list(const std::string& folder, std::vector<std::string> names) {
  std::vector<ProviderEntry> entries;
  for (std::string& name : names) entries.push_back(entry(folder, std::move(name)));
  return entries;
}

// Places each name in the fixture's tree, whether or not it is listed: "gone" gives a well-formed
// identity under /top that matches no entry. "x" always means the one in docs, so an "x" that a
// test lists directly in /top cannot be reached through this function.
EntryId id(const std::string& name) {
  if (name == "sub" || name == "x") return {{{"local"}, "/top/docs"}, name};
  if (name == "y") return {{{"local"}, "/top/docs/sub"}, name};
  return {{{"local"}, "/top"}, name};
}

// Marks are added in the fixed order + * @ ^, and an expected string must use the same order. Only
// visible rows are written, so a cursor or selection left on a row that is not shown leaves no
// trace here; tests that care look at the pane's fields. A pane without rows gives an empty
// string.
std::string rows(const pane::Pane& p) {
  std::string out;
  for (const pane::VisibleRow& row : pane::visible_rows(p)) {
    if (!out.empty()) out += ' ';
    out += std::string(row.depth, '-') + row.entry->name;
    if (row.expanded) out += '+';
    if (p.selected.contains(row.entry->id)) out += '*';
    if (p.cursor == row.entry->id) out += '@';
    if (p.anchor == row.entry->id) out += '^';
  }
  return out;
}

// Has no cursor, anchor or selection. The hidden .h stands between b and c, so a step from b to c
// has to pass over it.
pane::Pane listed() {
  pane::Pane p = pane::make(folder_at("/top"));
  pane::apply_listing(p, list("/top", {"docs/", "a", "b", ".h", "c"}));
  return p;
}

// docs and sub opened in place with their children listed.
pane::Pane opened() {
  // The order matters: a folder must be listed before it can be expanded, and children are
  // accepted only for a folder that is open. So docs is opened and filled before sub is touched.
  // The result reads "docs+ -sub+ --y -x a b c", still without a cursor.
  pane::Pane p = listed();
  EXPECT_TRUE(pane::expand(p, id("docs")));
  pane::set_children(p, id("docs"), list("/top/docs", {"sub/", "x"}));
  EXPECT_TRUE(pane::expand(p, id("sub")));
  pane::set_children(p, id("sub"), list("/top/docs/sub", {"y"}));
  return p;
}

// The start is a function and not a pane, so each case acts on a fresh one and the order of the
// cases does not matter. The last field is compared with what rows() gives after the act.
struct Case {
  const char* what;
  std::function<pane::Pane()> start;
  std::function<void(pane::Pane&)> act;
  const char* after;
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    pane::Pane p = c.start();
    c.act(p);
    EXPECT_EQ(rows(p), c.after) << c.what;
  }
}

TEST(PaneRows, TreeAndHiddenRows) {
  run({
      {"a listing shows the provider's order, hidden rows left out", listed, [](auto&) {},
       "docs a b c"},
      {"open folders show their children below them", opened, [](auto&) {},
       "docs+ -sub+ --y -x a b c"},
      {"hidden rows show when asked", listed,
       [](pane::Pane& p) {
         p.show_hidden = true;
         pane::rebuild(p);
       },
       "docs a b .h c"},
      {"a folder opened before its children arrive is one row", listed,
       [](pane::Pane& p) { EXPECT_TRUE(pane::expand(p, id("docs"))); }, "docs+ a b c"},
      {"children for a folder collapsed meanwhile are dropped", listed,
       [](pane::Pane& p) { pane::set_children(p, id("docs"), list("/top/docs", {"x"})); },
       "docs a b c"},
      {"collapsing forgets the subtree; reopening waits for a new listing", opened,
       [](pane::Pane& p) {
         // The pane has no cursor before this. Collapsing puts cursor, anchor and selection on the
         // folder, which is where the *@^ in the expected row comes from; expanding leaves them
         // alone.
         pane::collapse(p, id("docs"));
         EXPECT_TRUE(pane::expand(p, id("docs")));
       },
       "docs+*@^ a b c"},
      {"after reopening, the inner folder is closed", opened,
       [](pane::Pane& p) {
         pane::collapse(p, id("docs"));
         EXPECT_TRUE(pane::expand(p, id("docs")));
         // sub comes back as a closed row: its open state went with the collapse, so y stays away
         // until sub is expanded again.
         pane::set_children(p, id("docs"), list("/top/docs", {"sub/", "x"}));
       },
       "docs+*@^ -sub -x a b c"},
      {"a relisting without the folder drops its tree", opened,
       [](pane::Pane& p) {
         // "docs2" begins with the old folder's name but is another entry, and must not inherit
         // its open state.
         pane::apply_listing(p, list("/top", {"a", "docs2/"}));
         // Looked at directly because the rows cannot show leftovers: state kept for docs, or for
         // sub inside it, would be invisible until a folder of that identity is listed again.
         EXPECT_TRUE(p.expanded.empty());
         EXPECT_TRUE(p.children.empty());
       },
       "a docs2"},
  });
}

TEST(PaneRows, OnlyListedFoldersOpen) {
  pane::Pane p = opened();
  EXPECT_FALSE(pane::expand(p, id("a"))) << "a file";
  EXPECT_FALSE(pane::expand(p, id("docs"))) << "already open";
  EXPECT_FALSE(pane::expand(p, id("gone"))) << "not listed";
  pane::Pane images = pane::make(folder_at("/top"));
  // Without a trailing slash both are made as files, so their kinds are set by hand before the
  // listing is applied.
  std::vector<ProviderEntry> others = list("/top", {"disk", "link"});
  others[0].kind = EntryKind::DiskImage;
  others[1].kind = EntryKind::Symlink;
  pane::apply_listing(images, others);
  // Both entries are listed, so the refusal comes from their kind and not from a failed lookup.
  EXPECT_FALSE(pane::expand(images, others[0].id));
  EXPECT_FALSE(pane::expand(images, others[1].id));
}

TEST(PaneRows, LookupFindsHiddenAndNestedRows) {
  pane::Pane p = opened();
  // The lookup goes through the listed entries and not the visible rows, so a hidden entry is
  // found while .h is not shown.
  ASSERT_NE(pane::entry_by_id(p, id(".h")), nullptr);
  ASSERT_NE(pane::entry_by_id(p, id("y")), nullptr);
  EXPECT_EQ(pane::entry_by_id(p, id("y"))->name, "y");
  EXPECT_EQ(pane::entry_by_id(p, id("nothing")), nullptr);
  // Equal names in another folder are other entries.
  EXPECT_EQ(pane::entry_by_id(p, {{{"local"}, "/elsewhere"}, "a"}), nullptr);
  // The folder's path and the name are equal here; the provider alone makes it another entry.
  EXPECT_EQ(pane::entry_by_id(p, {{{"cbm-image"}, "/top"}, "a"}), nullptr);
}

// The rows are kept between queries: each change below comes after they were worked out, and
// the rows after it must be the new ones.
TEST(PaneRows, KeptRowsFollowEveryChange) {
  // Wraps a start so that the rows are worked out once before the act. Without that, they would
  // first be computed after the change, and stale rows could not show up. The start is captured by
  // value because the inner lambda is called after this one has returned.
  const auto seen = [](std::function<pane::Pane()> start) {
    return [start] {
      pane::Pane p = start();
      // Called for its effect of filling the kept rows; the text is of no use. Returning the pane
      // does not lose them, as a moved pane keeps its rows.
      static_cast<void>(rows(p));
      return p;
    };
  };
  run({
      {"the hidden switch set by hand", seen(listed), [](pane::Pane& p) { p.show_hidden = true; },
       "docs a b .h c"},
      {"the hidden switch set with a rebuild", seen(listed),
       [](pane::Pane& p) {
         p.show_hidden = true;
         pane::rebuild(p);
       },
       "docs a b .h c"},
      {"a folder opened before its children arrive", seen(listed),
       [](pane::Pane& p) { pane::expand(p, id("docs")); }, "docs+ a b c"},
      {"its children arriving", seen([] {
         // The rows are kept as "docs+ a b c" at this point, with the folder open but empty; the
         // arriving children must replace them.
         pane::Pane p = listed();
         pane::expand(p, id("docs"));
         return p;
       }),
       [](pane::Pane& p) { pane::set_children(p, id("docs"), list("/top/docs", {"x"})); },
       "docs+ -x a b c"},
      {"a folder closed", seen(opened), [](pane::Pane& p) { pane::collapse(p, id("sub")); },
       "docs+ -sub*@^ -x a b c"},
      {"a listing of as many rows in another order", seen(listed),
       [](pane::Pane& p) {
         // Five entries before and five after, so a check by number of rows alone would miss the
         // change.
         pane::apply_listing(p, list("/top", {"c", ".h", "b", "a", "docs/"}));
       },
       "c b a docs"},
      {"a navigation", seen(listed),
       [](pane::Pane& p) {
         pane::navigate_to(p, folder_at("/other"));
         // This query makes the pane keep an empty set of rows, which the listing that follows
         // must replace.
         EXPECT_EQ(rows(p), "") << "nothing while it loads";
         pane::apply_listing(p, list("/other", {"z"}));
       },
       "z"},
      {"the hidden switch with the cursor on a hidden row", seen([] {
         pane::Pane p = listed();
         // Has to come before the selection: select_only does nothing for a row that is not
         // visible, and .h would never get the cursor.
         p.show_hidden = true;
         pane::select_only(p, id(".h"));
         return p;
       }),
       [](pane::Pane& p) {
         p.show_hidden = false;
         pane::rebuild(p);
       },
       "docs a b c"},
  });
}

// Rows whose own bytes are alike stand apart by their folder: a listing of thousands whose
// opened folder holds the same names finds each row where it is, and a name of another folder
// nowhere.
TEST(PaneRows, EachIdentityFindsItsOwnRowAmongAlikeOnes) {
  std::vector<std::string> names{"docs/"};
  for (int i = 0; i < 3000; ++i) names.push_back("game-" + std::to_string(i) + ".prg");
  pane::Pane p = pane::make(folder_at("/top"));
  pane::apply_listing(p, list("/top", names));
  ASSERT_TRUE(pane::expand(p, id("docs")));
  // docs is taken out so that it does not hold itself; the 3000 names left are the same as those
  // beside it in /top.
  names.erase(names.begin());
  pane::set_children(p, id("docs"), list("/top/docs", names));
  const std::shared_ptr<const pane::Rows> shown = pane::shown_rows(p);
  // One row for docs, 3000 children and 3000 files of /top.
  ASSERT_EQ(shown->rows.size(), 6001u);
  // The children of docs come right after it, so "game-7.prg" stands at 8 inside docs and at 3008
  // in /top. A lookup by name alone would give one index for both. The loop stops at the first
  // wrong row instead of reporting thousands.
  for (std::size_t i = 0; i < shown->rows.size(); ++i)
    ASSERT_EQ(shown->position(shown->rows[i].entry->id), i) << shown->rows[i].entry->name;
  // Each of these three differs from a listed row in one part: the folder, the provider, and the
  // name, as the numbers end at 2999.
  EXPECT_EQ(shown->position({{{"local"}, "/other"}, "game-7.prg"}), std::nullopt);
  EXPECT_EQ(shown->position({{{"ftp"}, "/top"}, "game-7.prg"}), std::nullopt);
  EXPECT_EQ(shown->position({{{"local"}, "/top"}, "game-3000.prg"}), std::nullopt);
}

TEST(PaneRows, KeptRowsBelongToTheirPane) {
  pane::Pane p = opened();
  const std::shared_ptr<const pane::Rows> before = pane::shown_rows(p);
  // Step by step: x alone is selected, then a joins it and takes cursor and anchor, the step
  // leaves b alone, and the extension selects b to c with the anchor on b. This is the "b*^ c*@"
  // expected further down.
  pane::select_only(p, id("x"));
  pane::toggle_selected(p, id("a"));
  pane::move_cursor(p, 1);
  pane::extend_selection_to(p, id("c"));
  // Compares the pointers, so equal rows worked out anew would fail: none of the four calls may
  // rebuild them.
  EXPECT_EQ(pane::shown_rows(p), before) << "a click, a step or a selection keeps the rows";
  // docs is 0, sub is 1, y is 2: positions count nested rows as they are shown.
  EXPECT_EQ(before->position(id("y")), 2u);
  EXPECT_EQ(before->position(id(".h")), std::nullopt) << "hidden";
  EXPECT_EQ(before->position({{{"local"}, "/elsewhere"}, "a"}), std::nullopt);
  // Counts docs, a, b and c: neither the three nested rows nor the hidden .h is included.
  EXPECT_EQ(before->top_level, 4u);

  // A copy's rows are its own, so they outlive the pane copied.
  std::optional<pane::Pane> original = p;
  const pane::Pane copy = *original;
  // Ends the life of the original's entries, so rows of the copy that still pointed into them
  // would be left dangling.
  original.reset();
  const std::shared_ptr<const pane::Rows> own = pane::shown_rows(copy);
  ASSERT_EQ(own->rows.size(), 7u);
  // An address and not a value is compared: a row points to its entry, and it must be the copy's
  // own.
  EXPECT_EQ(own->rows.front().entry, &copy.entries.front());
  EXPECT_EQ(rows(copy), "docs+ -sub+ --y -x a b*^ c*@");

  // A moved pane keeps them: its rows stay where they were.
  pane::Pane moved = std::move(p);
  // Rows hold pointers to entries, so keeping them across a move is right only as long as the
  // entries keep their addresses. A change in how the pane stores its entries has to preserve
  // that.
  EXPECT_EQ(pane::shown_rows(moved), before);
  EXPECT_EQ(rows(moved), "docs+ -sub+ --y -x a b*^ c*@");
}

TEST(PaneCursor, StepsAndEdges) {
  // Gives a start with cursor, anchor and selection all on the named row. The name is a string
  // literal, so the captured pointer stays valid until the case runs.
  const auto cursor_on = [](const char* name) {
    return [name] {
      pane::Pane p = opened();
      pane::select_only(p, id(name));
      return p;
    };
  };
  // A step is a signed count that stops at the ends: -9 from docs, which is row 0, stays on row 0.
  // With no cursor, a step down enters at the first row and a step up at the last.
  run({
      {"a new pane: a step leaves no cursor", [] { return pane::make(folder_at("/")); },
       [](pane::Pane& p) {
         pane::move_cursor(p, 1);
         pane::select_all(p);
         // Checked on the field, since a cursor pointing at nothing would not appear in an empty
         // string of rows.
         EXPECT_FALSE(p.cursor);
       },
       ""},
      {"down with no cursor lands on the first row", opened,
       [](pane::Pane& p) { pane::move_cursor(p, 1); }, "docs+*@^ -sub+ --y -x a b c"},
      {"up with no cursor lands on the last row", opened,
       [](pane::Pane& p) { pane::move_cursor(p, -1); }, "docs+ -sub+ --y -x a b c*@^"},
      {"down walks into open folders", cursor_on("sub"),
       [](pane::Pane& p) { pane::move_cursor(p, 1); }, "docs+ -sub+ --y*@^ -x a b c"},
      {"down on the last row stays", cursor_on("c"), [](pane::Pane& p) { pane::move_cursor(p, 1); },
       "docs+ -sub+ --y -x a b c*@^"},
      {"up on the first row stays", cursor_on("docs"),
       [](pane::Pane& p) { pane::move_cursor(p, -9); }, "docs+*@^ -sub+ --y -x a b c"},
      {"a step drops a larger selection", cursor_on("a"),
       [](pane::Pane& p) {
         pane::extend_selection_to(p, id("c"));
         // The range a to c has its cursor on c, so the step is counted from there and ends on b,
         // alone and with the anchor moved along.
         pane::move_cursor(p, -1);
       },
       "docs+ -sub+ --y -x a b*@^ c"},
      {"End and Home", cursor_on("a"),
       [](pane::Pane& p) {
         // true means the last row and false the first, so the cursor goes to c and then to docs.
         pane::cursor_to_edge(p, true);
         pane::cursor_to_edge(p, false);
       },
       "docs+*@^ -sub+ --y -x a b c"},
      {"Shift+End from the anchor", cursor_on("x"),
       [](pane::Pane& p) { pane::extend_to_edge(p, true); }, "docs+ -sub+ --y -x*^ a* b* c*@"},
      {"Shift+Down twice, then Shift+Up", cursor_on("a"),
       [](pane::Pane& p) {
         pane::extend_selection_by(p, 1);
         pane::extend_selection_by(p, 1);
         // The cursor goes b, c and back to b. The selection is measured from the anchor a each
         // time, so c drops out again instead of staying selected.
         pane::extend_selection_by(p, -1);
       },
       "docs+ -sub+ --y -x a*^ b*@ c"},
      {"Shift+Down with no rows changes nothing", [] { return pane::make(folder_at("/")); },
       [](pane::Pane& p) { pane::extend_selection_by(p, 1); }, ""},
      {"a deleted cursor row leaves no cursor; down then starts at the top", cursor_on("b"),
       [](pane::Pane& p) {
         pane::apply_listing(p, list("/top", {"docs/", "a", ".h", "c"}));
         // Only the cursor is lost with b; the open folders survive the relisting. The step below
         // therefore starts as in a pane without a cursor.
         EXPECT_EQ(rows(p), "docs+ -sub+ --y -x a c");
         pane::move_cursor(p, 1);
       },
       "docs+*@^ -sub+ --y -x a c"},
  });
}

// With no folder open a step starts from where the last one left the cursor, and that place
// is only believed while the cursor's entry is still there and shown.
TEST(PaneCursor, StepsInAFlatListing) {
  // The cursor one step below the row named.
  const auto stepped_to = [](const char* name) {
    return [name] {
      pane::Pane p = listed();
      pane::select_only(p, id(name));
      // A real step and not a second select_only, because the remembered place under test is the
      // one a step leaves behind.
      pane::move_cursor(p, 1);
      return p;
    };
  };
  run({
      {"down, down and up again skip the hidden row", stepped_to("a"),
       [](pane::Pane& p) {
         // From b the cursor goes to c, back to b and to c again, passing .h both ways.
         pane::move_cursor(p, 1);
         pane::move_cursor(p, -1);
         pane::move_cursor(p, 1);
       },
       "docs a b c*@^"},
      {"up stops at the first row", stepped_to("docs"),
       [](pane::Pane& p) {
         pane::move_cursor(p, -1);
         pane::move_cursor(p, -1);
         pane::move_cursor(p, -1);
       },
       "docs*@^ a b c"},
      {"down stops at the last row", stepped_to("b"),
       [](pane::Pane& p) {
         pane::move_cursor(p, 1);
         pane::move_cursor(p, 1);
       },
       "docs a b c*@^"},
      {"a listing in another order moves the cursor's entry", stepped_to("a"),
       [](pane::Pane& p) {
         // The cursor is on b, which moves from row 2 to row 1, so a step down must reach a.
         // Counting on from the old row 2 would end on docs.
         pane::apply_listing(p, list("/top", {"c", "b", "a", "docs/"}));
         pane::move_cursor(p, 1);
       },
       "c b a*@^ docs"},
      {"a listing that puts another entry where the cursor stood", stepped_to("a"),
       [](pane::Pane& p) {
         // b moves to row 1 and x now stands at row 2, where the cursor was. The step has to start
         // from b and reach x; started from the old place it would reach c.
         pane::apply_listing(p, list("/top", {"docs/", "b", "x", "c"}));
         pane::move_cursor(p, 1);
       },
       "docs b x*@^ c"},
      {"a click elsewhere, then a step from the clicked row", stepped_to("docs"),
       [](pane::Pane& p) {
         pane::select_only(p, id("c"));
         // The last step had left the cursor on a. The click must replace that place, or this step
         // would go up to docs instead of b.
         pane::move_cursor(p, -1);
       },
       "docs a b*@^ c"},
      {"a folder opened after a step: the next step goes into it", stepped_to("docs"),
       [](pane::Pane& p) {
         pane::move_cursor(p, -1);
         EXPECT_TRUE(pane::expand(p, id("docs")));
         pane::set_children(p, id("docs"), list("/top/docs", {"sub/", "x"}));
         // The cursor is on docs, and in the flat listing the next row was a. With docs open it is
         // sub, so the place remembered from the flat listing may no longer be used.
         pane::move_cursor(p, 1);
       },
       "docs+ -sub*@^ -x a b c"},
      {"hidden rows shown, then hidden again under the cursor",
       [] {
         pane::Pane p = listed();
         p.show_hidden = true;
         pane::select_only(p, id("b"));
         pane::move_cursor(p, 1);
         return p;
       },
       [](pane::Pane& p) {
         EXPECT_EQ(p.cursor, id(".h"));
         // Set without a rebuild, so the cursor still names .h when the step comes. A cursor on a
         // row that is not shown counts as none, and a step up then enters at the last row: c, and
         // not b, the row above .h.
         p.show_hidden = false;
         pane::move_cursor(p, -1);
       },
       "docs a b c*@^"},
  });
}

TEST(PaneSelection, ClicksAndSelectAll) {
  const auto cursor_on = [](const char* name) {
    return [name] {
      pane::Pane p = opened();
      pane::select_only(p, id(name));
      return p;
    };
  };
  run({
      {"a plain click on a row that is not visible changes nothing", cursor_on("a"),
       [](pane::Pane& p) { pane::select_only(p, id(".h")); }, "docs+ -sub+ --y -x a*@^ b c"},
      {"Shift click measures from the anchor and keeps it", cursor_on("x"),
       [](pane::Pane& p) {
         pane::extend_selection_to(p, id("b"));
         // The first range was x to b. Measured again from x, the second one runs upwards over
         // sub, y and x, and a and b are dropped.
         pane::extend_selection_to(p, id("sub"));
       },
       "docs+ -sub+*@ --y* -x*^ a b c"},
      {"Shift click with a cursor but no anchor measures from the cursor", cursor_on("a"),
       [](pane::Pane& p) {
         // Takes away the anchor only. The range then starts at the cursor a, and the extension
         // does not set a new anchor, hence no ^ in the result.
         p.anchor.reset();
         pane::extend_selection_to(p, id("c"));
       },
       "docs+ -sub+ --y -x a* b* c*@"},
      {"Shift click with neither selects the row alone, anchor still none", opened,
       [](pane::Pane& p) { pane::extend_selection_to(p, id("b")); }, "docs+ -sub+ --y -x a b*@ c"},
      {"Ctrl click adds a row and moves cursor and anchor to it", cursor_on("a"),
       [](pane::Pane& p) { pane::toggle_selected(p, id("c")); }, "docs+ -sub+ --y -x a* b c*@^"},
      {"Ctrl click on the only selected cursor row empties everything", cursor_on("a"),
       [](pane::Pane& p) { pane::toggle_selected(p, id("a")); }, "docs+ -sub+ --y -x a b c"},
      {"Ctrl click on the cursor of two rows hands cursor and anchor to the other", cursor_on("a"),
       [](pane::Pane& p) {
         pane::toggle_selected(p, id("c"));
         // The first click selected c and put the cursor on it; this one removes it. As a is still
         // selected, cursor and anchor go there instead of being cleared.
         pane::toggle_selected(p, id("c"));
       },
       "docs+ -sub+ --y -x a*@^ b c"},
      {"Ctrl click on a selected row that is not the cursor keeps the cursor", cursor_on("a"),
       [](pane::Pane& p) {
         pane::toggle_selected(p, id("b"));
         // The click on b had moved the cursor there, so a is a selected row without the cursor:
         // it leaves the selection and nothing else changes. The last two calls do the same with c
         // and b.
         pane::toggle_selected(p, id("a"));
         EXPECT_EQ(rows(p), "docs+ -sub+ --y -x a b*@^ c");
         pane::toggle_selected(p, id("c"));
         pane::toggle_selected(p, id("b"));
       },
       "docs+ -sub+ --y -x a b c*@^"},
      {"select all with no cursor puts it on the first row", opened,
       [](pane::Pane& p) { pane::select_all(p); }, "docs+*@^ -sub+* --y* -x* a* b* c*"},
      {"select all keeps the cursor and anchor", cursor_on("b"),
       [](pane::Pane& p) { pane::select_all(p); }, "docs+* -sub+* --y* -x* a* b*@^ c*"},
  });
}

TEST(PaneSelection, RowsThatDisappearLeaveTheSelection) {
  const auto selected = [](std::vector<const char*> names) {
    return [names] {
      pane::Pane p = opened();
      // Hidden rows must be visible before the loop, so that .h can be selected by a case.
      p.show_hidden = true;
      pane::rebuild(p);
      // Each call moves the cursor and anchor to the row it adds, so the last name in a case's
      // list holds them: .h for {"a", ".h"}, y for {"a", "y"}.
      for (const char* name : names) pane::toggle_selected(p, id(name));
      return p;
    };
  };
  // The two collapsing cases differ only in the order of the names. With the cursor on y, inside
  // docs, the folder becomes the whole selection and even a is dropped; with it on a, only the
  // lost y leaves.
  run({
      {"hiding hidden rows drops them and a cursor on one", selected({"a", ".h"}),
       [](pane::Pane& p) {
         // The cursor goes with .h and is not handed to a, although a stays selected; only a Ctrl
         // click hands it on.
         p.show_hidden = false;
         pane::rebuild(p);
       },
       "docs+ -sub+ --y -x a* b c"},
      {"collapsing with the cursor inside moves it onto the folder alone", selected({"a", "y"}),
       [](pane::Pane& p) { pane::collapse(p, id("docs")); }, "docs*@^ a b .h c"},
      {"collapsing with the cursor elsewhere keeps it, minus lost rows", selected({"y", "a"}),
       [](pane::Pane& p) { pane::collapse(p, id("docs")); }, "docs a*@^ b .h c"},
      {"a relisting keeps the rows still listed and clears the hover", selected({"a", "b", "c"}),
       [](pane::Pane& p) {
         // Set on a row that is still in the new listing, so the hover is cleared by the relisting
         // itself and not because its row has gone.
         p.hovered = id("a");
         pane::apply_listing(p, list("/top", {"docs/", "a", ".h", "c"}));
         EXPECT_FALSE(p.hovered);
       },
       "docs+ -sub+ --y -x a* .h c*@^"},
  });
}

TEST(PaneSelection, TargetsOfAnOperation) {
  pane::Pane p = opened();
  EXPECT_TRUE(pane::selected_entries(p).empty());
  pane::select_only(p, id("b"));
  // Emptied by hand to leave a cursor without a selection, the state in which an operation falls
  // back to the cursor's row.
  p.selected.clear();
  ASSERT_EQ(pane::selected_entries(p).size(), 1u);
  EXPECT_EQ(pane::selected_entries(p)[0].name, "b") << "the cursor row alone";
  // Added as c, x, a, so the expected x, a, c can only come from the order of the rows. b has the
  // cursor at first but is not selected, and so does not join them.
  for (const char* name : {"c", "x", "a"}) pane::toggle_selected(p, id(name));
  std::vector<std::string> names;
  for (const ProviderEntry& e : pane::selected_entries(p)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "a", "c"})) << "display order";
}

TEST(PaneHistory, NavigationAndSteps) {
  pane::Pane p = listed();
  pane::select_only(p, id("a"));
  EXPECT_FALSE(pane::go_back(p));
  EXPECT_EQ(rows(p), "docs a*@^ b c") << "a refused step changes nothing";
  EXPECT_TRUE(std::holds_alternative<pane::Ready>(p.listing));

  pane::navigate_to(p, folder_at("/top"));
  EXPECT_EQ(p.back.size(), 1u) << "the same folder again is a history entry";
  EXPECT_EQ(rows(p), "");
  EXPECT_TRUE(std::holds_alternative<pane::Loading>(p.listing));
  // Back now holds /top twice, so the step back below lands on /top and leaves one of them, with
  // /two in forward.
  pane::navigate_to(p, folder_at("/two"));
  ASSERT_TRUE(pane::go_back(p));
  EXPECT_EQ(p.location.id.opaque, "/top");
  EXPECT_EQ(p.forward.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<pane::Loading>(p.listing));
  pane::navigate_to(p, folder_at("/three"));
  EXPECT_TRUE(p.forward.empty()) << "a navigation clears forward";
  // The /top that was left over and the /top just departed from.
  EXPECT_EQ(p.back.size(), 2u);
  ASSERT_TRUE(pane::go_back(p));
  ASSERT_TRUE(pane::go_forward(p));
  EXPECT_EQ(p.location.id.opaque, "/three");
  // Switched away from the value the pane started with, as a jump that reset it would otherwise go
  // unnoticed.
  p.show_hidden = true;
  pane::jump_to(p, folder_at("/home"));
  // Unlike navigate_to, a jump leaves no way back: /three does not become a history entry.
  EXPECT_TRUE(p.back.empty() && p.forward.empty());
  EXPECT_TRUE(p.show_hidden) << "the switch is the pane's, not the listing's";
}

}  // namespace pane_test

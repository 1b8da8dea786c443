// The unsaved predicate, the filters built on it, and the other path and group filters.
#include <gtest/gtest.h>

#include <vector>

#include "vessmer-editor/src/app/unsaved.hpp"
#include "vessmer-editor/tests/app_files/fixture.hpp"

namespace unsaved_test {

using namespace files_test;

// Checks which documents count as unsaved, then the code that applies this to tabs, lists and the
// whole app, and last the filters that drop paths and groups from lists. Panes and documents that
// no longer exist are skipped, so a stale id is harmless in a list. The list filters work in place
// and keep the order of what remains.
TEST(Unsaved, Predicate) {
  enum class Load { Loading, Loaded, Failed };
  const struct {
    const char* what;
    bool bytes;
    bool edited;
    // Goes into missing_on_disk. Alone it makes a document unsaved only if the document holds
    // text, is loaded and is writable. An edit counts even after a failed load or on a read-only
    // document.
    bool flag;
    Load load;
    bool read_only;
    bool expected;
  } cases[] = {
      {"clean", false, false, false, Load::Loaded, false, false},
      {"edited", false, true, false, Load::Loaded, false, true},
      {"flag, loaded, writable", false, false, true, Load::Loaded, false, true},
      {"flag, read-only", false, false, true, Load::Loaded, true, false},
      {"flag, load failed", false, false, true, Load::Failed, false, false},
      {"flag, still loading", false, false, true, Load::Loading, false, false},
      {"edited, load failed", false, true, true, Load::Failed, false, true},
      {"edited, read-only", false, true, false, Load::Loaded, true, true},
      {"bytes with the flag", true, false, true, Load::Loaded, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = window();
    DocumentId id = 0;
    // Byte content is put into the map directly under the next free id, and the edited field is
    // not used for it.
    if (c.bytes) {
      id = app.next_document_id++;
      app.documents.emplace(id, EditorDocument(ByteContent{"\x01\x02"}));
    } else {
      id = add_document(app, Path("/p/a.c"), "x");
      if (c.edited) edit(app, id, "y");
    }
    EditorDocument& d = app.documents.at(id);
    // Set after the edit, so that the edit is made on a document still in its initial state.
    d.missing_on_disk = c.flag;
    d.read_only = c.read_only;
    if (c.load == Load::Loading) d.load_state = load_state::Loading{};
    if (c.load == Load::Failed) d.load_state = load_state::Failed{"unreadable"};
    EXPECT_EQ(is_unsaved(d), c.expected);
  }
}

TEST(Unsaved, TabAndListFilters) {
  EditorApp app = window();
  const DocumentId clean = 1;
  const DocumentId edited = add_document(app, Path("/p/b.c"));
  const DocumentId other = add_document(app, Path("/p/c.c"));
  edit(app, edited, "b");
  edit(app, other, "c");

  // One tab split into a clean pane and an edited one.
  PaneTree tree = PaneTree::split(
      panel::Axis::LeftRight, PaneTree::leaf(new_pane_leaf(app, clean, 0, 0, 40, std::nullopt)),
      PaneTree::leaf(new_pane_leaf(app, edited, 0, 0, 40, std::nullopt)));
  const auto ids = panel::leaf_ids(tree);
  EXPECT_TRUE(tab_has_unsaved(tree, ids, app));
  // ids[0] is the clean pane and 999 belongs to no pane, so nothing unsaved is left to find.
  EXPECT_FALSE(tab_has_unsaved(tree, {ids[0], 999}, app)) << "a missing pane is skipped";
  // The pane stays in the tree and now refers to a document that is gone.
  app.documents.erase(edited);
  EXPECT_FALSE(tab_has_unsaved(tree, ids, app)) << "a missing document is skipped";

  // Both 999 and edited have no document by now, and clean has no edits. The two entries of other
  // stay, since the filter does not remove repeats.
  std::vector<DocumentId> list = {other, 999, clean, edited, other};
  retain_unsaved(list, app);
  EXPECT_EQ(list, (std::vector<DocumentId>{other, other}));
}

TEST(Unsaved, SnapshotHoldsShownOrSavingDocuments) {
  EditorApp app = window();
  const DocumentId shown = add_document(app, Path("/p/shown.c"));
  const DocumentId saving = add_document(app, Path("/p/saving.c"));
  const DocumentId hidden = add_document(app, Path("/p/hidden.c"));
  const DocumentId clean = add_document(app, Path("/p/clean.c"));
  for (DocumentId id : {shown, saving, hidden}) edit(app, id, "x");
  // A second edit, so that shown and saving do not share the same edit history when their
  // revisions are compared.
  edit(app, shown, "y");
  open_tab(app, shown);
  open_tab(app, clean);
  // A pending save is enough to include a document without a tab. hidden is edited too but has
  // neither tab nor save, and clean has a tab but no edits, so both are left out.
  app.pending_saves.emplace(3, PendingSave{saving, std::nullopt, "saving.c", {}, nullptr});

  const auto snapshot = unsaved_snapshot(app);
  const std::vector<std::pair<DocumentId, vessmer_text::Revision>> expected = {
      {shown, app.documents.at(shown).text()->revision()},
      {saving, app.documents.at(saving).text()->revision()}};
  EXPECT_EQ(snapshot, expected);
  EXPECT_EQ(unsaved_documents(app), (std::vector<DocumentId>{shown, saving}));
}

TEST(PathFilters, DedupKeepsTheFirstByComponents) {
  std::vector<Path> list = {"a", "b", "a", "c", "b"};
  paths::dedup_keep_first(list);
  EXPECT_EQ(list, (std::vector<Path>{"a", "b", "c"}));

  // The first three are the same components, since doubled slashes, an inner dot and a trailing
  // slash do not count. Letter case, a missing root and a leading dot do, so the other three stay.
  std::vector<Path> spelled = {"/p/a.c", "/p//a.c", "/p/./a.c/", "/P/a.c", "p/a.c", "./p/a.c"};
  paths::dedup_keep_first(spelled);
  EXPECT_EQ(spelled, (std::vector<Path>{"/p/a.c", "/P/a.c", "p/a.c", "./p/a.c"}));
}

TEST(PathFilters, RemovePathByComponents) {
  // Three spellings of /p/a.c go, wherever they stand. /p/a.cc only shares its beginning and
  // /p/A.c differs in case.
  std::vector<Path> recent = {"/p/a.c", "/p/b.c", "/p/a.c/", "/p/a.cc", "/p/A.c", "/p//a.c"};
  recent_files::remove_path(recent, "/p/a.c");
  EXPECT_EQ(recent, (std::vector<Path>{"/p/b.c", "/p/a.cc", "/p/A.c"}));
}

TEST(GroupFilter, RemovesEveryGroupWithTheId) {
  // The two groups with id 1 are not neighbours, so stopping at the first match would leave "c"
  // behind.
  std::vector<tabs::TabGroup> groups = {{std::nullopt, "a", 1, 0, false},
                                        {std::nullopt, "b", 2, 1, false},
                                        {std::nullopt, "c", 1, 2, false},
                                        {std::nullopt, "d", 3, 3, false}};
  tabs::remove_group(groups, 1);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "b");
  EXPECT_EQ(groups[1].name, "d");
}

}  // namespace unsaved_test

// The small document and pane operations: paths, scan texts, answers held under a lease and
// rename statuses.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/menu/pane_ops.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace menu_test {
namespace pane_ops_test {

using namespace editor_app;
using editor_test::MarkedEditor;

// Calls the small functions behind the pane and file commands directly, without a menu pick, and
// checks what they return. This helper builds a text document with up to two paths for the path
// and scan tests, where no window is needed. The split and lease tests take a MarkedEditor
// instead, because panes and leases live in the app. The rename test pins tones and wording.
EditorDocument text_document(std::string_view text, std::optional<Path> path,
                             std::optional<Path> second = std::nullopt) {
  EditorDocument d(*vessmer_text::TextDocument::create(text));
  d.path = std::move(path);
  d.second_path = std::move(second);
  return d;
}

TEST(PaneOps, ShowsDocumentOnEitherSideOfASplit) {
  MarkedEditor e("a|");
  const DocumentId other =
      add_text_document(e.app, *vessmer_text::TextDocument::create("b"), std::nullopt);
  std::optional<EditorPane> right = new_document_pane(e.app, other, 0, 0, 10, std::nullopt);
  EXPECT_EQ(right->selection.range.end.value, 0u);
  PaneTree& tree = *e.app.tabs.active_tab_mut().content.tree();
  // Before the split, the second document is known to the app but no pane of this tree shows it;
  // the split makes both sides findable.
  split_leaf(tree, e.pane().id, panel::Axis::LeftRight, right);
  EXPECT_TRUE(panel::shows_document(tree, other));
  EXPECT_TRUE(panel::shows_document(tree, e.pane().document));
  EXPECT_FALSE(panel::shows_document(tree, 999));
}

TEST(PaneOps, DocumentHasPath) {
  struct Case {
    const char* name;
    std::optional<Path> path;
    std::optional<Path> second;
    Path asked;
    bool has;
  };
  // Paths match by component and not by raw string, so "/a//b" equals "/a/b", while a parent or a
  // different letter case does not match. Either of the two paths may be the one that matches.
  const Case cases[] = {
      {"same path", Path("/a/b"), std::nullopt, Path("/a/b"), true},
      {"doubled separator", Path("/a/b"), std::nullopt, Path("/a//b"), true},
      {"second path", Path("/a/b"), Path("/c/d"), Path("/c/d"), true},
      {"letter case counts", Path("/a/b"), std::nullopt, Path("/a/B"), false},
      {"untitled", std::nullopt, std::nullopt, Path("/a/b"), false},
      {"a parent is not the path", Path("/a/b"), std::nullopt, Path("/a"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(document_has_path(text_document("", c.path, c.second), c.asked), c.has);
  }
}

TEST(PaneOps, BufferTextForScan) {
  // Without a path there is nothing to file the text under, and a byte document gives nothing even
  // with a path.
  EXPECT_FALSE(buffer_text_for_scan(2, text_document("x", std::nullopt)).has_value());
  EditorDocument bytes(ByteContent{"\x01"});
  bytes.path = Path("/r/b.bin");
  EXPECT_FALSE(buffer_text_for_scan(3, bytes).has_value());

  const auto only_second = buffer_text_for_scan(4, text_document("hi", std::nullopt, Path("/r/s")));
  ASSERT_TRUE(only_second.has_value());
  EXPECT_EQ(wire_path::into_path(only_second->path), "/r/s");

  // The ! is an unsaved edit at the end of "one"; the scan must carry "one!" with the revision
  // after the edit, and name the second path when both are set.
  EditorDocument both = text_document("one", Path("/r/p"), Path("/r/q"));
  (void)both.text()->replace(vessmer_text::CharOffset{3}, vessmer_text::CharOffset{3}, "!");
  const auto scanned = buffer_text_for_scan(5, both);
  ASSERT_TRUE(scanned.has_value());
  EXPECT_EQ(wire_path::into_path(scanned->path), "/r/q");
  EXPECT_EQ(scanned->document, 5u);
  EXPECT_EQ(scanned->revision, both.text()->revision().value);
  EXPECT_EQ(scanned->text, "one!");
}

TEST(PaneOps, AnswerBlockedByLease) {
  MarkedEditor e("x|");
  const DocumentId id = e.pane().document;
  e.document().path = Path("/work/a.txt");
  external_write::set_leases(e.app, {Path("/work")});

  fs_agent::HelperAnswer none_named;
  none_named.outcome = fs_agent::HelperPayload{};
  // Each answer is a copy of an earlier one with one thing changed, so the table tests one reason
  // to wait at a time.
  fs_agent::HelperAnswer named = none_named;
  named.subject = wire_path::from_path("/work/b.txt");
  fs_agent::HelperAnswer read_elsewhere = none_named;
  read_elsewhere.subject = wire_path::from_path("/other/c.txt");
  fs_agent::HelperAnswer read_under = read_elsewhere;
  // Keeps the subject /other/c.txt, outside the lease; only the path the read resolved to lies
  // under /work.
  read_under.outcome = fs_agent::HelperPayload{
      fs_agent::HelperPayload::Read{wire_path::from_path("/work/c.txt"), {}, "bytes"}};

  // Holds just the document's id, so the lease can be found only through the path stored in the
  // app.
  const PendingRead for_document{read_purpose::ReloadDocument{id}};
  const PendingRead for_pane{read_purpose::IntoPane{false, Path("/other/c.txt"), 1}};
  struct Case {
    const char* name;
    const PendingRead& read;
    const fs_agent::HelperAnswer& answer;
    bool waits;
  };
  const Case cases[] = {
      {"the document's own file is leased", for_document, none_named, true},
      {"the answer names a leased path", for_pane, named, true},
      {"a read resolved into a leased path", for_pane, read_under, true},
      {"nothing leased is touched", for_pane, read_elsewhere, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(external_write::answer_blocked_by_lease(e.app, c.read, c.answer), c.waits);
  }
}

TEST(RenameStatus, ToneByKind) {
  using namespace editor_io;
  EXPECT_EQ(rename_status(rename_error::RenameFailed{"denied"}).tone, kToneFailure);
  // A name the user can correct asks for attention; a rename that was tried and failed counts as a
  // failure.
  EXPECT_EQ(rename_status(rename_error::PathSeparator{}).tone, kToneAttention);
  EXPECT_EQ(rename_status(rename_error::AlreadyExists{"b"}).tone, kToneAttention);
  EXPECT_EQ(rename_status(rename_error::NoFileToRename{}).text, no_file_to_rename());
  EXPECT_EQ(no_file_to_rename(), "This document has no file to rename");
}

}  // namespace pane_ops_test
}  // namespace menu_test

// The small document and pane operations: paths, scan texts, closing, failed saves, answers
// held under a lease, helper timestamps, rename statuses and the renumber arguments.
#include <gtest/gtest.h>

#include <chrono>

#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/menu/pane_ops.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace menu_test {
namespace pane_ops_test {

using namespace editor_app;
using editor_test::MarkedEditor;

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
  EXPECT_FALSE(buffer_text_for_scan(2, text_document("x", std::nullopt)).has_value());
  EditorDocument bytes(ByteContent{"\x01"});
  bytes.path = Path("/r/b.bin");
  EXPECT_FALSE(buffer_text_for_scan(3, bytes).has_value());

  const auto only_second = buffer_text_for_scan(4, text_document("hi", std::nullopt, Path("/r/s")));
  ASSERT_TRUE(only_second.has_value());
  EXPECT_EQ(wire_path::into_path(only_second->path), "/r/s");

  EditorDocument both = text_document("one", Path("/r/p"), Path("/r/q"));
  (void)both.text()->replace(vessmer_text::CharOffset{3}, vessmer_text::CharOffset{3}, "!");
  const auto scanned = buffer_text_for_scan(5, both);
  ASSERT_TRUE(scanned.has_value());
  EXPECT_EQ(wire_path::into_path(scanned->path), "/r/q");
  EXPECT_EQ(scanned->document, 5u);
  EXPECT_EQ(scanned->revision, both.text()->revision().value);
  EXPECT_EQ(scanned->text, "one!");
}

TEST(PaneOps, FinishCloseHostedOrStandalone) {
  for (const bool quit : {false, true}) {
    MarkedEditor hosted("|");
    hosted.app.embedded = true;
    hosted.app.host_request = host_request::NewWindow{};
    EXPECT_TRUE(finish_close(hosted.app, quit).is_none());
    ASSERT_TRUE(hosted.app.host_request.has_value());
    EXPECT_EQ(std::holds_alternative<host_request::Quit>(*hosted.app.host_request), quit);
    EXPECT_EQ(std::holds_alternative<host_request::CloseWindow>(*hosted.app.host_request), !quit);

    MarkedEditor alone("|");
    EXPECT_FALSE(finish_close(alone.app, quit).is_none());
    EXPECT_FALSE(alone.app.host_request.has_value());
  }
}

TEST(PaneOps, SettleFailedSave) {
  for (const bool unknown : {false, true}) {
    SCOPED_TRACE(unknown);
    MarkedEditor e("x|");
    const DocumentId id = e.pane().document;
    e.document().save_state = save_state::Running{3};
    settle_failed_save(e.app, id, "disk full", unknown);
    EXPECT_EQ(e.app.status, std::optional<StatusLine>(StatusLine{"disk full", kToneFailure}));
    if (unknown) {
      const auto* failed = std::get_if<save_state::Failed>(&e.document().save_state);
      ASSERT_NE(failed, nullptr);
      EXPECT_EQ(failed->reason, "disk full");
      EXPECT_FALSE(failed->until_edit.has_value());
    } else {
      EXPECT_TRUE(std::holds_alternative<save_state::Idle>(e.document().save_state));
    }
  }
  MarkedEditor e("x|");
  settle_failed_save(e.app, 999, "gone", false);  // a closed document: only the status
  EXPECT_EQ(e.app.status, std::optional<StatusLine>(StatusLine{"gone", kToneFailure}));
}

TEST(PaneOps, AnswerWaitsForLease) {
  MarkedEditor e("x|");
  const DocumentId id = e.pane().document;
  e.document().path = Path("/work/a.txt");
  external_write::set_leases(e.app, {Path("/work")});

  fs_agent::HelperAnswer none_named;
  none_named.outcome = fs_agent::HelperPayload{};
  fs_agent::HelperAnswer named = none_named;
  named.subject = wire_path::from_path("/work/b.txt");
  fs_agent::HelperAnswer read_elsewhere = none_named;
  read_elsewhere.subject = wire_path::from_path("/other/c.txt");
  fs_agent::HelperAnswer read_under = read_elsewhere;
  read_under.outcome = fs_agent::HelperPayload{
      fs_agent::HelperPayload::Read{wire_path::from_path("/work/c.txt"), {}, "bytes"}};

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
    EXPECT_EQ(answer_waits_for_lease(e.app, c.read, c.answer), c.waits);
  }
}

TEST(WireTime, ToSystemTime) {
  using namespace std::chrono;
  struct Case {
    std::int64_t seconds;
    std::uint32_t nanos;
    std::optional<nanoseconds> since_epoch;
  };
  const Case cases[] = {
      {0, 0, nanoseconds(0)},
      {5, 250, seconds(5) + nanoseconds(250)},
      {1, 2'500'000'000, seconds(3) + milliseconds(500)},
      {-1, 1'500'000'000, milliseconds(500)},
      {-2, 0, seconds(-2)},
      {std::numeric_limits<std::int64_t>::max(), 0, std::nullopt},
      {std::numeric_limits<std::int64_t>::min(), 0, std::nullopt},
      {std::numeric_limits<std::int64_t>::max(), 4'000'000'000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " s " + std::to_string(c.nanos) + " ns");
    const auto got = wire_time::to_system_time(c.seconds, c.nanos);
    if (!c.since_epoch) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(duration_cast<nanoseconds>(got->time_since_epoch()), *c.since_epoch);
  }
}

TEST(RenameStatus, ToneByKind) {
  using namespace editor_io;
  EXPECT_EQ(rename_status(rename_error::RenameFailed{"denied"}).tone, kToneFailure);
  EXPECT_EQ(rename_status(rename_error::PathSeparator{}).tone, kToneAttention);
  EXPECT_EQ(rename_status(rename_error::AlreadyExists{"b"}).tone, kToneAttention);
  EXPECT_EQ(rename_status(rename_error::NoFileToRename{}).text, no_file_to_rename());
  EXPECT_EQ(no_file_to_rename(), "This document has no file to rename");
}

TEST(Renumber, ParseArguments) {
  struct Case {
    const char* words;
    std::expected<std::uint32_t, std::string> start;
    std::expected<std::uint32_t, std::string> step;
  };
  const Case cases[] = {
      {"", 10, 10},
      {"+20 5", 20, 5},
      {"0", 0, 10},
      {"  7\t 3 ", 7, 3},
      {"4294967295 1", 4294967295u, 1},
      {"4294967296", std::unexpected("Renumber: start '4294967296' is not a line number"), 10},
      {"-5", std::unexpected("Renumber: start '-5' is not a line number"), 10},
      {"x", std::unexpected("Renumber: start 'x' is not a line number"), 10},
      {"10 +", 10, std::unexpected("Renumber: step '+' is not a line number")},
      {"10 1a", 10, std::unexpected("Renumber: step '1a' is not a line number")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::string_view rest = c.words;
    EXPECT_EQ(renumber::parse_argument(rest, "start"), c.start);
    EXPECT_EQ(renumber::parse_argument(rest, "step"), c.step);
  }
}

}  // namespace pane_ops_test
}  // namespace menu_test

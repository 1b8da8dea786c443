// Host write leases: what they cover, what they refuse, what they hold back, and what their
// end and a written file reload.
#include "vessmer-editor/tests/editor/support.hpp"

#include <set>

#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace editor_test {
namespace leases_test {

using external_write::is_document_leased;
using external_write::notify_written;
using external_write::set_leases;

// Lists the kind of each queued request, in order, as its position in the purpose variant. The
// tests compare these positions as plain numbers, so reordering the variant's alternatives breaks
// them. The lookup with at() throws if a queued request has no pending record, so it checks that
// link as well.
std::vector<std::size_t> purposes(const EditorApp& app) {
  std::vector<std::size_t> out;
  for (const auto& request : app.outbox)
    out.push_back(app.pending_reads.at(request.id).purpose.index());
  return out;
}

// Builds a bare answer to a read: id, kind and path in wire form, and nothing else filled in. For
// a delivered answer the id has to match the pending read, since that is how the two find each
// other.
fs_agent::HelperAnswer read_answer(std::uint64_t id, const Path& path) {
  fs_agent::HelperAnswer answer;
  answer.id = id;
  answer.kind = fs_agent::HelperRequestKind::Read;
  answer.subject = wire_path::from_path(path.native());
  return answer;
}

// Sends the answer in as a message, so that it goes through the same frame as every other update
// instead of calling the handler directly.
void deliver(EditorApp& app, fs_agent::HelperAnswer answer) {
  auto payload = std::make_shared<FileAccessPayload>(
      FileAccessPayload{file_access::ReadAnswered{std::move(answer)}});
  run(app, message::FileAccessEvent{std::move(payload)});
}

// Paths are compared by whole components, letter case included. This is why "/w/src" covers what
// lies below it but not "/w/srcs", and why a trailing or doubled slash makes no difference.
TEST(Leases, WhatALeaseCovers) {
  const struct {
    const char* lease;
    const char* path;
    bool leased;
  } cases[] = {
      {"/w/src", "/w/src/lib/a.c", true},  // two levels below a folder
      {"/w/src/a.c", "/w/src/a.c", true},
      {"/w/src/a.c", "/w/src/a.cpp", false},  // a sibling sharing the first letters
      {"/w/src", "/w/srcs/a.c", false},
      {"/w/Src", "/w/src/a.c", false},  // letter case matters
      {"/w/src/", "/w/src//a.c", true},
  };
  for (const auto& c : cases) {
    // The document opens at the path in question, so asking by path and asking by document must
    // agree on every row.
    EditorApp app = window("x", Path(c.path));
    set_leases(app, {Path(c.lease)});
    EXPECT_EQ(external_write::path_is_leased(app, c.path), c.leased) << c.lease << " " << c.path;
    EXPECT_EQ(is_document_leased(app, 1), c.leased) << c.lease << " " << c.path;
  }
  EditorApp app = window("x", Path("/a/file"));
  app.documents.at(1).second_path = Path("/real/file");
  // The lease covers only the second path, not "/a/file" under which the document was opened;
  // either one is enough to hold it.
  set_leases(app, {Path("/real")});
  EXPECT_TRUE(is_document_leased(app, 1)) << "the canonical path counts too";
  EXPECT_FALSE(is_document_leased(app, 77)) << "an unknown document is not leased";
}

TEST(Leases, RefusalLeavesOnlyTheStatus) {
  EditorApp app = window();
  set_leases(app, {Path("/w")});
  // Asking about a free path must leave no trace; only a refusal writes a status, so the caller
  // needs no message of its own.
  EXPECT_FALSE(external_write::refusal_for_path(app, "/elsewhere"));
  EXPECT_FALSE(app.status.has_value());
  EXPECT_TRUE(external_write::refusal_for_path(app, "/w/a"));
  ASSERT_TRUE(app.status.has_value());
  EXPECT_EQ(app.status->text,
            "File Manager is changing this path; try again when the transfer finishes");
  EXPECT_EQ(app.status->tone, kToneAttention);
}

TEST(Leases, TheSameListTwiceChangesNothing) {
  EditorApp app = window("x", Path("/w/a"));
  set_leases(app, {Path("/w/a")});
  // Planted as a tell-tale: "/w/b" is not under the lease, so if the second call took its list for
  // a new one, it would take this answer up and queue a read.
  app.deferred_requests.push_back(DeferredAnswer{
      PendingRead{read_purpose::IntoPane{false, "/w/b", 1}}, read_answer(9, "/w/b")});
  set_leases(app, {Path("/w/a/")});  // equal by components
  EXPECT_TRUE(app.outbox.empty());
  EXPECT_EQ(app.deferred_requests.size(), 1u);
}

TEST(Leases, ReleaseReloadsACleanBufferOnceAndADirtyOneNever) {
  for (const bool dirty : {false, true}) {
    EditorApp app = window("text", Path("/w/a.txt"));
    set_leases(app, {Path("/w")});
    // set_leases records which documents a lease holds. The release works from that record, which
    // is how it knows what to read again.
    EXPECT_TRUE(app.leased_documents.contains(1));
    // An edited buffer is not read again after the lease, because the reload would replace what
    // was typed.
    if (dirty) edit(app, 1, "!");
    set_leases(app, {});
    EXPECT_FALSE(app.leased_documents.contains(1));
    EXPECT_EQ(purposes(app), dirty ? std::vector<std::size_t>{} : std::vector<std::size_t>{6})
        << "dirty " << dirty;
    EXPECT_FALSE(app.documents.at(1).changed_on_disk) << "the release sets nothing";
    // This lease never touches document 1, so ending it must not reload the file again: the clean
    // case stays at one request.
    set_leases(app, {Path("/x")});
    set_leases(app, {});
    EXPECT_EQ(app.outbox.size(), dirty ? 0u : 1u) << "one reload per ended lease";
  }
}

TEST(Leases, ReleaseTakesTheWorkspaceGenerationAndRoot) {
  EditorApp app = window("text", Path("/w/p/a.txt"));
  app.workspace = Workspace{};
  app.workspace->generation = 7;
  // Both roots contain the file. The request must carry root 2, the nearer one, together with the
  // workspace's generation 7.
  app.workspace->roots = {{1, "/w"}, {2, "/w/p"}};
  set_leases(app, {Path("/w/p")});
  set_leases(app, {});
  ASSERT_EQ(app.outbox.size(), 1u);
  EXPECT_EQ(app.outbox[0].generation, 7u);
  EXPECT_EQ(app.outbox[0].root, std::optional<std::uint64_t>(2)) << "the deepest root";
  EXPECT_EQ(wire_path::into_path(*app.outbox[0].body.path()), "/w/p/a.txt");
}

TEST(Leases, WrittenFileReloadsCleanBuffersWhateverTheirTime) {
  EditorApp app = window("text", Path("/w/a.txt"));
  // With a known stamp the buffer could be compared with the file first. The host's notice makes
  // that needless: the reload is queued at once.
  app.documents.at(1).disk_stamp = fs_agent::Timestamp{100, 0};
  static_cast<void>(notify_written(app, "/w/a.txt"));
  EXPECT_EQ(purposes(app), std::vector<std::size_t>{6});
  EXPECT_FALSE(app.documents.at(1).changed_on_disk);

  // An earlier stamp read of the same document is superseded.
  EditorApp stale = window("text", Path("/w/a.txt"));
  // The stamp read is already waiting when the notice comes. It is counted in pending_reads
  // afterwards, because an answer finds its purpose there.
  queue_path_read(stale, "/w/a.txt", read_purpose::StampDocument{1});
  static_cast<void>(notify_written(stale, "/w/a.txt"));
  std::size_t stamps = 0;
  for (const auto& [id, read] : stale.pending_reads) stamps += read.purpose.index() == 8;
  EXPECT_EQ(stamps, 0u);
}

TEST(Leases, WrittenFileMarksADirtyBufferAndQueuesNothing) {
  EditorApp app = window("text", Path("/w/a.txt"));
  edit(app, 1, "!");
  static_cast<void>(notify_written(app, "/w/a.txt"));
  EXPECT_TRUE(app.outbox.empty());
  // The mark is what puts the window into the state that waits for Reload or Keep Mine. Nothing is
  // read, so the typed text stays until the user decides.
  EXPECT_TRUE(app.documents.at(1).changed_on_disk);
}

TEST(Leases, WrittenWhileLeasedNeverLetsADirtyBufferSaveOverTheFile) {
  EditorApp app = window("text", Path("/w/a.txt"));
  edit(app, 1, "!");
  set_leases(app, {Path("/w")});
  // The mark has to be made now, while the lease still holds: a release alone does not mark an
  // edited buffer, so a notice dropped here would be lost.
  static_cast<void>(notify_written(app, "/w/a.txt"));  // before the host releases
  set_leases(app, {});
  EXPECT_TRUE(app.documents.at(1).changed_on_disk);
  EXPECT_TRUE(app.outbox.empty());

  // A clean buffer written under its lease reloads once, when the lease ends.
  EditorApp clean = window("text", Path("/w/a.txt"));
  set_leases(clean, {Path("/w")});
  // Nothing is read while the host may still be writing. The notice and the release together cause
  // one reload, not two.
  static_cast<void>(notify_written(clean, "/w/a.txt"));
  EXPECT_TRUE(clean.outbox.empty());
  set_leases(clean, {});
  EXPECT_EQ(purposes(clean), std::vector<std::size_t>{6});
  EXPECT_FALSE(clean.documents.at(1).changed_on_disk);
}

TEST(Leases, WrittenPathThatNoTabShowsDoesNothing) {
  EditorApp app = window("text", Path("/w/a.txt"));
  run(app, message::MenuAction{kNewTab});
  // The document exists in the app but no pane shows it; the notice passes over such documents
  // even when the path matches.
  const DocumentId hidden = add_text_document(app, text_of("x"), Path("/w/b.txt"));
  static_cast<void>(notify_written(app, "/w/b.txt"));
  EXPECT_TRUE(app.outbox.empty());
  EXPECT_FALSE(app.documents.at(hidden).changed_on_disk);
}

TEST(Leases, LeasingDropsTheReadsItTouches) {
  EditorApp app = window("text", Path("/w/a.txt"));
  const auto doc_read = queue_path_read(app, "/w/a.txt", read_purpose::ReloadDocument{1});
  const auto pane_read =
      queue_path_read(app, "/w/b.txt", read_purpose::IntoPane{false, "/w/b.txt", 1});
  // The listing is of the leased folder itself and still survives. Only reads that would fill a
  // document or a pane from a leased path are dropped.
  const auto listing = queue_path_read(app, "/w", read_purpose::ExplorerListing{"/w"});
  const auto other = queue_path_read(app, "/v/c.txt", read_purpose::IntoPane{false, "/v/c.txt", 1});
  set_leases(app, {Path("/w")});
  EXPECT_FALSE(app.pending_reads.contains(doc_read));
  EXPECT_FALSE(app.pending_reads.contains(pane_read));
  EXPECT_TRUE(app.pending_reads.contains(listing));
  EXPECT_TRUE(app.pending_reads.contains(other));
}

TEST(Leases, AnAnswerUnderALeaseWaitsAndIsReadAgainAfterIt) {
  EditorApp app = window();
  const Path file = "/w/b.txt";
  const auto id = queue_path_read(app, file, read_purpose::IntoPane{true, file, 1});
  // Emptying the outbox stands for the request having gone out; the pending record stays behind
  // for the answer.
  app.outbox.clear();
  // The lease starts after the read went out; its answer arrives under the lease.
  app.leases = {Path("/w")};
  // The lease was written to the field directly, because set_leases would have dropped the pending
  // read, as the test before this one shows, and the answer would find nothing.
  deliver(app, read_answer(id, file));
  ASSERT_EQ(app.deferred_requests.size(), 1u);
  EXPECT_FALSE(app.pending_reads.contains(id));

  // A changed list makes the held answers be looked at again. This one still lies under "/w", so
  // it goes on waiting.
  set_leases(app, {Path("/w/other"), Path("/w")});
  EXPECT_EQ(app.deferred_requests.size(), 1u) << "still leased: it stays";
  EXPECT_TRUE(app.outbox.empty());

  set_leases(app, {});
  EXPECT_TRUE(app.deferred_requests.empty());
  ASSERT_EQ(app.outbox.size(), 1u);
  // The held answer is not used, since the file may have changed under the lease. A new request
  // goes out, with the purpose carried over.
  const auto& again = app.pending_reads.at(app.outbox[0].id);
  const auto* into = std::get_if<read_purpose::IntoPane>(&again.purpose);
  ASSERT_NE(into, nullptr);
  EXPECT_EQ(into->path, file);
  EXPECT_TRUE(into->may_replace) << "the same pending record";
}

TEST(Leases, DeferredDocumentAnswersBecomeRefreshes) {
  EditorApp app = window("x", Path("/w/a.txt"));
  run(app, message::MenuAction{kNewTab});
  const DocumentId gone = 99;
  app.deferred_requests.push_back(
      DeferredAnswer{PendingRead{read_purpose::ReloadDocument{1}}, read_answer(5, "/w/a.txt")});
  app.deferred_requests.push_back(
      DeferredAnswer{PendingRead{read_purpose::ReloadDocument{gone}}, read_answer(6, "/w/z")});
  // The new list covers neither path, so both held answers are taken up at once. Document 1 gets a
  // fresh read, while the answer for document 99, which is not open, is thrown away.
  set_leases(app, {Path("/v")});
  EXPECT_TRUE(app.deferred_requests.empty());
  EXPECT_EQ(purposes(app), std::vector<std::size_t>{6});
}

TEST(Leases, OpenDocumentPaths) {
  EditorApp app = window("x", Path("/w/a.txt"));
  app.documents.at(1).second_path = Path("/real/a.txt");
  run(app, message::MenuAction{kNewTab});  // untitled: skipped
  // Text in an untitled buffer makes it dirty but gives it no path, so it still does not appear in
  // the list.
  run(app, message::PasteText{"typed"});
  const auto paths = open_document_paths(app);
  ASSERT_EQ(paths.size(), 1u);
  // The second path is the one reported when a document has both.
  EXPECT_EQ(paths[0].path, Path("/real/a.txt"));
  EXPECT_FALSE(paths[0].dirty);
}

// A kept set of the open paths is told apart from the paths now open without copying them:
// one the same path twice (two documents of one file) still counts once.
TEST(Leases, OpenDocumentPathsAreASetExactly) {
  EditorApp app = window("x", Path("/w/a.txt"));
  run(app, message::MenuAction{kNewTab});
  load_into_focused_pane(app, "y", Path("/w/b.txt"));
  run(app, message::MenuAction{kNewTab});
  load_into_focused_pane(app, "z", Path("/w/a.txt"));
  run(app, message::MenuAction{kNewTab});  // untitled: no path
  // The sets rule out shortcuts: {b, c} has the right size but a wrong member, and {a, b, c} holds
  // every open path and one too many. Three documents have a path, but they make only two
  // different ones.
  const struct {
    std::set<Path> kept;
    bool same;
  } cases[] = {
      {{Path("/w/a.txt"), Path("/w/b.txt")}, true},
      {{Path("/w/a.txt")}, false},
      {{Path("/w/b.txt"), Path("/w/c.txt")}, false},
      {{Path("/w/a.txt"), Path("/w/b.txt"), Path("/w/c.txt")}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(open_document_paths_are(app, c.kept), c.same) << c.kept.size();
    std::set<Path> listed;
    for (auto& open : open_document_paths(app)) listed.insert(open.path);
    EXPECT_EQ(listed == c.kept, c.same) << "as the list says";
  }
}

TEST(Leases, HeldFocusedDocumentDropsDocumentMessages) {
  EditorApp app = window("abc", Path("/w/a.txt"));
  set_leases(app, {Path("/w")});
  EXPECT_TRUE(focused_document_leased(app));
  // The paste, the syntax choice and the fold all act on the held document, so they are dropped
  // before they reach it.
  run(app, message::PasteText{"X"});
  run(app, message::SetSyntax{syntax_choice::Plain{}});
  run(app, message::ToggleFoldAt{0, 1});
  EXPECT_EQ(text(app, 1), "abc");
  EXPECT_TRUE(std::holds_alternative<syntax_choice::Auto>(app.documents.at(1).syntax_choice));
  run(app, message::MenuAction{kUndo});    // gated quietly
  run(app, message::MenuAction{kNewTab});  // still runs
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  // Tab messages are not about the held document. They must keep working, or the user could not
  // leave it during a long transfer.
  run(app, message::SelectTab{0});
  EXPECT_EQ(app.tabs.active, 0u);
}

}  // namespace leases_test
}  // namespace editor_test

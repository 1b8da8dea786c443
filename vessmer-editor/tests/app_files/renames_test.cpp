// Documents and recent files following renames and moves of files and folders.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/app/files/renames.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/app_files/fixture.hpp"

namespace renames_test {

using namespace files_test;

// Checks how a rename on disk is carried into the editor's state. The pure mapping of one path by
// renamed_path comes first, then path_renamed acting on a whole EditorApp with its documents,
// recent files and queued requests. Where requests are compared, the outbox is cleared just before
// the rename, so that what it holds afterwards comes from the rename. Each queued request has an
// entry in pending_reads under the same id, and the purpose stored there names the document it was
// made for.
TEST(RenamedPath, ComparesByComponents) {
  const struct {
    const char* path;
    const char* from;
    const char* to;
    // Empty when the path is neither `from` itself nor below it, or when `from` or `to` is empty.
    // Whole components are matched: /p/srcold/z.c starts with the text /p/src, but srcold is not
    // src, so it does not move. /p//src/./x.c reads as /p, src, x.c and becomes /q/x.c.
    std::optional<std::string> expected;
  } cases[] = {
      {"/p/a.asm", "/p/a.asm", "/p/b.asm", "/p/b.asm"},
      {"/p/src/x/y.c", "/p/src", "/p/lib", "/p/lib/x/y.c"},
      {"/p/src", "/p/src", "/p/lib", "/p/lib"},
      {"/p/srcold/z.c", "/p/src", "/p/lib", std::nullopt},
      {"/p/sr", "/p/src", "/p/lib", std::nullopt},
      {"/p/src/x.c", "/p/src/", "/p/lib", "/p/lib/x.c"},
      {"/p//src/./x.c", "/p/src", "/q", "/q/x.c"},
      {"/p/src/x.c", "/p/src", "/q/lib/", "/q/lib/x.c"},
      {"/P/src/x.c", "/p/src", "/q", std::nullopt},
      {"p/src/x.c", "/p/src", "/q", std::nullopt},
      {"p/src/x.c", "p/src", "q", "q/x.c"},
      {"/p/x.c", "/", "/r", "/r/p/x.c"},
      {"/p/a\\b.c", "/p/a", "/q", std::nullopt},
      {"/p/a\\b.c", "/p/a\\b.c", "/p/c.c", "/p/c.c"},
      {"/p/x.c", "", "/r", std::nullopt},
      {"p/x.c", "", "r", std::nullopt},
      {"/p/x.c", "/p", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.from + " -> " + c.to);
    const auto got = renamed_path(c.path, c.from, c.to);
    // A mismatch ends the test here, so below this line a present result also means a present
    // expectation, and both can be dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      // The exact text is compared, so a `to` with a trailing slash, /q/lib/, has to give
      // /q/lib/x.c with a single separator.
      EXPECT_EQ(got->native(), *c.expected);
    }
  }
}

// Reduces the queued requests to kind and path, in queue order, so one comparison covers content,
// count and order. The path is dereferenced unchecked, so every request in the outbox must carry
// one.
std::vector<std::pair<fs_agent::HelperRequestKind, std::string>> outbox(const EditorApp& app) {
  std::vector<std::pair<fs_agent::HelperRequestKind, std::string>> out;
  for (const auto& request : app.outbox) {
    out.emplace_back(request.body.kind, wire_path::into_path(*request.body.path()));
  }
  return out;
}

TEST(PathRenamed, FolderMoveCarriesEveryDocumentInside) {
  EditorApp app = window();
  const DocumentId inside = add_document(app, Path("/p/src/a.asm"), "lda #1\n");
  const DocumentId deeper = add_document(app, Path("/p/src/x/y.c"), "int y;\n");
  const DocumentId beside = add_document(app, Path("/p/srcold/z.c"), "int z;\n");
  open_tab(app, inside);
  open_tab(app, deeper);
  open_tab(app, beside);
  // The edit gives the buffer an undo step and an unsaved state that the rename could lose.
  edit(app, inside, "; edited\n");
  auto& a = app.documents.at(inside);
  const auto revision = a.text()->revision();
  // These three values describe the file at its old place. They are set by hand so that the checks
  // after the rename see them being reset, rather than never having been set.
  app.documents.at(deeper).second_path = Path("/real/src/x/y.c");
  app.documents.at(deeper).changed_on_disk = true;
  app.documents.at(deeper).missing_on_disk = true;
  // Drops whatever the setup queued, because the request list below is compared whole.
  app.outbox.clear();

  path_renamed(app, "/p/src", "/p/lib");

  EXPECT_EQ(app.documents.at(inside).path, Path("/p/lib/a.asm"));
  EXPECT_EQ(app.documents.at(deeper).path, Path("/p/lib/x/y.c"));
  EXPECT_EQ(app.documents.at(beside).path, Path("/p/srcold/z.c"));

  // The buffer is the same one: text, revision, unsaved state and undo history stay.
  EXPECT_EQ(text(app, inside), "; edited\nlda #1\n");
  EXPECT_EQ(app.documents.at(inside).text()->revision(), revision);
  EXPECT_TRUE(app.documents.at(inside).is_dirty());
  // Undo changes the text, so it runs after the checks of text, revision and unsaved state.
  ASSERT_TRUE(app.documents.at(inside).text()->undo().has_value());
  EXPECT_EQ(text(app, inside), "lda #1\n");
  EXPECT_EQ(document_title(app.documents.at(inside)), "a.asm");

  const auto& moved = app.documents.at(deeper);
  EXPECT_FALSE(moved.second_path.has_value());
  EXPECT_FALSE(moved.changed_on_disk);
  EXPECT_FALSE(moved.missing_on_disk);

  using K = fs_agent::HelperRequestKind;
  // Two requests for each moved document, both with the new path. The document in /p/srcold did
  // not move and must not appear.
  const std::vector<std::pair<K, std::string>> expected = {
      {K::Canonicalize, "/p/lib/a.asm"},
      {K::Metadata, "/p/lib/a.asm"},
      {K::Canonicalize, "/p/lib/x/y.c"},
      {K::Metadata, "/p/lib/x/y.c"},
  };
  EXPECT_EQ(outbox(app), expected);
  std::vector<std::pair<std::size_t, std::uint64_t>> purposes;
  for (const auto& request : app.outbox) {
    ASSERT_FALSE(request.interactive);
    const auto& purpose = app.pending_reads.at(request.id).purpose;
    purposes.emplace_back(purpose.index(), *purpose_document(purpose));
  }
  // The first number is the purpose's index() and the second the document. In step with the list
  // above, 9 belongs to Canonicalize and 8 to Metadata, so reordering the purpose's alternatives
  // means changing these numbers.
  const std::vector<std::pair<std::size_t, std::uint64_t>> expected_purposes = {
      {9, inside}, {8, inside}, {9, deeper}, {8, deeper}};
  EXPECT_EQ(purposes, expected_purposes);
}

TEST(PathRenamed, ReadsCarryTheWorkspaceRootOfTheNewPath) {
  EditorApp app = window();
  app.workspace = Workspace{};
  app.workspace->generation = 7;
  // The roots are nested: /p/lib/a.c lies under root 1 and root 2, and the deeper one, 2, is
  // expected. Root 3 held the old path, so a root looked up before the move would show as 3.
  app.workspace->roots = {{1, "/p"}, {2, "/p/lib"}, {3, "/p/src"}};
  const DocumentId id = add_document(app, Path("/p/src/a.c"));
  open_tab(app, id);
  app.outbox.clear();

  path_renamed(app, "/p/src/a.c", "/p/lib/a.c");

  ASSERT_EQ(app.outbox.size(), 2u);
  for (const auto& request : app.outbox) {
    EXPECT_EQ(request.generation, 7u);
    EXPECT_EQ(request.root, std::optional<std::uint64_t>(2));
  }
}

TEST(PathRenamed, NewExtensionChangesTheLanguage) {
  EditorApp app = window();
  const DocumentId id = add_document(app, Path("/p/a.txt"), "notes\n");
  // Without a language at the start, the one found after the rename can only come from the new
  // extension.
  ASSERT_EQ(app.documents.at(id).language, nullptr);

  path_renamed(app, "/p/a.txt", "/p/a.asm");

  const auto* language = app.documents.at(id).language;
  ASSERT_NE(language, nullptr);
  EXPECT_TRUE(language->id.ends_with("assembly")) << language->id;
}

TEST(PathRenamed, RecentFilesFollowAndKeepTheFirstOfRepeats) {
  EditorApp app = window();
  const DocumentId id = add_document(app, Path("/p/link/a.asm"));
  app.documents.at(id).second_path = Path("/real/a.asm");
  // With both spellings of the renamed file replaced, the list reads /x, /p/b.asm, /y, /p/b.asm,
  // /p/b.asm, /p/link/c.asm. Dropping the later repeats leaves four entries.
  app.recent_files = {"/x", "/p/link/a.asm", "/y", "/real/a.asm", "/p/b.asm", "/p/link/c.asm"};

  path_renamed(app, "/p/link/a.asm", "/p/b.asm");

  // The old path and the canonical one both become the new path, which stays once, where
  // the first of them stood.
  const std::vector<Path> expected = {"/x", "/p/b.asm", "/y", "/p/link/c.asm"};
  EXPECT_EQ(app.recent_files, expected);
}

TEST(PathRenamed, UnusedPathStillMovesRecentFilesAndQueuesNothing) {
  EditorApp app = window("", Path("/p/open.c"));
  // A file inside the folder, a file in a sibling whose name merely starts the same, and the
  // folder itself.
  app.recent_files = {"/p/old/a.c", "/p/older/b.c", "/p/old"};
  app.outbox.clear();

  path_renamed(app, "/p/old", "/p/new");

  const std::vector<Path> expected = {"/p/new/a.c", "/p/older/b.c", "/p/new"};
  EXPECT_EQ(app.recent_files, expected);
  EXPECT_TRUE(app.outbox.empty());
  EXPECT_TRUE(app.pending_reads.empty());
  EXPECT_EQ(app.documents.at(1).path, Path("/p/open.c"));
}

}  // namespace renames_test

// Renaming the file a tab shows: the checks in their order, the rename on disk that never
// replaces, and what the status line says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "vessmer-editor/src/app/files/rename_file.hpp"
#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/tests/app_files/fixture.hpp"

namespace rename_file_test {

using namespace files_test;

// Commits a rename against a real temporary folder, then compares the disk, the document's path,
// the status line, config_dirty and the outbox. RenameFixture puts the same bytes in a.txt and in
// the window, whose document has id 1, so a moved file can be recognised by its content. Most
// tests go through commit, which drives commit_rename as the rename field does; a few call
// rename_document_file directly to see the outcome or error that the status line does not show.
constexpr const char* kOld = "old bytes\n";

// The folder is declared before the app because members are initialised in that order and the app
// is built from a file in the folder.
struct RenameFixture {
  TempFolder folder{"tollix-renames-test"};
  EditorApp app;

  RenameFixture() : app(prepared(folder)) {
    app.persist_mode = 2;
    // Emptied after the window is built, so whatever the outbox holds later was asked for by the
    // rename.
    app.outbox.clear();
  }

  // Static because it runs while the app member is still being built. The file is written before
  // the window that names it is made.
  static EditorApp prepared(const TempFolder& in) {
    in.write("a.txt", kOld);
    return window(kOld, in / "a.txt");
  }

  void commit(std::string draft) {
    app.rename = RenameState{1, app.tabs.tabs.at(0).id, std::move(draft)};
    commit_rename(app);
    EXPECT_FALSE(app.rename.has_value()) << "the field closes whatever happens";
  }

  // Nothing moved: the old file and the document's path are as they were, nothing was
  // stored and nothing was asked of the helper.
  void expect_untouched() {
    EXPECT_EQ(folder.read("a.txt"), std::optional<std::string>(kOld));
    EXPECT_EQ(app.documents.at(1).path, folder / "a.txt");
    EXPECT_FALSE(app.config_dirty);
    EXPECT_TRUE(app.outbox.empty());
  }
};

TEST(RenameDocumentFile, RefusedNamesLeaveEverythingAsItWas) {
  // The length is given because a string built from a bare pointer would end at the NUL and hold
  // just "a".
  const std::string nul("a\0b", 3);
  const struct {
    std::string name;
    std::string status;
    std::uint8_t tone;
  } cases[] = {
      {"../x.txt", "A name cannot contain a path separator", kToneAttention},
      {"sub/x.txt", "A name cannot contain a path separator", kToneAttention},
      {"/", "A name cannot contain a path separator", kToneAttention},
      {nul, "Rename failed: a name cannot contain a NUL character", kToneFailure},
      {".", "That name is reserved", kToneAttention},
      {"..", "That name is reserved", kToneAttention},
      {"taken.txt", "taken.txt already exists", kToneAttention},
      {" taken.txt ", "taken.txt already exists", kToneAttention},
      {"sub", "sub already exists", kToneAttention},
      {"dangling", "dangling already exists", kToneAttention},
  };
  // A new fixture for each case keeps one refusal from affecting the next. The draft is trimmed
  // before it is checked, so " taken.txt " is refused, and reported, as "taken.txt".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenameFixture f;
    f.folder.write("taken.txt", "someone else's\n");
    ASSERT_EQ(::mkdir((f.folder / "sub").c_str(), 0700), 0);
    // The link's target does not exist, so a check that follows links would find the name free.
    // The name is taken all the same and must be refused.
    ASSERT_EQ(::symlink("nowhere", (f.folder / "dangling").c_str()), 0);

    f.commit(c.name);

    ASSERT_TRUE(f.app.status.has_value());
    EXPECT_EQ(*f.app.status, (StatusLine{c.status, c.tone}));
    f.expect_untouched();
    EXPECT_EQ(f.folder.read("taken.txt"), std::optional<std::string>("someone else's\n"));
  }
}

// Only the ends of a draft are trimmed: the tab after "notes.txt" goes, the space inside the last
// name stays. "..." is an ordinary name, unlike "." and "..".
TEST(RenameDocumentFile, AcceptedNamesMoveTheFileAndTheDocument) {
  const struct {
    std::string draft;
    std::string file;
  } cases[] = {
      {" notes.txt\t", "notes.txt"},
      {"...", "..."},
      {"a\\b.asm", "a\\b.asm"},  // no separator on this system
      {"\xc3\xa4 \xc3\xb6.txt", "\xc3\xa4 \xc3\xb6.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draft);
    RenameFixture f;
    // The old path is listed as recent so that the test can see the entry follow the file instead
    // of going stale.
    f.app.recent_files = {f.folder / "a.txt"};

    f.commit(c.draft);

    EXPECT_EQ(f.app.status, (StatusLine{"Renamed to " + c.file, kToneNeutral}));
    EXPECT_FALSE(f.folder.read("a.txt").has_value());
    EXPECT_EQ(f.folder.read(c.file), std::optional<std::string>(kOld));
    EXPECT_EQ(f.app.documents.at(1).path, f.folder / c.file);
    EXPECT_EQ(f.app.recent_files, std::vector<Path>{f.folder / c.file});
    EXPECT_TRUE(f.app.config_dirty);
    EXPECT_EQ(f.app.outbox.size(), 2u) << "canonical path and stamp asked again";
  }
}

// After trimming, the draft equals the current name. It must be recognised before the check for an
// existing file, or the document's own file would be reported as already there.
TEST(RenameDocumentFile, OwnNameAgainIsUnchangedAndSilent) {
  RenameFixture f;
  f.commit(" a.txt ");
  EXPECT_FALSE(f.app.status.has_value());
  f.expect_untouched();

  // The field shows nothing for this case, so the outcome is read from the direct call.
  const auto result = editor_io::rename_document_file(f.app, 1, "a.txt");
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(std::holds_alternative<editor_io::rename_outcome::Unchanged>(*result));
}

TEST(RenameDocumentFile, EmptyDraftOrMissingTabOnlyClosesTheField) {
  // The last draft is a tab followed by the UTF-8 bytes of U+2003, a wide space, so trimming has
  // to know Unicode spaces and not just ASCII ones.
  for (const char* draft : {"", "   ", "\t\xe2\x80\x83"}) {
    RenameFixture f;
    f.commit(draft);
    EXPECT_FALSE(f.app.status.has_value());
    f.expect_untouched();
  }
  RenameFixture f;
  // No tab has id 99. The field still closes, without a message.
  f.app.rename = RenameState{1, 99, "b.txt"};
  commit_rename(f.app);
  EXPECT_FALSE(f.app.rename.has_value());
  EXPECT_FALSE(f.app.status.has_value());
  f.expect_untouched();
}

// A lease blocks the rename if it covers the document's path, its second path or the new name, and
// a lease on a folder covers the files below it. A save blocks it whether it is recorded in
// pending_saves or in the document's own save state.
TEST(RenameDocumentFile, RefusedWhileTheDocumentCannotMove) {
  const std::string leased =
      "Rename failed: File Manager is changing this path; try again when the transfer finishes";
  const std::string saving = "Rename failed: A save for this document is already running";
  const struct {
    const char* what;
    // The setups capture nothing, which is what lets the lambdas convert to a plain function
    // pointer.
    void (*setup)(RenameFixture&);
    std::string status;
    std::uint8_t tone;
  } cases[] = {
      {"untitled", [](RenameFixture& f) { f.app.documents.at(1).path.reset(); },
       "This document has no file to rename", kToneAttention},
      {"comparison snapshot",
       [](RenameFixture& f) {
         f.app.documents.at(1).snapshot = Snapshot{f.folder / "a.txt", 0};
       },
       "This document has no file to rename", kToneAttention},
      {"folder leased", [](RenameFixture& f) { f.app.leases = {f.folder.path()}; }, leased,
       kToneFailure},
      {"canonical path leased",
       [](RenameFixture& f) {
         f.app.documents.at(1).second_path = Path("/elsewhere/a.txt");
         f.app.leases = {Path("/elsewhere")};
       },
       leased, kToneFailure},
      {"new name leased", [](RenameFixture& f) { f.app.leases = {f.folder / "b.txt"}; }, leased,
       kToneFailure},
      {"save in flight",
       [](RenameFixture& f) {
         f.app.pending_saves.emplace(5, PendingSave{1, std::nullopt, "a.txt", {}, nullptr});
       },
       saving, kToneFailure},
      {"save running",
       [](RenameFixture& f) { f.app.documents.at(1).save_state = save_state::Running{5}; }, saving,
       kToneFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RenameFixture f;
    c.setup(f);
    // Read after the setup, because the untitled case removes the path. For the same reason
    // expect_untouched, which expects a.txt, is not used here.
    const auto path_before = f.app.documents.at(1).path;

    f.commit("b.txt");

    EXPECT_EQ(f.app.status, (StatusLine{c.status, c.tone}));
    EXPECT_EQ(f.folder.read("a.txt"), std::optional<std::string>(kOld));
    EXPECT_FALSE(f.folder.read("b.txt").has_value());
    EXPECT_EQ(f.app.documents.at(1).path, path_before);
    EXPECT_FALSE(f.app.config_dirty);
  }
}

TEST(RenameDocumentFile, SystemFailureIsReportedAndNothingFollows) {
  RenameFixture f;
  // The document now names a file that is not on disk, so the checks pass and the rename itself
  // fails.
  f.app.documents.at(1).path = f.folder / "gone.txt";

  f.commit("b.txt");

  ASSERT_TRUE(f.app.status.has_value());
  // Only the prefix and the file name are compared, since the rest of the message comes from the
  // system.
  EXPECT_TRUE(f.app.status->text.starts_with("Rename failed: ")) << f.app.status->text;
  EXPECT_NE(f.app.status->text.find("gone.txt"), std::string::npos) << f.app.status->text;
  EXPECT_EQ(f.app.status->tone, kToneFailure);
  EXPECT_EQ(f.app.documents.at(1).path, f.folder / "gone.txt");
  EXPECT_FALSE(f.folder.read("b.txt").has_value());
  EXPECT_FALSE(f.app.config_dirty);
}

TEST(RenameDocumentFile, PathWithoutAFolderHasNoFileToRename) {
  RenameFixture f;
  // "a.txt" has no folder part and "/" has no file name; both count as having no file to rename.
  for (const char* path : {"a.txt", "/"}) {
    SCOPED_TRACE(path);
    f.app.documents.at(1).path = Path(path);
    const auto result = editor_io::rename_document_file(f.app, 1, "b.txt");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(std::holds_alternative<editor_io::rename_error::NoFileToRename>(result.error()));
  }
  // An unknown document id gives the same error as a document without a usable path.
  const auto missing = editor_io::rename_document_file(f.app, 42, "b.txt");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(std::holds_alternative<editor_io::rename_error::NoFileToRename>(missing.error()));
}

}  // namespace rename_file_test

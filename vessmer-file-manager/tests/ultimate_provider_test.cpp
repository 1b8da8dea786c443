// The C64 Ultimate provider against pyftpdlib standing in for the device on 127.0.0.1: through
// the router, listings, folders, renames, moves, deletes, downloads and uploads with their
// staging names, and what the client does when the server misbehaves.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/ultimate/ftp/ftp.hpp"
#include "vessmer-file-manager/tests/ultimate_fixture.hpp"

namespace platform {
// Errors shown by their kind and text when a check fails.
inline void PrintTo(const Error<provider::ProviderErrorKind>& error, std::ostream* out) {
  *out << provider::debug_form(error);
}
}  // namespace platform

namespace ultimate_provider_test {

using provider::EntryId;
using provider::EntryKind;
using provider::LocationId;
using provider::ProviderError;
using provider::ProviderErrorKind;
using ultimate_fixture::bytes_of;
using ultimate_fixture::FtpStandin;
using ultimate_fixture::staging_files;

// Uses lstat, so a symbolic link counts as present even when its target is gone. Every lstat
// failure reads as absent, a folder that cannot be searched included.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Resumes one character after each hit, so overlapping matches count too: "aa" is found twice in
// "aaa". Tests use it on the server log to count the commands the client sent.
int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

class Ultimate : public ::testing::Test {
 protected:
  // A fatal check here keeps the test body from running, so the bodies can use `ultimate` and
  // `router` without testing them for null.
  void SetUp() override {
    ASSERT_EQ(standin.server.failure(), "");
    auto opened = ultimate_fixture::connect(standin);
    ASSERT_TRUE(opened) << opened.error().message;
    ultimate = *opened;
    local::LocalServices services;
    services.no_trash = true;
    router = std::make_shared<router::ProviderRouter>(
        std::make_shared<local::LocalProvider>(provider::ProviderId{"local"}, std::move(services)));
    // The same provider object stays reachable through `ultimate`, so a test can look into its
    // connection pool or call it without the router in between.
    router->register_provider(ultimate);
  }

  // The path is taken as it stands, so a test can also build locations the provider has to refuse,
  // such as "/a*".
  [[nodiscard]] LocationId at(const std::string& path) const { return {ultimate->id(), path}; }
  // An entry id pairs the location of the containing folder with the entry's full path, so
  // comparing ids checks both: entry("/d/new") matches only an entry whose location is /d and
  // whose path is /d/new.
  [[nodiscard]] EntryId entry(const std::string& path) const {
    return {at(ultimate::folder_of(path)), path};
  }
  void put(const std::string& path, std::string_view bytes) const {
    platform::testing::write_text(standin.host_path(path), bytes);
  }
  [[nodiscard]] std::string host_bytes(const std::string& path) const {
    return platform::testing::read_text(standin.host_path(path));
  }
  // The result of mkdir is ignored and parents are not created, so outer folders have to be made
  // before inner ones.
  void folder(const std::string& path) const { ::mkdir(standin.host_path(path).c_str(), 0700); }
  [[nodiscard]] std::string log() const { return platform::testing::read_text(standin.log); }

  // Only a refusal to open keeps its own error kind. A failure while reading comes back as Other
  // with the reader's message, so tests of broken transfers compare the message alone.
  provider::ProviderResult<std::string> download(const std::string& path) {
    auto reader = router->open_read(entry(path));
    if (!reader) return std::unexpected(reader.error());
    std::string bytes;
    if (auto read = (*reader)->read_to_end(bytes); !read)
      return provider::refuse(ProviderErrorKind::Other, read.error().message);
    return bytes;
  }

  // Writes in the transfer engine's 1 MiB chunks; `during` runs before finish.
  provider::ProviderResult<EntryId> upload(
      const std::string& folder_path, const std::string& name, std::string_view bytes,
      const std::function<void()>& during = [] {}) {
    // A refusal at this point is passed on unchanged, before any data is written and without
    // touching `last_abort`.
    auto opened = router->open_write(at(folder_path), name);
    if (!opened) return std::unexpected(opened.error());
    // substr clamps the last piece: (1 << 20) + 1 bytes go out as 1,048,576 and then 1. Empty
    // input skips the loop, so a zero-byte upload is just open, flush and finish.
    for (std::size_t at = 0; at < bytes.size(); at += 1 << 20) {
      // A failed write returns without calling finish or abort. The upload object is destroyed on
      // return, and cleaning up is left to its destructor.
      if (auto wrote = opened->upload->write_all(bytes.substr(at, 1 << 20)); !wrote)
        return provider::refuse(ProviderErrorKind::Other, wrote.error().message);
    }
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // method has to return a result.
    EXPECT_TRUE(opened->upload->flush());
    // By now the data has been written and flushed but not yet published, which makes this the
    // moment to inspect the staging file or to let a rival file take the target name.
    during();
    // abort is called only when finish fails. Its answer goes to `last_abort` while finish's own
    // error goes to the caller, so a test can check both the failure and what was left on the
    // server.
    if (auto finished = opened->upload->finish(); !finished) {
      last_abort = opened->upload->abort();
      return std::unexpected(finished.error());
    }
    return opened->id;
  }

  FtpStandin standin;
  std::shared_ptr<ultimate::UltimateProvider> ultimate;
  std::shared_ptr<router::ProviderRouter> router;
  // What abort said after the latest failed finish: nullopt when nothing is left behind, an id
  // naming the partial file that remains, or an error when that cannot be settled. It starts as
  // nullopt, and a successful upload does not reset it.
  provider::ProviderResult<std::optional<EntryId>> last_abort = std::nullopt;
};

TEST_F(Ultimate, LabelAndIdentity) {
  // The id comes from the host, not from the label or the port, and stays the same below when a
  // REST answer changes the label.
  EXPECT_EQ(ultimate->id().text, "ultimate:127.0.0.1");
  // Without a REST answer the label is the greeting's server name.
  EXPECT_EQ(ultimate->label(), "Ultimate stand-in");
  const auto roots = router->roots();
  ASSERT_TRUE(roots);
  // The FTP provider was registered after the local one, so its root is the last in the list.
  EXPECT_EQ(roots->back().display, "127.0.0.1:/");

  transfer_test::Standin rest("ultimate_standin.py", {"4", "", standin.folder.path() + "/rest.log",
                                                      standin.folder.path() + "/rest.control"});
  ASSERT_EQ(rest.failure(), "");
  // The blanks and the tab around the host are trimmed before use; the id checked below contains
  // the bare address.
  auto labelled =
      ultimate::open_provider("  127.0.0.1\t", {static_cast<std::uint16_t>(standin.server.port()),
                                                transfer_test::loopback_host("4", rest.port())});
  ASSERT_TRUE(labelled) << labelled.error().message;
  EXPECT_EQ((*labelled)->label(), "Ultimate 64 3.11");
  EXPECT_EQ((*labelled)->id().text, "ultimate:127.0.0.1");

  const std::string before = log();
  for (const char* blank : {"", "  \t "}) {
    EXPECT_EQ(ultimate::open_provider(blank).error(),
              (ProviderError{ProviderErrorKind::InvalidInput,
                             "Enter the Ultimate's host name or address."}));
  }
  EXPECT_EQ(log(), before);
}

TEST_F(Ultimate, ListsFoldersFirstByBytesWithoutHiddenOrDotEntries) {
  put("/b", "bb");
  put("/a", "a");
  put("/.hidden", "");
  folder("/A");
  put("/A/inner", "x");
  const auto listed = router->list(at("/"));
  ASSERT_TRUE(listed) << listed.error().message;
  std::vector<std::string> names;
  for (const auto& e : *listed) names.push_back(e.display_name);
  // "A" comes first because it is a folder; "a" and "b" follow in byte order. The hidden file is
  // left out, and so is /A/inner, because a listing does not descend into subfolders.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ((*listed)[0].kind, EntryKind::Directory);
  // A folder has no size at all, which is different from a size of 0.
  EXPECT_EQ((*listed)[0].size, std::nullopt);
  EXPECT_EQ((*listed)[2].size, 2u);
  EXPECT_EQ((*listed)[2].id, entry("/b"));
  // The listing's local times are the files' own.
  struct stat st {};
  ::stat(standin.host_path("/b").c_str(), &st);
  // Fatal, because the time is dereferenced next. The cast to whole seconds matches the resolution
  // of st_mtime.
  ASSERT_TRUE((*listed)[2].modified);
  EXPECT_EQ(
      std::chrono::duration_cast<std::chrono::seconds>((*listed)[2].modified->time_since_epoch())
          .count(),
      st.st_mtime);

  EXPECT_EQ(router->list(at("/A"))->size(), 1u);
  EXPECT_EQ(
      router->list(at("/missing")).error(),
      (ProviderError{ProviderErrorKind::NotFound, "No such directory on 127.0.0.1: /missing"}));
  EXPECT_EQ(router->open_folder(entry("/A"))->display, "127.0.0.1:/A");
  // The path exists but is a file, so the error is Unsupported and not NotFound.
  EXPECT_EQ(router->open_folder(entry("/a")).error(),
            (ProviderError{ProviderErrorKind::Unsupported, "Cannot browse as a directory: /a"}));
  // /A/x was never created, so the parent is worked out from the path and does not depend on the
  // entry existing.
  EXPECT_EQ((*router->parent(at("/A/x")))->id, at("/A"));
  EXPECT_EQ((*router->parent(at("/A")))->id, at("/"));
  // The root has no parent, which is a successful answer holding nullopt and not an error; hence
  // the single dereference here against the double one above.
  EXPECT_EQ(*router->parent(at("/")), std::nullopt);
  // A path with a character that cannot be in a name is refused as a path, instead of being looked
  // up and reported missing.
  EXPECT_EQ(router->list(at("/a*")).error().message, "Not an Ultimate path: /a*");
  EXPECT_EQ(
      router->rename(entry("/"), "x").error(),
      (ProviderError{ProviderErrorKind::InvalidInput, "Cannot rename the root of 127.0.0.1"}));
  // Another provider's ids, handed to this one directly.
  const LocationId foreign{{"ultimate:elsewhere"}, "/"};
  EXPECT_EQ(
      ultimate->list(foreign).error(),
      (ProviderError{ProviderErrorKind::InvalidInput, "Location belongs to a different provider"}));
  EXPECT_EQ(
      ultimate->open_read({foreign, "/a"}).error(),
      (ProviderError{ProviderErrorKind::InvalidInput, "Entry belongs to a different provider"}));
}

TEST_F(Ultimate, UploadsAndDownloadsAreByteIdentical) {
  // The sizes cover no data, a single byte, one byte more than a chunk so that a second write is
  // needed, and 50 MiB, which takes fifty full chunks.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{(1 << 20) + 1}, std::size_t{50} << 20}) {
    SCOPED_TRACE(size);
    // The size is also passed as the second argument, so each round has its own input and content
    // left from an earlier round would not match.
    const std::string bytes = bytes_of(size, static_cast<unsigned>(size));
    const std::string name = "f" + std::to_string(size) + ".prg";
    // Set only inside the callback, so the later check also proves that the callback ran.
    bool staged_while_running = false;
    const auto id = upload("/", name, bytes, [&] {
      // Only the hidden staging file is there until the upload is published.
      staged_while_running =
          staging_files(standin.root).size() == 1 && !exists(standin.host_path("/" + name));
      const auto listed = router->list(at("/"));
      // ASSERT works in this lambda because it returns void. A failure leaves only the lambda; the
      // upload then goes on to finish.
      ASSERT_TRUE(listed) << listed.error().message;
      for (const auto& e : *listed) EXPECT_NE(e.name, name);
    });
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_EQ(*id, entry("/" + name));
    EXPECT_TRUE(staged_while_running);
    EXPECT_TRUE(staging_files(standin.root).empty());
    // Compared inside EXPECT_TRUE so that a mismatch does not print up to 50 MiB twice. Checking
    // the host file apart from the download below keeps an error made the same way in both
    // directions from cancelling out.
    EXPECT_TRUE(host_bytes("/" + name) == bytes);
    const auto back = download("/" + name);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_TRUE(*back == bytes);
  }
}

TEST_F(Ultimate, ZeroByteUploadTheDeviceDoesNotKeep) {
  // The upload looks complete to the client but leaves no file, so success cannot be taken from
  // the replies alone; finish has to report that nothing was kept.
  standin.misbehave("STOR drop-empty");
  EXPECT_EQ(upload("/", "empty.prg", "").error(),
            (ProviderError{ProviderErrorKind::Unsupported,
                           "127.0.0.1 keeps nothing for a zero-byte upload; an empty "
                           "'empty.prg' cannot be stored there."}));
  // With nothing stored there is no partial file to name, so abort answers nullopt.
  EXPECT_EQ(last_abort, std::nullopt);
  EXPECT_FALSE(exists(standin.host_path("/empty.prg")));
  EXPECT_TRUE(staging_files(standin.root).empty());
}

// A server that replaces a taken name on RNTO still never overwrites a file.
TEST_F(Ultimate, TakenNamesAreNeverReplaced) {
  folder("/d");
  put("/old", "old bytes");
  put("/taken", "kept bytes");
  put("/d/taken", "kept too");
  // One expected error serves all three calls, because the message gives the wanted name and not
  // the source or the operation.
  const ProviderError conflict{ProviderErrorKind::Conflict, "'taken' already exists on 127.0.0.1."};
  EXPECT_EQ(router->rename(entry("/old"), "taken").error(), conflict);
  EXPECT_EQ(router->move_within(entry("/old"), at("/d"), "taken").error(), conflict);
  EXPECT_EQ(router->open_write(at("/"), "taken").error(), conflict);
  // No RNFR was sent, so the conflict was found by looking the name up first. Relying on the
  // server's refusal would not do here, since this server replaces the target.
  EXPECT_EQ(count_of(log(), "RNFR"), 0);
  // Refused before any data connection is opened.
  EXPECT_EQ(count_of(log(), "PASV"), 0);
  // The target appears while the upload runs: publishing refuses and removes its staging file.
  EXPECT_EQ(upload("/", "late", "new bytes", [&] { put("/late", "arrived first"); }).error(),
            (ProviderError{ProviderErrorKind::Conflict, "'late' already exists on 127.0.0.1."}));
  // The abort that follows the refused finish has nothing to report, as the staging file is
  // already gone.
  EXPECT_EQ(last_abort, std::nullopt);
  EXPECT_EQ(host_bytes("/taken"), "kept bytes");
  EXPECT_EQ(host_bytes("/d/taken"), "kept too");
  EXPECT_EQ(host_bytes("/late"), "arrived first");
  EXPECT_EQ(host_bytes("/old"), "old bytes");
  EXPECT_TRUE(staging_files(standin.root).empty());

  // A new name that differs only in letter case is the same FAT entry: renamed in place.
  const auto cased = router->rename(entry("/old"), "OLD");
  ASSERT_TRUE(cased) << cased.error().message;
  EXPECT_EQ(cased->id, entry("/OLD"));
  // The source is the name given by the rename just before, so this also shows that the returned
  // id can be used for the next operation.
  const auto moved = router->move_within(entry("/OLD"), at("/d"), "new");
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(moved->id, entry("/d/new"));
  EXPECT_EQ(host_bytes("/d/new"), "old bytes");
}

// A 450 to RNTO does not say what went wrong, so the provider looks at both names again: a missing
// source gives NotFound, a taken target gives Conflict, and if neither changed the refusal is
// reported as such. Other reply codes are passed on with the device's own text.
TEST_F(Ultimate, RenameRefusedWith450) {
  put("/a", "a");
  put("/b", "b");
  struct Case {
    const char* what;
    std::string misbehave;
    std::string from, to;
    bool move;
    ProviderError wanted;
  };
  const Case cases[] = {
      {"both names as before, a rename",
       "RNTO reply 450 Busy.",
       "/a",
       "c",
       false,
       {ProviderErrorKind::Other,
        "127.0.0.1 refused to rename 'a' in place; the two places may be different drives."}},
      {"both names as before, a move",
       "RNTO reply 450 Busy.",
       "/a",
       "c",
       true,
       {ProviderErrorKind::CrossDevice,
        "127.0.0.1 refused to rename 'a' in place; the two places may be different drives."}},
      {"the old name gone",
       "RNFR reply 350 Ready.\nRNTO reply 450 Busy.",
       "/gone",
       "c",
       false,
       {ProviderErrorKind::NotFound, "'gone' is no longer on 127.0.0.1."}},
      // The name is free when first looked at and taken when the device refuses.
      {"the new name taken by then",
       "MLST reply 501 Absent.\nRNTO reply 450 Busy.",
       "/a",
       "b",
       false,
       {ProviderErrorKind::Conflict, "'b' already exists on 127.0.0.1."}},
      {"another RNTO refusal",
       "RNTO reply 553 Bad name.",
       "/a",
       "c",
       false,
       {ProviderErrorKind::Other, "127.0.0.1 refused to rename 'a': 553 Bad name."}},
      {"RNFR refused",
       "",
       "/gone",
       "c",
       false,
       {ProviderErrorKind::Other,
        "127.0.0.1 refused to rename 'gone': 550 No such file or directory."}},
  };
  for (const Case& c : cases) {
    // A scripted reply is used up by the command it answers. The taken-name case depends on this:
    // the first MLST gets the scripted 501, so /b seems free, and the look after the 450 gets the
    // true answer.
    if (!c.misbehave.empty()) standin.misbehave(c.misbehave);
    // The move targets the folder the file is already in, so the two calls differ only in the
    // operation asked for.
    const auto renamed = c.move ? router->move_within(entry(c.from), at("/"), c.to)
                                : router->rename(entry(c.from), c.to);
    ASSERT_FALSE(renamed) << c.what;
    EXPECT_EQ(renamed.error().message, c.wanted.message) << c.what;
    EXPECT_EQ(renamed.error().kind, c.wanted.kind) << c.what;
    // Each case has to leave the files as they were; the later ones start from the same /a and /b
    // and need /c to be free.
    EXPECT_EQ(host_bytes("/a"), "a") << c.what;
    EXPECT_EQ(host_bytes("/b"), "b") << c.what;
    EXPECT_FALSE(exists(standin.host_path("/c"))) << c.what;
  }
}

TEST_F(Ultimate, FoldersAndDeletes) {
  const auto made = router->create_folder(at("/"), "games");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(made->kind, EntryKind::Directory);
  EXPECT_EQ(made->id, entry("/games"));
  EXPECT_EQ(router->create_folder(at("/"), "games").error(),
            (ProviderError{ProviderErrorKind::Conflict, "'games' already exists on 127.0.0.1."}));
  EXPECT_EQ(router->create_file(at("/"), "x.prg").error(),
            (ProviderError{ProviderErrorKind::Unsupported,
                           "Creating an empty 'x.prg' on 127.0.0.1 is not offered; copy a file "
                           "there instead."}));
  // Scripted for one MKD only, and the reply text has to reach the user inside the error message.
  standin.misbehave("MKD reply 550 Denied.");
  EXPECT_EQ(router->create_folder(at("/"), "denied").error(),
            (ProviderError{ProviderErrorKind::Other,
                           "127.0.0.1 refused to create the folder 'denied': 550 Denied."}));
  // The name is checked before the operation is turned down: this same call with a valid name was
  // answered with "not offered" above.
  EXPECT_EQ(router->create_file(at("/"), "a:b").error().message,
            "Name 'a:b' contains ':', which a FAT name cannot");

  folder("/games/demos");
  put("/games/demos/one", "1");
  put("/games/two", "2");
  const std::string before = log();
  // The second argument asks for permanent deletion and the third confirms a recursive one.
  // Without the second, the request means the trash, which this provider lacks; the log check
  // below shows that it is refused without a command being sent.
  EXPECT_EQ(router->delete_entry(entry("/games"), false, true).error(),
            (ProviderError{ProviderErrorKind::Unsupported,
                           "127.0.0.1 has no trash; deletion there is permanent."}));
  EXPECT_EQ(log(), before);
  // Permanent but not confirmed for a folder that has contents, so it must fail before anything
  // inside is removed.
  EXPECT_EQ(router->delete_entry(entry("/games"), true, false).error(),
            (ProviderError{ProviderErrorKind::InvalidInput,
                           "Recursive deletion was not confirmed for /games"}));
  EXPECT_TRUE(exists(standin.host_path("/games/two")));
  EXPECT_EQ(router->delete_entry(entry("/nothing"), true, true).error(),
            (ProviderError{ProviderErrorKind::NotFound, "'nothing' is not on 127.0.0.1."}));

  // A folder whose listing hides an entry is reported with that entry's name.
  put("/games/demos/.secret", "");
  // Contents are removed before their folder, so the failure shows only when 'demos' itself is to
  // be removed. The error names that inner folder, not the /games that was asked for.
  EXPECT_EQ(router->delete_entry(entry("/games"), true, true).error(),
            (ProviderError{ProviderErrorKind::Other,
                           "'demos' was not removed: it still holds an entry 127.0.0.1 hides from "
                           "listings (a name starting with '.' or a hidden file), reported as "
                           "'.secret'."}));
  // A recursive delete is not undone when it fails part-way: the visible file is already gone
  // although the call returned an error.
  EXPECT_FALSE(exists(standin.host_path("/games/demos/one")));
  ::unlink(standin.host_path("/games/demos/.secret").c_str());
  // A second call finishes what the first left once the hidden entry is out of the way.
  EXPECT_EQ(router->delete_entry(entry("/games"), true, true), true);
  EXPECT_FALSE(exists(standin.host_path("/games")));

  put("/f", "f");
  standin.misbehave("DELE reply 550 Denied.");
  EXPECT_EQ(
      router->delete_entry(entry("/f"), true, false).error(),
      (ProviderError{ProviderErrorKind::Other, "127.0.0.1 refused to delete 'f': 550 Denied."}));
  // The scripted refusal was spent on the previous call, so the same deletion now succeeds.
  EXPECT_EQ(router->delete_entry(entry("/f"), true, false), true);
  // A DELE the device answers with an error although the file is gone counts as done.
  put("/g", "g");
  standin.misbehave("DELE lie 550 Failed.");
  EXPECT_EQ(router->delete_entry(entry("/g"), true, false), true);
  EXPECT_FALSE(exists(standin.host_path("/g")));
}

TEST_F(Ultimate, DownloadRefusals) {
  folder("/d");
  put("/a.prg", "a");
  standin.misbehave("RETR reply 550 Busy.");
  struct Case {
    std::string path;
    ProviderError wanted;
  };
  // The order matters: the RETR refusal scripted above is meant for /a.prg, so that case comes
  // first. The other two fail because of what the path is, missing or a folder.
  const Case cases[] = {
      {"/a.prg", {ProviderErrorKind::Other, "127.0.0.1 refused to read 'a.prg': 550 Busy."}},
      {"/missing.prg", {ProviderErrorKind::NotFound, "'missing.prg' is not on 127.0.0.1."}},
      {"/d", {ProviderErrorKind::Unsupported, "Not a regular file: /d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(download(c.path).error(), c.wanted) << c.path;
  // The file was readable all along; only the one scripted reply stood in the way.
  EXPECT_EQ(download("/a.prg"), "a");
}

TEST_F(Ultimate, DownloadsCutShort) {
  const std::string bytes = bytes_of(1 << 20, 7);
  put("/big", bytes);
  // The server breaks the data connection off half-way.
  standin.misbehave("RETR half");
  // The reader has to check the reply that ends the transfer, not just the end of the data;
  // otherwise half a file would pass for a whole one.
  EXPECT_EQ(download("/big").error().message,
            "the device reported '426 Internal error; transfer aborted.' after sending the file");

  // Dropped half-read: that connection is closed, not pooled, and the next operation works.
  {
    // At most 4,096 bytes of a 1 MiB file are read before the scope ends, so the reader is
    // destroyed with its transfer unfinished.
    auto reader = router->open_read(entry("/big"));
    ASSERT_TRUE(reader);
    char buffer[4096];
    ASSERT_TRUE((*reader)->read(buffer));
  }
  // A connection with an unfinished transfer still has data and a reply outstanding, and the next
  // user would take that reply for its own. It must not go back to the pool.
  EXPECT_TRUE(ultimate->pool()->idle.empty());
  EXPECT_TRUE(download("/big") == bytes);

  // Reading past the end answers 0 at once.
  auto reader = router->open_read(entry("/big"));
  ASSERT_TRUE(reader);
  std::string all;
  ASSERT_TRUE((*reader)->read_to_end(all));
  char more[16];
  EXPECT_EQ((*reader)->read(more), 0u);
}

// A listing is held whole before it becomes rows, so the device's bytes and rows are bounded;
// a recursive delete lists through the same reading.
TEST_F(Ultimate, ListingsAreBounded) {
  folder("/d");
  put("/d/a", "a");
  struct Case {
    const char* misbehave;
    bool delete_folder;  // delete /d recursively instead of listing the root
    std::optional<std::string> error;
  };
  const std::string rows_error =
      "The listing of / on 127.0.0.1 holds more than 65,536 entries; it was not read.";
  // The first two cases sit on either side of the row limit; the last two reach the byte limit,
  // once by listing the root and once by deleting /d.
  const Case cases[] = {
      {"MLSD rows 65536", false, std::nullopt},
      {"MLSD rows 65537", false, rows_error},
      {"MLSD endless", false,
       "The listing of / on 127.0.0.1 holds more than 16 MiB; it was not read."},
      {"MLSD endless", true,
       "The listing of /d on 127.0.0.1 holds more than 16 MiB; it was not read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.misbehave);
    standin.misbehave(c.misbehave);
    const auto start = std::chrono::steady_clock::now();
    if (c.delete_folder) {
      auto deleted = router->delete_entry(entry("/d"), true, true);
      ASSERT_FALSE(deleted);
      EXPECT_EQ(deleted.error(), (ProviderError{ProviderErrorKind::Other, *c.error}));
      // The delete fails on its listing, before the first removal, so the folder's contents are
      // intact.
      EXPECT_TRUE(exists(standin.host_path("/d/a")));
    } else {
      auto listed = router->list(at("/"));
      if (c.error) {
        ASSERT_FALSE(listed) << listed->size() << " entries";
        EXPECT_EQ(listed.error(), (ProviderError{ProviderErrorKind::Other, *c.error}));
      } else {
        ASSERT_TRUE(listed) << listed.error().message;
        EXPECT_EQ(listed->size(), 65536u);
      }
    }
    // Generous on purpose: it only has to tell a listing cut off at its limit from one read
    // without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // The listing's connection is not reused half-read; the next one lists the folder.
    auto next = router->list(at("/"));
    ASSERT_TRUE(next) << next.error().message;
    ASSERT_EQ(next->size(), 1u);
    EXPECT_EQ(next->front().name, "d");
  }
}

// When the connection drops around RNTO, finish cannot know whether the rename happened and
// reports the same error in both cases. Only abort, by looking for the staging name afterwards,
// tells them apart.
TEST_F(Ultimate, PublishReplyLost) {
  struct Case {
    const char* what;
    const char* misbehave;
    bool renamed;
  };
  const Case cases[] = {
      {"closed before the rename", "RNTO close", false},
      {"closed after the rename", "RNTO close-after", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin.misbehave(c.misbehave);
    // Separate names keep one case's published file from being a conflict for the other.
    const std::string name = c.renamed ? "after.prg" : "before.prg";
    EXPECT_EQ(
        upload("/", name, "payload").error(),
        (ProviderError{ProviderErrorKind::Unavailable,
                       "Lost the connection to 127.0.0.1: the server closed the connection"}));
    const auto staging = staging_files(standin.root);
    if (c.renamed) {
      EXPECT_EQ(host_bytes("/" + name), "payload");
      // The staging name is gone, so the rename probably went through, but a file under the real
      // name could also be someone else's. Abort therefore returns an error instead of naming that
      // file as a partial that may be removed.
      EXPECT_EQ(last_abort.error(),
                (ProviderError{ProviderErrorKind::Unavailable,
                               "The publish reply was lost and the staging name is absent; a "
                               "real-name target cannot safely be identified as this transfer's "
                               "partial."}));
    } else {
      // The rename did not happen, so the data still sits under the staging name, and abort hands
      // back that entry's id.
      ASSERT_EQ(staging.size(), 1u);
      ASSERT_TRUE(last_abort && *last_abort);
      EXPECT_EQ(**last_abort, entry("/" + staging.front()));
      ::unlink(standin.host_path("/" + staging.front()).c_str());
    }
  }
}

TEST_F(Ultimate, UploadClosedStates) {
  auto opened = router->open_write(at("/"), "twice.prg");
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->upload->write_all("abc"));
  ASSERT_TRUE(opened->upload->finish());
  EXPECT_EQ(opened->upload->write("x").error().message, "upload already closed");
  EXPECT_EQ(opened->upload->flush().error().message, "upload already closed");
  // A second finish is refused and does not repeat the earlier success.
  EXPECT_EQ(opened->upload->finish().error(),
            (ProviderError{ProviderErrorKind::Other, "This upload was already finished."}));
  // Abort after a successful finish does nothing; the published file is still there on the next
  // line.
  EXPECT_EQ(opened->upload->abort(), std::nullopt);
  EXPECT_EQ(host_bytes("/twice.prg"), "abc");

  // An upload dropped unfinished leaves nothing behind; one aborted the same.
  {
    // The enclosing block ends the upload's life with neither finish nor abort called, so the
    // cleanup has to come from its destructor.
    auto dropped = router->open_write(at("/"), "dropped.prg");
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->upload->write_all("partial"));
  }
  auto aborted = router->open_write(at("/"), "aborted.prg");
  ASSERT_TRUE(aborted);
  ASSERT_TRUE(aborted->upload->write_all("partial"));
  EXPECT_EQ(aborted->upload->abort(), std::nullopt);
  EXPECT_TRUE(staging_files(standin.root).empty());
  EXPECT_FALSE(exists(standin.host_path("/dropped.prg")));
  EXPECT_FALSE(exists(standin.host_path("/aborted.prg")));

  // The device's answer once the data is in.
  struct Completion {
    const char* misbehave;
    const char* message;
  };
  // 452 has a message of its own about a full or write-protected card; 550 gets the general
  // wording. Both carry the device's reply at the end.
  const Completion completions[] = {
      {"STOR lie 452 Card full.",
       "127.0.0.1 could not store the file (full or write-protected): 452 Card full."},
      {"STOR lie 550 No.", "127.0.0.1 did not accept the upload: 550 No."},
  };
  for (const Completion& c : completions) {
    standin.misbehave(c.misbehave);
    // The refusal appears only at finish: the helper expects flush to succeed, and the device
    // judges the file after its data has arrived.
    EXPECT_EQ(upload("/", "full.prg", "data").error(),
              (ProviderError{ProviderErrorKind::Other, c.message}));
    EXPECT_EQ(last_abort, std::nullopt);
    EXPECT_TRUE(staging_files(standin.root).empty());
    EXPECT_FALSE(exists(standin.host_path("/full.prg")));
  }

  // The STOR refused.
  standin.misbehave("STOR reply 553 Write protected.");
  // STOR is sent when the upload is opened, so a refusal comes from open_write and there is no
  // upload object to finish or abort.
  EXPECT_EQ(router->open_write(at("/"), "p.prg").error(),
            (ProviderError{ProviderErrorKind::Other,
                           "127.0.0.1 refused to write 'p.prg': 553 Write protected."}));
}

// The session ends while the data flows: the staged part is deleted on a fresh connection, and
// abort answers it as the partial file the transfer left only when the device keeps it.
TEST_F(Ultimate, AbortAfterTheConnectionBrokeDeletesThePartWhereItCan) {
  struct Case {
    const char* what;
    const char* dele;  // how the device answers the DELE of the part, if not as usual
    bool kept;
  };
  const Case cases[] = {
      {"deleted", nullptr, false},
      {"the device refuses to delete it", "DELE reply 550 Busy.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin.misbehave("STOR vanish");
    // Added to the STOR script, not in place of it: the second case needs both the broken
    // connection and the refused DELE.
    if (c.dele) standin.misbehave(c.dele);
    auto opened = router->open_write(at("/"), "cut.prg");
    ASSERT_TRUE(opened) << opened.error().message;
    const std::string chunk = bytes_of(1 << 20, 3);
    bool failed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Writes can still succeed for a while after the peer has gone, because the system buffers
    // them. The loop therefore keeps sending 1 MiB chunks until one fails, with a deadline so that
    // it cannot run forever.
    while (!failed && std::chrono::steady_clock::now() < until)
      failed = !opened->upload->write_all(chunk);
    ASSERT_TRUE(failed);
    const auto partial = opened->upload->abort();
    ASSERT_TRUE(partial) << partial.error().message;
    const auto staging = staging_files(standin.root);
    if (c.kept) {
      // An id is returned only because the part is still there, and it has to name exactly the
      // staging file found on the host.
      ASSERT_TRUE(*partial);
      ASSERT_EQ(staging.size(), 1u);
      EXPECT_EQ(**partial, entry("/" + staging.front()));
      ::unlink(standin.host_path("/" + staging.front()).c_str());
    } else {
      EXPECT_EQ(*partial, std::nullopt);
      EXPECT_EQ(staging, std::vector<std::string>{});
    }
    EXPECT_FALSE(exists(standin.host_path("/cut.prg")));
  }
}

// Each open reader holds a connection of its own, so three at once need three sessions. When they
// are returned, the pool keeps two and closes the third with QUIT.
TEST_F(Ultimate, ThreeAtOnceLeaveTwoIdle) {
  put("/a", "a");
  {
    std::vector<std::unique_ptr<provider::Reader>> readers;
    for (int i = 0; i < 3; ++i) {
      auto reader = router->open_read(entry("/a"));
      ASSERT_TRUE(reader) << reader.error().message;
      readers.push_back(std::move(*reader));
    }
    EXPECT_EQ(count_of(log(), "USER anonymous"), 3);
    // Reading to the end completes each transfer; a reader dropped half-way would have its
    // connection closed instead of pooled.
    for (auto& reader : readers) {
      std::string bytes;
      ASSERT_TRUE(reader->read_to_end(bytes));
    }
  }
  EXPECT_EQ(ultimate->pool()->idle.size(), 2u);
  // The stand-in logs the third one's QUIT once it has read it.
  for (int i = 0; i < 100 && count_of(log(), "QUIT") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(count_of(log(), "QUIT"), 1);

  // The server closes an idle connection: the next lease opens a fresh one without an error.
  standin.misbehave("NOOP close");
  EXPECT_TRUE(router->list(at("/")));
  // Three logins from before plus one. After the idle connection fails its NOOP, the client logs
  // in afresh, even though two connections were idle.
  EXPECT_EQ(count_of(log(), "USER anonymous"), 4);
}

TEST_F(Ultimate, LoginRefusals) {
  const auto port = static_cast<std::uint16_t>(standin.server.port());
  struct Case {
    const char* misbehave;
    ProviderError wanted;
  };
  // The error kind depends on the step and the code: 530 to PASS means a password is set and gives
  // PermissionDenied, while another PASS refusal, a refused USER or a refused TYPE gives
  // Unavailable.
  const Case cases[] = {
      {"USER reply 421 Too many users.",
       {ProviderErrorKind::Unavailable, "'127.0.0.1' refused the login: 421 Too many users."}},
      {"PASS reply 530 Password required.",
       {ProviderErrorKind::PermissionDenied,
        "'127.0.0.1' has an FTP password set; the file manager stores no passwords and cannot log "
        "in."}},
      {"PASS reply 500 No.",
       {ProviderErrorKind::Unavailable, "'127.0.0.1' refused the login: 500 No."}},
      {"TYPE reply 504 ASCII only.",
       {ProviderErrorKind::Unavailable, "'127.0.0.1' refused binary transfers: 504 ASCII only."}},
  };
  for (const Case& c : cases) {
    standin.misbehave(c.misbehave);
    EXPECT_EQ(ultimate_ftp::ultimate_ftp_login("127.0.0.1", port).error(), c.wanted) << c.misbehave;
  }
  // A USER answered 230 at once needs no password.
  standin.misbehave("USER reply 230 Welcome.\nTYPE reply 200 Binary.");
  const int passwords = count_of(log(), "PASS");
  EXPECT_TRUE(ultimate_ftp::ultimate_ftp_login("127.0.0.1", port));
  EXPECT_EQ(count_of(log(), "PASS"), passwords);

  // Nothing listens on the discard port.
  const auto unreachable = ultimate_ftp::ultimate_ftp_login("127.0.0.1", 9);
  // Only the kind and the start of the message are checked; the rest is the reason for the failed
  // connection, which can differ between systems.
  EXPECT_EQ(unreachable.error().kind, ProviderErrorKind::Unavailable);
  EXPECT_TRUE(unreachable.error().message.starts_with("Cannot reach '127.0.0.1' on port 9: "))
      << unreachable.error().message;
}

// One control connection straight to the stand-in, for the replies themselves.
class UltimateReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(standin.server.failure(), "");
    auto login = ultimate_ftp::ultimate_ftp_login(
        "127.0.0.1", static_cast<std::uint16_t>(standin.server.port()));
    ASSERT_TRUE(login) << login.error().message;
    connection = std::move(login->connection);
  }
  FtpStandin standin;
  std::unique_ptr<ultimate_ftp::FtpConnection> connection;
};

TEST_F(UltimateReplies, UnreadableRepliesBreakTheConnection) {
  struct Case {
    const char* misbehave;
    std::string message;
  };
  // The long reply is quoted only in part: "200 " and 76 x's make 80 characters, which keeps an
  // oversized line from filling the message.
  const Case cases[] = {
      {"NOOP garbage", "Lost the connection to 127.0.0.1: unreadable reply 'this is no reply'"},
      {"NOOP long",
       "Lost the connection to 127.0.0.1: unreadable reply '200 " + std::string(76, 'x') + "'"},
      {"NOOP close", "Lost the connection to 127.0.0.1: the server closed the connection"},
  };
  for (const Case& c : cases) {
    // Has to come before the misbehaviour is scripted, so that each case starts on a working
    // connection.
    SetUp();
    standin.misbehave(c.misbehave);
    EXPECT_EQ(ultimate_ftp::command(*connection, "NOOP", "").error(),
              (ProviderError{ProviderErrorKind::Unavailable, c.message}));
    EXPECT_TRUE(connection->broken);
    // Once a connection is marked broken, later commands fail at once with a message of their own.
    // The unchanged log shows that nothing more was sent.
    const std::string before = platform::testing::read_text(standin.log);
    EXPECT_EQ(ultimate_ftp::command(*connection, "NOOP", "").error().message,
              "The connection to 127.0.0.1 was lost.");
    EXPECT_EQ(platform::testing::read_text(standin.log), before);
  }
}

TEST_F(UltimateReplies, MultiLineReplyTrickledWithinTheTimeOut) {
  standin.misbehave("STAT trickle 3");
  const auto reply = ultimate_ftp::command(*connection, "STAT", "");
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->code, 211);
  // The opening line, 20 lines of body and the closing line. The code is stripped from the first
  // and last, while the body keeps its text, leading space included.
  ASSERT_EQ(reply->lines.size(), 22u);
  EXPECT_EQ(reply->lines.front(), "Status");
  EXPECT_EQ(reply->lines[1], " line 0");
  EXPECT_EQ(reply->lines.back(), "End");
  // Shows that the whole reply was consumed: a leftover line would be taken as the answer to this
  // command.
  EXPECT_EQ(ultimate_ftp::command(*connection, "NOOP", "")->code, 200);
}

// A multi-line reply that never ends is given up on as unreadable once it passes its bound,
// long before the control time-out, whether its lines hold text or are empty.
TEST_F(UltimateReplies, EndlessReplyIsUnreadable) {
  for (const char* misbehave : {"STAT endless", "STAT endless crlf", "STAT endless lf"}) {
    SetUp();
    standin.misbehave(misbehave);
    const auto start = std::chrono::steady_clock::now();
    // The message quotes only the first line, not the flood that followed it.
    EXPECT_EQ(ultimate_ftp::command(*connection, "STAT", "").error(),
              (ProviderError{ProviderErrorKind::Unavailable,
                             "Lost the connection to 127.0.0.1: unreadable reply '211-Status'"}))
        << misbehave;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << misbehave;
    EXPECT_TRUE(connection->broken) << misbehave;
  }
}

// The passive reply names an address on another network; the data goes to the control
// connection's own peer all the same.
TEST_F(UltimateReplies, PassiveReplyAddressIsNotUsed) {
  const auto reply = ultimate_ftp::command(*connection, "PASV", "");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 227);
  EXPECT_NE(reply->lines.front().find("(192,168,1,64,"), std::string::npos) << reply->lines.front();
  auto data = ultimate_ftp::ultimate_ftp_pasv(*connection);
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_FALSE(connection->broken);
  // Five numbers where a passive reply needs six, four for the address and two for the port.
  // Without the last one there is no port to connect to, and the connection is given up.
  standin.misbehave("PASV reply 227 Entering Passive Mode (127,0,0,1,4).");
  EXPECT_EQ(ultimate_ftp::ultimate_ftp_pasv(*connection).error().message,
            "Lost the connection to 127.0.0.1: unreadable passive reply '227 Entering Passive Mode "
            "(127,0,0,1,4).'");
  EXPECT_TRUE(connection->broken);
}

// A reply must arrive whole within the control time-out, however its bytes trickle. Each case
// waits out the whole time-out against a stand-in of its own, the cases at once: what each
// checks is its own connection and its own clock.
TEST_F(UltimateReplies, SlowOrSilentRepliesEndAtTheTimeOut) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* misbehave;
    std::unique_ptr<FtpStandin> standin = std::make_unique<FtpStandin>();
    std::unique_ptr<ultimate_ftp::FtpConnection> connection{};
    std::future<std::pair<provider::ProviderResult<ultimate_ftp::FtpReply>, Clock::duration>>
        done{};
  };
  Case cases[] = {{"STAT trickle 60"}, {"STAT silent"}};
  // All logins are done before the first task starts, so a failed check here returns with nothing
  // running and login time is not measured.
  for (Case& c : cases) {
    ASSERT_EQ(c.standin->server.failure(), "") << c.misbehave;
    auto login = ultimate_ftp::ultimate_ftp_login(
        "127.0.0.1", static_cast<std::uint16_t>(c.standin->server.port()));
    ASSERT_TRUE(login) << login.error().message;
    c.connection = std::move(login->connection);
    c.standin->misbehave(c.misbehave);
  }
  for (Case& c : cases) {
    // The lambda captures the array element itself, which outlives the task. The explicit async
    // policy makes the waits overlap; a deferred task would run only at get(), one after the
    // other.
    c.done = std::async(std::launch::async, [&c] {
      const auto start = Clock::now();
      auto reply = ultimate_ftp::command(*c.connection, "STAT", "");
      return std::pair{std::move(reply), Clock::now() - start};
    });
  }
  for (Case& c : cases) {
    // Waits for the task and takes its result, which a future gives out only once.
    const auto [reply, took] = c.done.get();
    ASSERT_FALSE(reply) << c.misbehave;
    EXPECT_TRUE(reply.error().message.starts_with("Lost the connection to 127.0.0.1: "))
        << c.misbehave;
    EXPECT_TRUE(c.connection->broken) << c.misbehave;
    EXPECT_GE(took, ultimate_fixture::kControlTimeoutLower) << c.misbehave;
    // The trickling case needs this upper bound: if the clock started afresh with every byte
    // received, the command would run on well past the time-out. The ten seconds allow for a slow
    // machine.
    EXPECT_LT(took, ultimate_ftp::kControlTimeout + std::chrono::seconds(10)) << c.misbehave;
  }
}

}  // namespace ultimate_provider_test

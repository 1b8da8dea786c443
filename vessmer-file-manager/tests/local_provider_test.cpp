// The host-folder provider over a private folder: listings and their order, the names it
// accepts and refuses, names that are taken, browsing, parents, deletion to the Trash and for
// good, two writers racing for one name, and what an aborted upload leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <latch>
#include <thread>

#include "vessmer-file-manager/tests/local_fixture.hpp"

namespace local_provider_test {

using local_fixture::exists;
using local_fixture::kLocal;
using local_fixture::LocalFolder;
using provider::EntryKind;
using provider::ProviderErrorKind;
using namespace std::string_literals;

// Runs the host-folder provider against real files in a private folder that LocalFolder supplies,
// and checks both the returned value and what is on disk afterwards. The tests prepare entries
// with plain system calls, hand the provider ids built by `at`, `entry` and `here`, and then read
// the folder back, so a call that reports well but does the wrong thing still fails. Fixture
// classes derived from LocalFolder group the tests by subject and add no state of their own. Names
// are compared as raw bytes throughout, and this helper reduces a listing to its names in listed
// order.
std::vector<std::string> names_of(const std::vector<provider::ProviderEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

class Listing : public LocalFolder {};

// The names are chosen so that kind and byte order pull apart. Folder "z" comes before link "J"
// although 'J' (0x4a) is below 'z' (0x7a), so kind is compared first. Among files the bytes
// decide: '.' 0x2e, 'A' 0x41, 'G' 0x47, 'a' 0x61, 'b' 0x62. Disk images are sorted in with
// ordinary files, which is why "a.d64" stands between "Game.HardFile" and "b".
TEST_F(Listing, FoldersThenLinksThenFilesAndImagesByTheirBytesThenTheRest) {
  ::mkdir(path("z").c_str(), 0700);
  // The target is relative, so it resolves inside the same folder and really leads to a directory.
  // The entry is still expected as Symlink, which shows that the listing looks at the link itself.
  ASSERT_EQ(::symlink("z", path("J").c_str()), 0);
  write("b", "bb");
  write("A", "A");
  ::chmod(path("A").c_str(), 0640);
  write("a.d64", "12345");
  // An empty file has a size of 0, which is not the same as having no size. Folders, links and the
  // pipe expect an absent value instead.
  write(".profile", "");
  write("Game.HardFile", "hd");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);

  auto listed = provider->list(here());
  ASSERT_TRUE(listed) << listed.error().message;
  struct Row {
    std::string name;
    EntryKind kind;
    std::optional<std::uint64_t> size;
    std::optional<std::string> type_label;
    bool hidden;
  };
  // The contents are a few arbitrary bytes, so the DiskImage kind must come from the name. The
  // label is the extension in capitals: "Game.HardFile" gives "HARDFILE image" whatever the case
  // on disk.
  const std::vector<Row> expected = {
      {"z", EntryKind::Directory, std::nullopt, std::nullopt, false},
      {"J", EntryKind::Symlink, std::nullopt, std::nullopt, false},
      {".profile", EntryKind::File, 0, std::nullopt, true},
      {"A", EntryKind::File, 1, std::nullopt, false},
      {"Game.HardFile", EntryKind::DiskImage, 2, "HARDFILE image", false},
      {"a.d64", EntryKind::DiskImage, 5, "D64 image", false},
      {"b", EntryKind::File, 2, std::nullopt, false},
      {"pipe", EntryKind::Other, std::nullopt, std::nullopt, false},
  };
  // This has to stop the test on a mismatch, because the loop below indexes both vectors with the
  // same i and would run past the end of a shorter listing.
  ASSERT_EQ(listed->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const provider::ProviderEntry& entry = (*listed)[i];
    const Row& row = expected[i];
    EXPECT_EQ(entry.name, row.name) << i;
    EXPECT_EQ(entry.display_name, row.name) << i;
    EXPECT_EQ(entry.kind, row.kind) << row.name;
    EXPECT_EQ(entry.size, row.size) << row.name;
    EXPECT_EQ(entry.type_label, row.type_label) << row.name;
    EXPECT_EQ(entry.hidden, row.hidden) << row.name;
    // An entry id is the pair of the folder it was listed in and its own full path, so the same
    // path reached through another location is a different id.
    EXPECT_EQ(entry.id, (provider::EntryId{here(), path(row.name)})) << row.name;
    EXPECT_TRUE(entry.modified.has_value()) << row.name;
  }
  // Index 3 is "A", which was given mode 0640 by chmod, a call the umask does not affect. For a
  // regular file the mode field also holds type bits, and the equality requires that they are
  // stripped.
  EXPECT_EQ((*listed)[3].permissions, 0640u);
}

TEST_F(Listing, AFolderThatIsGoneOrAFileFailsWhole) {
  write("file", "x");
  // A missing folder and an existing file are told apart by kind: NotFound for the first, Other
  // for the second. A plain file must not come back as an empty listing.
  EXPECT_EQ(provider->list(at(path("missing"))).error().kind, ProviderErrorKind::NotFound);
  EXPECT_EQ(provider->list(at(path("file"))).error().kind, ProviderErrorKind::Other);
}

class Names : public LocalFolder {};

TEST_F(Names, OneComponentOrRefusedBeforeAnythingIsTouched) {
  write("existing", "keep");
  // The s suffix on "a\0b" keeps all three bytes. Without it the string would end at the NUL and
  // become "a", a perfectly acceptable name.
  const std::string refused[] = {"", ".", "..", "x/y", "/abs", "a\0b"s, "trailing/"};
  for (const std::string& name : refused) {
    // The five calls that take a new name must share one rule and one message, so their errors are
    // collected and checked together. A new call that accepts a name belongs in this list.
    std::vector<provider::ProviderError> errors;
    errors.push_back(provider->create_folder(here(), name).error());
    errors.push_back(provider->create_file(here(), name).error());
    errors.push_back(provider->open_write(here(), name).error());
    errors.push_back(provider->rename(entry("existing"), name).error());
    errors.push_back(provider->move_within(entry("existing"), here(), name).error());
    for (const provider::ProviderError& error : errors) {
      // The label goes through byte_list because the refused names include an empty one and one
      // with a NUL, which would be hard to tell apart if printed directly.
      EXPECT_EQ(error.kind, ProviderErrorKind::InvalidInput) << provider::byte_list(name);
      EXPECT_EQ(error.message, "Name must be one non-empty path component");
    }
  }
  // One comparison covers both kinds of damage: a stray entry made by a create or upload would
  // lengthen the list, and a rename or move that went through would change its single name.
  EXPECT_EQ(names_of(*provider->list(here())), std::vector<std::string>{"existing"});

  // ":" and "\" separate nothing here, and any bytes but "/" and NUL make a name.
  const std::string accepted[] = {"a:b", "A:B", "a\\b", "...", " spaced ", "caf\xe9", "-n"};
  // The names stay in the folder as the loop goes on, so "a:b" and "A:B" must be able to exist
  // side by side; the folder has to be on a case-sensitive file system. "caf\xe9" ends in a lone
  // 0xe9 byte, which is not valid UTF-8 and must still be kept as it is.
  for (const std::string& name : accepted) {
    auto created = provider->create_file(here(), name);
    ASSERT_TRUE(created) << name << ": " << created.error().message;
    EXPECT_EQ(created->name, name);
    EXPECT_EQ(created->id.opaque, path(name));
    EXPECT_TRUE(exists(path(name))) << name;
  }
}

TEST_F(Names, ATakenNameIsAConflictAndWhatHoldsItStays) {
  write("taken", "old bytes");
  write("other", "other bytes");
  ::mkdir(path("dir").c_str(), 0700);
  platform::testing::write_text(path("dir/other"), "inside");
  // All five calls run, in the order written, while this array is being filled, before the first
  // result is looked at. A call that wrongly succeeded would therefore change what the later ones
  // meet.
  const std::pair<const char*, provider::ProviderResult<provider::ProviderEntry>> cases[] = {
      {"create_folder", provider->create_folder(here(), "taken")},
      {"create_file", provider->create_file(here(), "taken")},
      {"create_file over a folder", provider->create_file(here(), "dir")},
      {"rename", provider->rename(entry("other"), "taken")},
      {"move_within", provider->move_within(entry("other"), at(path("dir")), "other")},
  };
  for (const auto& [what, result] : cases) {
    ASSERT_FALSE(result) << what;
    EXPECT_EQ(result.error().kind, ProviderErrorKind::Conflict) << what;
  }
  // open_write returns a different result type from the calls above, so it cannot be a row of that
  // array and is checked by itself.
  auto upload = provider->open_write(here(), "taken");
  ASSERT_FALSE(upload);
  EXPECT_EQ(upload.error().kind, ProviderErrorKind::Conflict);
  // Contents are read after all six refusals. This catches a call that reports Conflict but has
  // already truncated or replaced the file that held the name.
  EXPECT_EQ(read("taken"), "old bytes");
  EXPECT_EQ(read("other"), "other bytes");
  EXPECT_EQ(read("dir/other"), "inside");
}

TEST_F(Names, RenameAndMoveGiveTheEntryAtItsNewPlace) {
  write("old", "bytes");
  ::mkdir(path("sub").c_str(), 0700);
  auto renamed = provider->rename(entry("old"), "new");
  ASSERT_TRUE(renamed) << renamed.error().message;
  EXPECT_EQ(renamed->id, (provider::EntryId{here(), path("new")}));
  // The move starts from the id that rename returned, so that id has to be usable at once, without
  // a new listing in between.
  auto moved = provider->move_within(renamed->id, at(path("sub")), "moved");
  ASSERT_TRUE(moved) << moved.error().message;
  // Both halves of the id change with a move: the location becomes the target folder and the path
  // lies below it. After the rename above, only the path differed.
  EXPECT_EQ(moved->id, (provider::EntryId{at(path("sub")), path("sub/moved")}));
  EXPECT_EQ(read("sub/moved"), "bytes");
  EXPECT_FALSE(exists(path("new")));

  // "::drives" is the id of the overview above "/", not a folder on disk, so nothing can be moved
  // into it.
  auto into_drives = provider->move_within(moved->id, {kLocal, "::drives"}, "x");
  EXPECT_EQ(into_drives.error().message, "This PC only lists drives.");
  EXPECT_EQ(provider->rename({here(), "/"}, "x").error().message,
            "Cannot rename filesystem root: /");
}

class ForeignIds : public LocalFolder {};

TEST_F(ForeignIds, AnotherProvidersIdsAndPathsWithANulAreRefused) {
  write("file", "x");
  // The foreign location reuses the real root path, so the provider id is the one thing wrong with
  // it. Without that check these calls would find an existing folder and go ahead.
  const provider::LocationId foreign{{"apollo:amiga"}, root};
  const provider::EntryId foreign_entry{foreign, path("file")};
  for (const auto& error :
       {provider->location(foreign).error(), provider->list(foreign).error(),
        provider->create_folder(foreign, "n").error(), provider->parent(foreign).error()}) {
    EXPECT_EQ(error.kind, ProviderErrorKind::InvalidInput);
    EXPECT_EQ(error.message, "Location belongs to a different provider");
  }
  for (const auto& error :
       {provider->open_read(foreign_entry).error(), provider->open_folder(foreign_entry).error(),
        provider->rename(foreign_entry, "n").error(),
        provider->delete_entry(foreign_entry, true, true).error()}) {
    EXPECT_EQ(error.kind, ProviderErrorKind::InvalidInput);
    EXPECT_EQ(error.message, "Entry belongs to a different provider");
  }
  // host_path has no error to give back; an empty result is its refusal, both for a foreign id
  // here and for a path with a NUL below.
  EXPECT_FALSE(provider->host_path(foreign_entry));
  EXPECT_EQ(provider->host_path(entry("file")), std::filesystem::path(path("file")));

  // The suffix is two bytes, a NUL and an 'x'. Cut at the NUL, as a C string would be, the path
  // would name the existing "file", so a missing check would open the wrong thing. In the message
  // the NUL appears as U+FFFD, the bytes ef bf bd, followed by the 'x'.
  const provider::EntryId with_nul{here(), path("file") + "\0x"s};
  EXPECT_EQ(provider->open_read(with_nul).error().message,
            "Path contains a NUL: " + path("file") + "\xef\xbf\xbdx");
  EXPECT_FALSE(provider->host_path(with_nul));
  // A folder's bytes are held to the same rule before a file is made in it.
  const provider::LocationId folder_with_nul{here().provider, root + "\0x"s};
  const auto written = provider->open_write(folder_with_nul, "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, ProviderErrorKind::InvalidInput);
  EXPECT_EQ(written.error().message, "Path contains a NUL: " + root + "\xef\xbf\xbdx");
}

class Browsing : public LocalFolder {};

TEST_F(Browsing, OnlyAPlainFolderIsEntered) {
  write("notes.d71", "x");
  ::mkdir(path("sub").c_str(), 0700);
  ASSERT_EQ(::symlink("sub", path("to-sub").c_str()), 0);
  // Both entries exist, so the refusal is about their kind. The link does lead to a folder, but
  // entering it is refused as well, in contrast to location_for_path, which accepts a path that is
  // a link to a folder.
  for (const char* name : {"notes.d71", "to-sub"}) {
    auto refused = provider->open(entry(name));
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().kind, ProviderErrorKind::Unsupported);
    EXPECT_EQ(refused.error().message, "Cannot browse as a directory: " + path(name));
  }
  auto entered = provider->open_folder(entry("sub"));
  ASSERT_TRUE(entered) << entered.error().message;
  EXPECT_EQ(entered->id, at(path("sub")));
  EXPECT_EQ(entered->name, "sub");
  EXPECT_EQ(entered->display, path("sub"));
  EXPECT_EQ(entered->kind, provider::LocationKind::Local);
  // A missing entry must be NotFound, not Unsupported, so that a folder deleted meanwhile can be
  // told from something that cannot be browsed.
  EXPECT_EQ(provider->open_folder(entry("gone")).error().kind, ProviderErrorKind::NotFound);
}

TEST_F(Browsing, LocationOfAPathIsAbsoluteAndLexicalAndMustBeAFolder) {
  write("file", "x");
  ::mkdir(path("sub").c_str(), 0700);
  ASSERT_EQ(::symlink("sub", path("link").c_str()), 0);
  // A non-empty id means success is expected, and kind and message are then ignored. In a refused
  // case an empty message means that the text is not checked, as for the missing path.
  struct Case {
    std::string path;
    std::string id;  // empty when refused
    ProviderErrorKind kind = ProviderErrorKind::InvalidInput;
    std::string message;
  };
  // The first path is tidied as text: "/./" drops out, "sub/.." cancels itself and the last slash
  // goes, which leaves root + "/sub". The empty path is refused rather than taken as the current
  // directory.
  const Case cases[] = {
      {root + "/./sub/../sub/", path("sub"), {}, ""},
      // A link to a folder counts, and is not resolved.
      {path("link"), path("link"), {}, ""},
      {"/", "/", {}, ""},
      {path("file"), "", ProviderErrorKind::InvalidInput, "Not a directory: " + path("file")},
      {path("missing"), "", ProviderErrorKind::NotFound, ""},
      {"", "", ProviderErrorKind::InvalidInput, "cannot make an empty path absolute"},
  };
  for (const Case& c : cases) {
    auto location = local::location_for_path(kLocal, c.path);
    if (!c.id.empty()) {
      ASSERT_TRUE(location) << c.path << ": " << location.error().message;
      EXPECT_EQ(location->id, at(c.id)) << c.path;
    } else {
      ASSERT_FALSE(location) << c.path;
      EXPECT_EQ(location.error().kind, c.kind) << c.path;
      if (!c.message.empty()) {
        EXPECT_EQ(location.error().message, c.message);
      }
    }
  }
  auto root_location = local::location_for_path(kLocal, "/");
  ASSERT_TRUE(root_location);
  // "/" has no last component to serve as a name, so the whole path is used.
  EXPECT_EQ(root_location->name, "/");
}

TEST_F(Browsing, ParentsUpToTheDrivesOverview) {
  auto of_sub = provider->parent(at(path("sub")));
  // Two levels are tested here: the result holds a value, and the optional inside it holds a
  // location. The second level matters because having no parent is a success with an empty
  // optional, as the drives overview shows below.
  ASSERT_TRUE(of_sub && *of_sub);
  EXPECT_EQ((*of_sub)->id, here());
  // The parent's existence is not asked for.
  auto of_missing = provider->parent(at(path("missing/deeper")));
  ASSERT_TRUE(of_missing && *of_missing);
  EXPECT_EQ((*of_missing)->id, at(path("missing")));
  EXPECT_EQ((*of_missing)->name, "missing");

  auto of_root = provider->parent(at("/"));
  ASSERT_TRUE(of_root && *of_root);
  // The top folder is not the end of the chain. Its parent is the drives overview, whose
  // capabilities consist of "browse" alone.
  EXPECT_EQ(**of_root, local::drives_location(kLocal));
  EXPECT_EQ((*of_root)->display, "This PC");
  EXPECT_EQ(provider::capability_labels((*of_root)->capabilities),
            std::vector<std::string_view>{"browse"});
  auto of_drives = provider->parent({kLocal, "::drives"});
  ASSERT_TRUE(of_drives);
  EXPECT_FALSE(*of_drives);

  EXPECT_EQ(local::location_title(kLocal, {kLocal, "::drives"})->second, "This PC");
  EXPECT_EQ(local::location_title(kLocal, here())->second, root);
  EXPECT_EQ(provider->create_folder({kLocal, "::drives"}, "x").error().message,
            "This PC only lists drives.");
  EXPECT_EQ(provider->create_folder({kLocal, "::drives"}, "x").error().kind,
            ProviderErrorKind::Unsupported);
}

TEST_F(Browsing, RootsAreTheHomeFolderAndTheTopFolder) {
  local::LocalServices services;
  // Starting from an empty environment keeps the real HOME of whoever runs the tests out of the
  // result. The order is part of the expectation: home first, then "/".
  services.environment = platform::Environment::none().set("HOME", root);
  local::LocalProvider with_home(kLocal, std::move(services));
  auto roots = with_home.roots();
  ASSERT_TRUE(roots) << roots.error().message;
  ASSERT_EQ(roots->size(), 2u);
  EXPECT_EQ((*roots)[0].id, here());
  EXPECT_EQ((*roots)[1].id, at("/"));

  local::LocalServices homeless;
  homeless.environment = platform::Environment::none();
  // HOME is unset and this user has no password entry, so neither source can supply a home folder.
  // The provider must then report Unavailable instead of listing "/" alone.
  homeless.uid = 3999999999u;  // in no password database
  homeless.no_trash = true;
  auto none = local::LocalProvider(kLocal, std::move(homeless)).roots();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ProviderErrorKind::Unavailable);
  EXPECT_EQ(none.error().message, "HOME is not set");
}

class Deletion : public LocalFolder {};

TEST_F(Deletion, FoldersOnlyWhenConfirmedAndLinksNeverFollowed) {
  ::mkdir(path("full").c_str(), 0700);
  write("full/inside", "x");
  // The second argument asks for permanent deletion and the third confirms recursion. A folder
  // with something in it needs both, and the refusal must come before its contents are touched.
  auto refused = provider->delete_entry(entry("full"), true, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ProviderErrorKind::InvalidInput);
  EXPECT_EQ(refused.error().message, "Recursive deletion was not confirmed for " + path("full"));
  EXPECT_TRUE(exists(path("full/inside")));

  // A link to a folder goes alone, a link inside a folder leaves what it names.
  write("outside", "stays");
  ASSERT_EQ(::symlink("full", path("to-full").c_str()), 0);
  // This link sits inside the folder that is about to be deleted recursively and points out of it.
  // The last read of "outside" shows that the deletion removed the link and did not go through it.
  ASSERT_EQ(::symlink(path("outside").c_str(), path("full/to-outside").c_str()), 0);
  // The value returned says how the entry went: true for good, false to the Trash. No confirmation
  // of recursion is needed here, because a link counts as a single entry even when it names a full
  // folder.
  EXPECT_EQ(provider->delete_entry(entry("to-full"), true, false), true);
  EXPECT_FALSE(exists(path("to-full")));
  EXPECT_TRUE(exists(path("full/inside")));
  EXPECT_EQ(provider->delete_entry(entry("full"), true, true), true);
  EXPECT_FALSE(exists(path("full")));
  EXPECT_EQ(read("outside"), "stays");

  EXPECT_EQ(provider->delete_entry(entry("gone"), true, true).error().kind,
            ProviderErrorKind::NotFound);
}

TEST_F(Deletion, NotPermanentGoesToTheTrashOrIsRefused) {
  write("note", "to the Trash");
  auto location = provider->location(here());
  ASSERT_TRUE(location);
  EXPECT_TRUE(location->capabilities.contains(provider::LocationCapability::Trash));
  EXPECT_EQ(provider->delete_entry(entry("note"), false, false), false);
  EXPECT_FALSE(exists(path("note")));
  // The content is read back from the "files" folder of the Trash, so the note must have been
  // moved there whole, not merely removed from its old place.
  EXPECT_EQ(platform::testing::read_text(local_fixture::real(folder.path()) + "/Trash/files/note"),
            "to the Trash");

  local::LocalServices services;
  // With no Trash the provider must both stop advertising the capability and refuse the call.
  // Falling back to permanent deletion would lose the file, so its presence is checked at the end.
  services.no_trash = true;
  local::LocalProvider without(kLocal, std::move(services));
  write("stays", "x");
  EXPECT_FALSE(
      without.location(here())->capabilities.contains(provider::LocationCapability::Trash));
  auto refused = without.delete_entry(entry("stays"), false, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ProviderErrorKind::Unsupported);
  EXPECT_EQ(refused.error().message, "Trash is unavailable for " + path("stays"));
  EXPECT_TRUE(exists(path("stays")));

  // A mount point has no Trash of its own.
  struct stat shm {
  }, dev{};
  // The device numbers differ when /dev/shm is a file system of its own. Where it is missing or is
  // not a mount point, this part is passed over. Both stat calls must succeed before st_dev is
  // compared.
  if (::stat("/dev/shm", &shm) == 0 && ::stat("/dev", &dev) == 0 && shm.st_dev != dev.st_dev) {
    // Recursion is confirmed here so that the refusal can only be about the Trash and not about a
    // missing confirmation.
    auto mount_point = provider->delete_entry({at("/dev"), "/dev/shm"}, false, true);
    ASSERT_FALSE(mount_point);
    EXPECT_EQ(mount_point.error().message, "Trash is unavailable for /dev/shm");
    EXPECT_TRUE(exists("/dev/shm"));
  }
}

class Uploads : public LocalFolder {};

TEST_F(Uploads, WrittenInPlaceUnderTheirOwnName) {
  auto opened = provider->open_write(here(), "new.prg");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->id, entry("new.prg"));
  // The name is taken on disk as soon as open_write returns, before any byte is written. That
  // early creation is what lets a second writer of the same name be refused.
  EXPECT_TRUE(exists(path("new.prg")));
  EXPECT_FALSE(opened->upload->is_write_vectored());
  const std::string_view parts[] = {"", "first", "second"};
  // A single call may write less than it was given. The empty part is skipped and "first" is
  // written, 5 bytes, while "second" is not. A caller must go by the count returned, which is why
  // the file ends up as "first+more".
  EXPECT_EQ(opened->upload->write_vectored(parts).value_or(0), 5u);
  ASSERT_TRUE(opened->upload->write_all("+more"));
  ASSERT_TRUE(opened->upload->flush());
  ASSERT_TRUE(opened->upload->finish());
  opened->upload.reset();
  EXPECT_EQ(read("new.prg"), "first+more");
}

TEST_F(Uploads, TwoWritersOfOneNameOneConflictTheOtherBytesWhole) {
  for (int round = 0; round < 20; ++round) {
    const std::string name = "race-" + std::to_string(round);
    // Both threads wait here until the other has arrived, so the two open_write calls start close
    // together. Twenty rounds give the overlap more chances to happen.
    std::latch start(2);
    // The slots start as refusals so that they hold a value before the threads run. Each thread
    // assigns its own index, so no lock is needed, and the results are read after both joins.
    provider::ProviderResult<provider::OpenedUpload> results[2] = {
        provider::refuse(ProviderErrorKind::Other, "not run"),
        provider::refuse(ProviderErrorKind::Other, "not run")};
    auto writer = [&](int which) {
      start.arrive_and_wait();
      results[which] = provider->open_write(here(), name);
      if (results[which]) {
        const std::string bytes(4096, static_cast<char>('a' + which));
        ASSERT_TRUE(results[which]->upload->write_all(bytes));
        ASSERT_TRUE(results[which]->upload->finish());
      }
    };
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();
    // Comparing the two flags for inequality demands exactly one winner: two successes or two
    // refusals both fail. It also makes the choice of the winner below meaningful.
    ASSERT_NE(results[0].has_value(), results[1].has_value()) << round;
    const int winner = results[0] ? 0 : 1;
    EXPECT_EQ(results[1 - winner].error().kind, ProviderErrorKind::Conflict);
    // Thread 0 writes 'a' and thread 1 writes 'b', 4096 times. One byte from the loser, or a
    // truncation by it, would break the comparison.
    EXPECT_EQ(read(name), std::string(4096, static_cast<char>('a' + winner)));
  }
}

TEST_F(Uploads, AbortTellsWhetherThePartialFileIsStillThere) {
  struct Case {
    const char* what;
    // Runs between the last write and abort, while the upload is still open, and plays the part of
    // another program changing the folder.
    void (*after_writing)(const std::string& path);
    bool still_there;
  };
  // In the replacement cases something does exist under the name, but it is not the file that was
  // written. The link is the hardest one: following it would reach the very file of the upload, so
  // abort has to judge the entry itself and not what it leads to.
  const Case cases[] = {
      {"left as written", [](const std::string&) {}, true},
      {"deleted", [](const std::string& p) { ::unlink(p.c_str()); }, false},
      {"replaced by another file",
       [](const std::string& p) {
         ::unlink(p.c_str());
         platform::testing::write_text(p, "someone else's");
       },
       false},
      {"replaced by a folder",
       [](const std::string& p) {
         ::unlink(p.c_str());
         ::mkdir(p.c_str(), 0700);
       },
       false},
      {"moved aside, a link to it in its place",
       [](const std::string& p) {
         ::rename(p.c_str(), (p + ".aside").c_str());
         ::symlink((p + ".aside").c_str(), p.c_str());
       },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "partial-" + std::to_string(n++);
    auto opened = provider->open_write(here(), name);
    ASSERT_TRUE(opened) << c.what;
    ASSERT_TRUE(opened->upload->write_all("half"));
    c.after_writing(path(name));
    // Two answers are packed together: the outer result says whether abort could find out, and the
    // optional inside names the partial file if it is still there. Abort does not delete that
    // file, as the read of "half" shows.
    auto left = opened->upload->abort();
    ASSERT_TRUE(left) << c.what << ": " << left.error().message;
    if (c.still_there) {
      EXPECT_EQ(*left, std::optional(entry(name))) << c.what;
      EXPECT_EQ(read(name), "half");
    } else {
      EXPECT_FALSE(*left) << c.what;
    }
  }
  // The counter numbers the cases from 0, so "partial-2" is the one replaced by another file. Keep
  // this name in step with the table if cases are added before it.
  EXPECT_EQ(read("partial-2"), "someone else's");
}

}  // namespace local_provider_test

/*
 * Runs the file helpers against real files, links, FIFOs and folders in temporary folders, and
 * checks both the answer and what is left on disk. Failures are compared by kind and often by the
 * whole message, so the wording is under test too. The small functions at the top read back a
 * folder's names, a mode or whether a path is a link; comparing a whole listing is how the tests
 * show that no temporary file stayed behind. The path tests work on literal text and create
 * nothing.
 */
#include "platform/src/files.hpp"

#include "platform/tests/temp_folder.hpp"
#include "platform/tests/writer_mid_save.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>

namespace files_test {

using platform::OsErrorKind;
using platform::testing::exists;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;
using platform::testing::WriterMidSave;
namespace files = platform::files;

// Sorted, because readdir promises no order. Hidden names are listed too, so a forgotten temporary
// shows up. A folder that cannot be opened gives an empty list, just like an empty one.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      // Copied at once: the next readdir may overwrite the entry it returned.
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Follows links, as stat does. The mask drops the file type and keeps the permission bits,
// including setuid, setgid and sticky.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// lstat looks at the link itself, so a dangling link still counts as one; stat would fail on it.
bool is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(ReadFile, ReadsRegularFilesWithinTheLimit) {
  TempFolder folder;
  write_text(folder / "ten", "0123456789");
  struct Case {
    std::size_t limit;
    bool fits;
  };
  // The file holds ten bytes and the limit is inclusive: 10 still fits, 9 does not.
  for (Case c : {Case{10, true}, Case{11, true}, Case{9, false}, Case{0, false}}) {
    auto bytes = files::read_file(folder / "ten", c.limit);
    EXPECT_EQ(bytes.has_value(), c.fits) << c.limit;
    if (bytes) {
      EXPECT_EQ(*bytes, "0123456789");
    } else {
      EXPECT_EQ(bytes.error().kind, OsErrorKind::TooLarge);
      EXPECT_EQ(bytes.error().message,
                folder / "ten" + " is larger than " + std::to_string(c.limit) + " bytes");
    }
  }
  // Files whose size says 0 are read to their end, and still bounded.
  auto status = files::read_file("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Pid:"), std::string::npos);
  // A check of the reported size alone would pass this file, since that size is 0; the limit has
  // to hold for the bytes that arrive.
  EXPECT_EQ(files::read_file("/proc/self/status", 10).error().kind, OsErrorKind::TooLarge);
  // No limit at all is the largest one, not an overflow to nothing.
  EXPECT_EQ(files::read_file(folder / "ten", SIZE_MAX).value(), "0123456789");
}

TEST(ReadFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempFolder folder;
  // Nobody opens the other end of this FIFO, so a plain blocking open for reading would wait for a
  // writer for ever.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  ::symlink((folder / "fifo").c_str(), (folder / "to-fifo").c_str());
  struct Case {
    std::string path;
    OsErrorKind kind;
    std::string message;
  };
  // A link is judged by what it points to, but the message names the path that was asked for. A
  // folder gets its own kind and wording, while FIFOs and devices share one.
  const Case cases[] = {
      {folder / "fifo", OsErrorKind::InvalidInput,
       "cannot read " + folder / "fifo" + ": not a regular file"},
      {folder / "to-fifo", OsErrorKind::InvalidInput,
       "cannot read " + folder / "to-fifo" + ": not a regular file"},
      {"/dev/zero", OsErrorKind::InvalidInput, "cannot read /dev/zero: not a regular file"},
      {folder.path(), OsErrorKind::IsAFolder, "cannot read " + folder.path() + ": it is a folder"},
      {folder / "missing", OsErrorKind::NotFound,
       "cannot open " + folder / "missing" + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    auto started = std::chrono::steady_clock::now();
    // A reader that let /dev/zero through would run into this limit and answer TooLarge, so the
    // expected kind also shows that it was refused by type.
    auto bytes = files::read_file(c.path, 1 << 20);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    ASSERT_FALSE(bytes.has_value()) << c.path;
    EXPECT_EQ(bytes.error().kind, c.kind) << c.path;
    EXPECT_EQ(bytes.error().message, c.message);
  }
}

TEST(OpenRegular, OpensRegularFilesOnlyAndFollowsLinksOnlyWhenAsked) {
  TempFolder folder;
  write_text(folder / "ten", "0123456789");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  ::symlink((folder / "ten").c_str(), (folder / "to-ten").c_str());
  ::symlink((folder / "fifo").c_str(), (folder / "to-fifo").c_str());
  ::symlink("to-loop", (folder / "to-loop").c_str());
  using files::Links;
  // Here folders, devices, FIFOs and unfollowed links share one kind and one message, unlike
  // read_file, which answers InvalidInput or IsAFolder.
  const auto not_regular = [](const std::string& path) {
    return platform::OsError{OsErrorKind::Unsupported, "Not a regular file: " + path};
  };
  struct Case {
    std::string path;
    Links links;
    std::optional<platform::OsError> refused;  // none: opened, and it reads "0123456789"
  };
  // The link to-ten tells the two modes apart: followed, it opens the file; not followed, it is
  // refused for being a link. The link to-loop points at itself, so following it fails with the
  // system's error for too many links, while without following it is refused like the other link.
  const Case cases[] = {
      {folder / "ten", Links::NoFollow, std::nullopt},
      {folder / "to-ten", Links::Follow, std::nullopt},
      {folder / "to-ten", Links::NoFollow, not_regular(folder / "to-ten")},
      {folder / "fifo", Links::Follow, not_regular(folder / "fifo")},
      {folder / "to-fifo", Links::Follow, not_regular(folder / "to-fifo")},
      {"/dev/zero", Links::Follow, not_regular("/dev/zero")},
      {folder.path(), Links::NoFollow, not_regular(folder.path())},
      {folder / "to-loop", Links::NoFollow, not_regular(folder / "to-loop")},
      {folder / "to-loop", Links::Follow,
       platform::OsError{OsErrorKind::InvalidInput, "cannot open " + folder / "to-loop" +
                                                        ": Too many levels of symbolic links"}},
      {folder / "missing", Links::Follow,
       platform::OsError{OsErrorKind::NotFound,
                         "cannot open " + folder / "missing" + ": No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.links == Links::Follow ? " (following links)" : ""));
    auto started = std::chrono::steady_clock::now();
    auto opened = files::open_regular(c.path, c.links);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    if (c.refused) {
      ASSERT_FALSE(opened.has_value());
      EXPECT_EQ(opened.error(), *c.refused);
      continue;
    }
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    char bytes[16] = {};
    // The buffer is zeroed and longer than the file, so the ten bytes end in a NUL and compare as
    // a C string. Getting them all also shows that reading starts at the beginning.
    EXPECT_EQ(::read(opened->get(), bytes, sizeof bytes), 10);
    EXPECT_EQ(std::string(bytes), "0123456789");
    // An open that must not hang on a FIFO can use O_NONBLOCK; the descriptor handed to the caller
    // must not still carry it.
    EXPECT_EQ(::fcntl(opened->get(), F_GETFL) & O_NONBLOCK, 0) << "reads wait as usual";
    // Close-on-exec keeps the descriptor from passing into programs this process starts.
    EXPECT_NE(::fcntl(opened->get(), F_GETFD) & FD_CLOEXEC, 0);
  }
}

// A save writes a temporary file and renames it over the target, so the old mode is lost unless it
// is carried over to the new file.
TEST(ReplaceFile, KeepsTheTargetsModeAndGivesNewFilesTheirs) {
  TempFolder folder;
  write_text(folder / "secret", "old");
  ::chmod((folder / "secret").c_str(), 0600);
  write_text(folder / "shared", "old");
  ::chmod((folder / "shared").c_str(), 0640);

  ASSERT_TRUE(files::replace_file(folder / "secret", "new secret"));
  // The 0600 passed here does not apply, because the file exists: it stays 0640. The mode argument
  // counts only for a file that is new, such as the next one.
  ASSERT_TRUE(files::replace_file(folder / "shared", "new shared", 0600));
  ASSERT_TRUE(files::replace_file(folder / "fresh", "fresh", 0600));
  EXPECT_EQ(read_text(folder / "secret"), "new secret");
  EXPECT_EQ(read_text(folder / "shared"), "new shared");
  EXPECT_EQ(read_text(folder / "fresh"), "fresh");
  EXPECT_EQ(mode_of(folder / "secret"), 0600u);
  EXPECT_EQ(mode_of(folder / "shared"), 0640u);
  EXPECT_EQ(mode_of(folder / "fresh"), 0600u);
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"fresh", "secret", "shared"}));
}

// Renaming onto the link's own name would turn the link into a plain file and leave the real one
// stale, so the write has to land where the link points.
TEST(ReplaceFile, WritesThroughALinkAndKeepsTheLink) {
  TempFolder folder;
  ::mkdir((folder / "real").c_str(), 0700);
  write_text(folder / "real/config.json", "{}");
  ::chmod((folder / "real/config.json").c_str(), 0600);
  ::symlink("real/config.json", (folder / "link.json").c_str());
  ::symlink((folder / "real/new.json").c_str(), (folder / "dangling.json").c_str());

  // This link's target is relative, so it has to be resolved from the link's folder and not from
  // the working directory.
  ASSERT_TRUE(files::replace_file(folder / "link.json", "{\"a\":1}"));
  // A dangling link is no error: the missing file it points to is created.
  ASSERT_TRUE(files::replace_file(folder / "dangling.json", "made", 0600));
  EXPECT_TRUE(is_link(folder / "link.json"));
  EXPECT_TRUE(is_link(folder / "dangling.json"));
  EXPECT_EQ(read_text(folder / "real/config.json"), "{\"a\":1}");
  EXPECT_EQ(mode_of(folder / "real/config.json"), 0600u);
  EXPECT_EQ(read_text(folder / "real/new.json"), "made");
  EXPECT_EQ(names_in(folder / "real"), (std::vector<std::string>{"config.json", "new.json"}));
}

TEST(ReplaceFile, LeavesNoTemporaryBehindOnFailure) {
  TempFolder folder;
  ::mkdir((folder / "a-folder").c_str(), 0700);
  // Something inside the folder, so the last check can tell an untouched folder from an emptied
  // one.
  write_text(folder / "a-folder/inside", "x");
  auto onto_folder = files::replace_file(folder / "a-folder", "bytes");
  ASSERT_FALSE(onto_folder.has_value());
  EXPECT_EQ(onto_folder.error().message,
            "cannot write " + folder / "a-folder" + ": not a regular file");
  // The missing parent is not created: the listing below still holds only a-folder.
  auto no_folder = files::replace_file(folder / "missing/file", "bytes");
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_EQ(no_folder.error().kind, OsErrorKind::NotFound);
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"a-folder"}));
  EXPECT_EQ(names_in(folder / "a-folder"), (std::vector<std::string>{"inside"}));
}

// A writer killed between its temporary file and the rename leaves that file; the next write
// into the folder removes it, and only it: not a live writer's, nor anything merely like it.
TEST(ReplaceFile, RemovesWhatAKilledWriterLeftAndNothingElse) {
  TempFolder folder;
  const std::string target = folder / "notes.json";
  // Saving 4 MiB takes longer than saving a few bytes, which leaves more time to catch a writer
  // before its rename.
  const std::string bytes(4 << 20, 'n');
  const auto ours = [](std::string_view name) { return name.starts_with(".tollix-"); };
  const auto save = [&] { (void)files::replace_file(target, bytes); };
  // Both writers are under way before one is killed. A save begun after the kill would itself
  // sweep away the file this test needs.
  WriterMidSave live(folder.path(), ours, save);
  WriterMidSave killed(folder.path(), ours, save);
  killed.kill();
  // Without this check, the file's absence after the sweep would prove nothing.
  ASSERT_TRUE(exists(killed.temp())) << "the killed writer left its file";

  write_text(folder / "victim", "mine");
  struct Foreign {
    const char* what;
    std::string name;
    std::function<void(const std::string& path)> make;
  };
  const auto file = [](const std::string& path) { write_text(path, "kept"); };
  // The first five names each miss the shape in one way, such as 15 digits where 16 are needed.
  // The next three have exactly the right name and differ only in being no regular file, so a
  // sweep that goes by the name alone would take them.
  std::vector<Foreign> foreign = {
      {"another suffix", ".tollix-0123456789abcdef.bak", file},
      {"too few digits", ".tollix-0123456789abcde", file},
      {"upper-case digits", ".tollix-0123456789ABCDEF", file},
      {"not hidden", "tollix-0123456789abcdef", file},
      {"another prefix", ".tollixx-0123456789abcdef", file},
      {"a link", ".tollix-aaaaaaaaaaaaaaaa",
       [&](const std::string& path) { ::symlink((folder / "victim").c_str(), path.c_str()); }},
      {"a folder", ".tollix-bbbbbbbbbbbbbbbb",
       [](const std::string& path) { ::mkdir(path.c_str(), 0700); }},
      {"a FIFO", ".tollix-cccccccccccccccc",
       [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
  };
  // Giving a file to another user normally takes root, so other users run the test without this
  // row.
  if (::geteuid() == 0) {
    foreign.push_back(
        {"another user's file", ".tollix-dddddddddddddddd", [](const std::string& path) {
           write_text(path, "theirs");
           ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         }});
  }
  for (const Foreign& f : foreign) f.make(folder / f.name);

  // This one write does the sweep as well as the save.
  ASSERT_TRUE(files::replace_file(target, "new"));
  EXPECT_FALSE(exists(killed.temp()));
  // The name and owner of this file fit as well as those of the removed one; the difference is
  // that its writer still runs.
  EXPECT_TRUE(exists(live.temp())) << "a live writer's file stays";
  for (const Foreign& f : foreign) EXPECT_TRUE(exists(folder / f.name)) << f.what;
  // Shows that the sweep did not reach through the link to the file it points to.
  EXPECT_EQ(read_text(folder / "victim"), "mine");
  EXPECT_EQ(read_text(target), "new");
}

TEST(RenameNoReplace, RefusesAnExistingTargetAndLeavesBothUntouched) {
  TempFolder folder;
  write_text(folder / "from", "source");
  write_text(folder / "to", "target");
  // A plain rename would replace the target without a word, and its content would be lost.
  auto refused = files::rename_no_replace(folder / "from", folder / "to");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, OsErrorKind::AlreadyExists);
  EXPECT_EQ(refused.error().message,
            "cannot rename " + folder / "from" + " to " + folder / "to" + ": it already exists");
  EXPECT_EQ(read_text(folder / "from"), "source");
  EXPECT_EQ(read_text(folder / "to"), "target");

  ASSERT_TRUE(files::rename_no_replace(folder / "from", folder / "moved"));
  EXPECT_EQ(read_text(folder / "moved"), "source");
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"moved", "to"}));
  // The source was moved away just above and the new name is free, so the missing source is what
  // gets reported.
  EXPECT_EQ(files::rename_no_replace(folder / "from", folder / "again").error().kind,
            OsErrorKind::NotFound);
}

TEST(TemporaryNames, AreHiddenPrefixedAndPrivate) {
  std::string a = files::hidden_temp_name("zqm-fm"), b = files::hidden_temp_name("zqm-fm");
  EXPECT_TRUE(a.starts_with(".zqm-fm-")) << a;
  // Sixteen characters follow the prefix: 8 for ".zqm-fm-" and 16 more make 24.
  EXPECT_EQ(a.size(), std::string(".zqm-fm-").size() + 16);
  EXPECT_NE(a, b);

  TempFolder folder;
  auto temp = files::create_hidden_temp(folder.path(), "vessmer-disk");
  ASSERT_TRUE(temp.has_value());
  // The temporary lies directly in the folder given, so a rename to a name beside it stays within
  // one file system, which rename requires.
  EXPECT_EQ(files::parent_of(temp->path), folder.path());
  EXPECT_TRUE(files::name_of(temp->path).starts_with(".vessmer-disk-"));
  EXPECT_EQ(mode_of(temp->path), 0600u);

  auto private_folder = files::make_private_folder("scratch", folder.path());
  ASSERT_TRUE(private_folder.has_value());
  // This prefix is used as given, without the leading dot that the hidden names get.
  EXPECT_TRUE(files::name_of(*private_folder).starts_with("scratch-"));
  EXPECT_EQ(mode_of(*private_folder), 0700u);
}

TEST(StagingFiles, AreNewFilesOfSixLettersAndDigitsWithTheirModeFromTheStart) {
  TempFolder folder;
  // Under this mask a plain open asking for 0640 would give 0600, so the modes checked below
  // cannot come out right by luck. The mask belongs to the whole process, so it is put back after
  // the loop.
  const mode_t old_mask = ::umask(077);
  struct Case {
    const char* prefix;
    const char* extension;
    mode_t mode;
  } cases[] = {{".vessmer-disk-", ".d81", 0640},
               {".vessmer-import-", "", 0600},
               {".vessmer-adf-", "", 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    auto a = files::create_staging_file(folder.path(), c.prefix, c.extension, c.mode);
    auto b = files::create_staging_file(folder.path(), c.prefix, c.extension, c.mode);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->path, b->path);
    const std::string name = files::name_of(a->path);
    // For the first row: 14 characters of prefix, 6 in the middle and 4 of extension make 24.
    ASSERT_EQ(name.size(), std::string(c.prefix).size() + 6 + std::string(c.extension).size());
    EXPECT_TRUE(name.starts_with(c.prefix) && name.ends_with(c.extension)) << name;
    // Only the six characters between prefix and extension are checked; capitals are not among
    // those allowed.
    for (char ch : name.substr(std::string(c.prefix).size(), 6)) {
      EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) << name;
    }
    EXPECT_EQ(mode_of(a->path), c.mode);  // the umask does not narrow it
    // The descriptor must be open for writing, so the caller need not open the file again by name.
    EXPECT_EQ(::write(a->fd.get(), "x", 1), 1);
  }
  ::umask(old_mask);
  EXPECT_TRUE(files::sync_folder(folder.path()));
  // The error here is the bare errno, not a kind with a message.
  EXPECT_EQ(files::sync_folder(folder / "missing").error(), ENOENT);
}

// A sweep takes the staging files whose writer ended, whatever way it ended, and only those of
// the shape asked for; a live writer's file stays, held through a duplicate of its descriptor.
TEST(StagingFiles, ASweepTakesOnlyWhatNoWriterHolds) {
  TempFolder folder;
  auto live = files::create_staging_file(folder.path(), ".vessmer-disk-", ".d81", 0644);
  ASSERT_TRUE(live);
  // A duplicate shares the open file description with the original, so the file must count as held
  // until both are closed. A POSIX record lock would not do: the process loses it when it closes
  // any descriptor of the file.
  const platform::UniqueFd duplicate(::fcntl(live->fd.get(), F_DUPFD_CLOEXEC, 0));
  live->fd.reset();
  auto ended = files::create_staging_file(folder.path(), ".vessmer-disk-", ".d81", 0644);
  ASSERT_TRUE(ended);
  const std::string ended_path = ended->path;
  // Closing the descriptor without renaming or removing the file leaves what a writer that ended
  // would leave.
  ended->fd.reset();
  // No writer holds this one either, but its extension is not the one swept for, so it has to
  // stay.
  auto other_kind = files::create_staging_file(folder.path(), ".vessmer-disk-", ".d64", 0644);
  ASSERT_TRUE(other_kind);
  other_kind->fd.reset();
  // Three characters where a staging name has six; the next name has six, but in capitals. Nobody
  // holds either file, so only the shape of the name protects them.
  write_text(folder / ".vessmer-disk-abc.d81", "not a staging name");
  write_text(folder / ".vessmer-disk-ABCDEF.d81", "not one either");

  // The answer counts the files removed: of the five in the folder, only the ended writer's
  // qualifies.
  EXPECT_EQ(files::remove_staging_leftovers(folder.path(), ".vessmer-disk-", ".d81"), 1u);
  EXPECT_TRUE(exists(live->path));
  EXPECT_FALSE(exists(ended_path));
  EXPECT_TRUE(exists(other_kind->path));
  EXPECT_TRUE(exists(folder / ".vessmer-disk-abc.d81"));
  EXPECT_TRUE(exists(folder / ".vessmer-disk-ABCDEF.d81"));
}

TEST(RemoveTree, RemovesEverythingBelowButNeverFollowsALink) {
  TempFolder folder;
  // The folder outside lies beside the tree and is reached from it only through links, so keep.txt
  // survives only if none of them is followed.
  const std::string outside = folder / "outside", tree = folder / "tree";
  ::mkdir(outside.c_str(), 0700);
  write_text(outside + "/keep.txt", "keep");
  ::mkdir(tree.c_str(), 0700);
  ::mkdir((tree + "/sub").c_str(), 0700);
  ::mkdir((tree + "/sub/deeper").c_str(), 0500);  // removable: only its parent must be writable
  write_text(tree + "/a.txt", "a");
  write_text(tree + "/sub/b.txt", "b");
  ::symlink(outside.c_str(), (tree + "/sub/to-outside").c_str());
  ::symlink((outside + "/keep.txt").c_str(), (tree + "/to-file").c_str());
  ::symlink(outside.c_str(), (folder / "link-to-outside").c_str());

  ASSERT_TRUE(files::remove_tree(tree));
  // Here the path to remove is itself a link: the link goes, and the folder it points to keeps its
  // content.
  ASSERT_TRUE(files::remove_tree(folder / "link-to-outside"));
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"outside"}));
  EXPECT_EQ(read_text(outside + "/keep.txt"), "keep");

  // The tree is already gone, and removing it again is reported as a failure rather than taken as
  // done.
  auto missing = files::remove_tree(tree);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "cannot remove " + tree + ": No such file or directory");
}

TEST(Paths, NormaliseLexically) {
  // Nothing lies above the root, so "/a/../.." stops at "/". A relative path keeps the steps that
  // lead out: in "../a/../../b" the middle ".." cancels "a", and two remain. A path that cancels
  // out entirely becomes "." rather than an empty text. Links are not considered: "a/.." is "."
  // even where "a" would be a link to elsewhere.
  const std::pair<const char*, const char*> cases[] = {
      {"a//b/./c", "a/b/c"}, {"/a/b/../c", "/a/c"}, {"/a/../..", "/"}, {"../a/../../b", "../../b"},
      {"/x/y/", "/x/y"},     {"a/..", "."},         {"", "."},         {"//", "/"},
      {"./", "."},
  };
  for (auto [in, out] : cases) EXPECT_EQ(files::normalize(in), out) << in;
}

TEST(Paths, PercentEncodeKeepsOnlyUnreservedBytesAndSlashes) {
  // Encoding goes byte by byte: the two bytes C3 A9 become "%C3%A9", with capital digits. The
  // percent sign is encoded as well, so a literal "%" cannot be mistaken for the start of an
  // escape.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/a b.txt", "/home/u/a%20b.txt"},
      {"100%#?&=+", "100%25%23%3F%26%3D%2B"},
      {"Az09-._~/", "Az09-._~/"},
      {"\xc3\xa9\n", "%C3%A9%0A"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(files::percent_encode(in), out) << in;
}

TEST(Paths, CompareByComponents) {
  struct Case {
    const char* path;
    const char* base;
    bool under;
  };
  // "/projects/a.md" starts with the text "/proj" but not with that component, which a plain
  // prefix test would miss. "/proj/../etc" is really "/etc", so ".." has to be resolved before
  // comparing. A path counts as under itself, with or without a trailing slash.
  const Case cases[] = {
      {"/proj/docs/a.md", "/proj", true},
      {"/projects/a.md", "/proj", false},
      {"/proj", "/proj/", true},
      {"/proj/../etc", "/proj", false},
      {"/proj//docs/./a", "/proj/docs", true},
      {"a/b", "/a", false},
      {"/a", "/", true},
      {"/", "/a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(files::is_under(c.path, c.base), c.under) << c.path;
  EXPECT_TRUE(files::same_path("/a//b/./c", "/a/b/c"));
  // A relative path is not taken as one that starts at the root.
  EXPECT_FALSE(files::same_path("/a/b", "a/b"));

  // The root is its own parent and has an empty name, so a walk upwards has to stop when the
  // parent equals the path. A bare name has the parent ".", and a trailing slash does not count as
  // an empty last component.
  const std::tuple<const char*, const char*, const char*> parts[] = {
      {"/a/b", "/a", "b"}, {"/a", "/", "a"}, {"b", ".", "b"}, {"a/b/", "a", "b"}, {"/", "/", ""},
  };
  for (auto [path, parent, name] : parts) {
    EXPECT_EQ(files::parent_of(path), parent) << path;
    EXPECT_EQ(files::name_of(path), name) << path;
  }
}

TEST(SyncFileSystem, SyncsTheFileSystemOfAFolderAndNamesWhyNot) {
  TempFolder temp;
  write_text(temp.path() + "/file", "x");
  // The plain file lies on the same file system, yet it is refused with ENOTDIR: the caller has to
  // name a folder.
  const struct {
    std::string folder;
    std::expected<void, int> result;
  } cases[] = {
      {temp.path(), {}},
      {temp.path() + "/missing", std::unexpected(ENOENT)},
      {temp.path() + "/file", std::unexpected(ENOTDIR)},
  };
  // Two results are equal when both succeeded or both hold the same errno.
  for (const auto& c : cases) EXPECT_EQ(files::sync_file_system(c.folder), c.result) << c.folder;
}

}  // namespace files_test

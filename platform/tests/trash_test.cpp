/*
 * Moves real files to a trash and checks where they land, what their info file says and which
 * paths are refused. The HomeTrash tests keep the files and the trash in one temporary folder, so
 * everything happens on one volume. The TopdirTrash test puts the file on /dev/shm instead and
 * expects the per-user trash folder at the top of that volume. Both pass the trash location and
 * user id in through a TrashContext, so the home trash used is one inside a temporary folder.
 */
#include "platform/src/trash.hpp"

#include "platform/src/mounts.hpp"
#include "platform/tests/temp_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

namespace trash_test {

using platform::OsErrorKind;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;
namespace files = platform::files;
namespace trash = platform::trash;

// Resolves symbolic links so that the paths built here can be compared as text with those the
// trash code reports. A path that cannot be resolved comes back unchanged. realpath may write up
// to PATH_MAX bytes, 4096 on Linux, so the buffer must not be made smaller.
std::string real(const std::string& path) {
  char buffer[4096];
  return ::realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

// lstat does not follow links, so a link whose target is gone still counts as existing. A failure
// of another kind, such as a folder that may not be searched, reads as absent.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A trash in a private folder, on the same volume as the files the tests make there.
class HomeTrash : public ::testing::Test {
 protected:
  // Must stay the first member: the two below are initialised from its path, in declaration order.
  TempFolder folder;
  trash::TrashContext context{real(folder.path()) + "/data/Trash", ::getuid()};
  std::string work = real(folder.path()) + "/work";
  // Only the work folder is made here. Neither "data" nor "data/Trash" exists yet, so the first
  // move in a test also has to create them.
  void SetUp() override { ::mkdir(work.c_str(), 0700); }
};

TEST_F(HomeTrash, InfoFirstThenTheFileAndBackAgain) {
  const std::string original = work + "/notes 100%.txt";
  write_text(original, "keep me");
  auto item = trash::move_to_trash(context, original);
  ASSERT_TRUE(item.has_value()) << item.error().message;

  EXPECT_EQ(item->trash_folder, context.home_trash);
  EXPECT_EQ(item->name, "notes 100%.txt");
  EXPECT_EQ(item->files_path, context.home_trash + "/files/notes 100%.txt");
  EXPECT_EQ(item->info_path, context.home_trash + "/info/notes 100%.txt.trashinfo");
  EXPECT_FALSE(exists(original));
  EXPECT_EQ(read_text(item->files_path), "keep me");
  const std::string info = read_text(item->info_path);
  // A dot does not match a newline in this grammar, so the captured Path stays within its own
  // line, and regex_match allows nothing before or after the three lines.
  const std::regex form(
      "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(info, parts, form)) << info;
  // In the home trash the Path is absolute. The space becomes %20 and the percent sign %25, so
  // "notes 100%.txt" is written as "notes%20100%25.txt".
  EXPECT_EQ(parts[1].str(), files::percent_encode(work) + "/notes%20100%25.txt");

  // Restoring is the reverse move; the info file goes with it.
  ASSERT_TRUE(files::rename_no_replace(item->files_path, original));
  ::unlink(item->info_path.c_str());
  EXPECT_EQ(read_text(original), "keep me");
}

TEST_F(HomeTrash, SameNamesGetNumberedAndFoldersAndLinksGoWhole) {
  ::mkdir((work + "/a").c_str(), 0700);
  ::mkdir((work + "/b").c_str(), 0700);
  write_text(work + "/a/x.txt", "first");
  write_text(work + "/b/x.txt", "second");
  ::mkdir((work + "/tree").c_str(), 0700);
  write_text(work + "/tree/inside", "in");
  write_text(work + "/target", "stays");
  ::symlink((work + "/target").c_str(), (work + "/link").c_str());

  auto first = trash::move_to_trash(context, work + "/a/x.txt");
  auto second = trash::move_to_trash(context, work + "/b/x.txt");
  auto tree = trash::move_to_trash(context, work + "/tree");
  auto link = trash::move_to_trash(context, work + "/link");
  ASSERT_TRUE(first && second && tree && link);
  EXPECT_EQ(first->name, "x.txt");
  // The two files come from different folders but meet in one trash. The number goes before the
  // extension, starting at 2: "x.txt", then "x.2.txt".
  EXPECT_EQ(second->name, "x.2.txt");
  EXPECT_EQ(read_text(second->files_path), "second");
  EXPECT_EQ(read_text(tree->files_path + "/inside"), "in");
  // stat would follow the link and report the regular file behind it; lstat shows that the link
  // itself was moved.
  struct stat st {};
  ASSERT_EQ(::lstat(link->files_path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_text(work + "/target"), "stays");
}

TEST_F(HomeTrash, TellsWhatCannotBeTrashed) {
  write_text(work + "/file", "x");
  EXPECT_TRUE(trash::can_trash(context, work + "/file"));
  // Provides a path already in the trash for the table below, and makes the trash and its parent
  // "data" exist, so those rows are not refused merely as missing.
  auto item = trash::move_to_trash(context, work + "/file");
  ASSERT_TRUE(item.has_value());

  // Ends up as the last listed mount point other than "/" that exists, or stays empty, in which
  // case the Unsupported row is left out.
  std::string mount_point;
  auto volumes = platform::mounts::mounted_volumes();
  ASSERT_TRUE(volumes.has_value());
  for (const auto& volume : *volumes) {
    if (volume.mount_point != "/" && exists(volume.mount_point)) mount_point = volume.mount_point;
  }
  struct Case {
    std::string path;
    OsErrorKind kind;
  };
  // After the missing file come something already in the trash, the trash itself, a folder that
  // contains it, and the root.
  std::vector<Case> cases = {
      {work + "/missing", OsErrorKind::NotFound},
      {item->files_path, OsErrorKind::InvalidInput},
      {context.home_trash, OsErrorKind::InvalidInput},
      {real(folder.path()) + "/data", OsErrorKind::InvalidInput},
      {"/", OsErrorKind::InvalidInput},
  };
  if (!mount_point.empty()) cases.push_back({mount_point, OsErrorKind::Unsupported});
  for (const Case& c : cases) {
    auto answer = trash::can_trash(context, c.path);
    // Has to be an ASSERT: the table holds real paths such as "/" and a mounted volume, and a
    // wrong yes must end the test before move_to_trash is called on one.
    ASSERT_FALSE(answer.has_value()) << c.path;
    EXPECT_EQ(answer.error().kind, c.kind) << c.path << ": " << answer.error().message;
    EXPECT_FALSE(trash::move_to_trash(context, c.path).has_value()) << c.path;
  }
  EXPECT_EQ(trash::can_trash(context, work + "/missing").error().message,
            "cannot move " + work + "/missing to the Trash: No such file or directory");
}

TEST(TopdirTrash, AFileOnAnotherVolumeGoesToThatVolumesTrash) {
  // Needs two writable volumes: a private folder on the usual one for the home trash and
  // /dev/shm as the other.
  TempFolder home;
  auto volumes = platform::mounts::mounted_volumes();
  ASSERT_TRUE(volumes.has_value());
  const auto* shm = platform::mounts::volume_of(*volumes, "/dev/shm");
  const auto* usual = platform::mounts::volume_of(*volumes, real(home.path()));
  // When /dev/shm is not a mount of its own, volume_of names some other mount point for it, and
  // the case cannot be tested. The same holds if the home folder is on that volume too.
  if (shm == nullptr || usual == nullptr || shm->mount_point != "/dev/shm" ||
      shm->mount_point == usual->mount_point || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable volume at /dev/shm";
  }
  const std::string own = "/dev/shm/.Trash-" + std::to_string(::getuid());
  // Asked before the move, since the user may already have a trash there; the cleanup at the end
  // removes the folder only if it was absent now.
  const bool existed = exists(own);
  TempFolder other("/dev/shm");
  const std::string file = other / "on shm";
  write_text(file, "elsewhere");

  trash::TrashContext context{real(home.path()) + "/Trash", ::getuid()};
  auto item = trash::move_to_trash(context, file);
  ASSERT_TRUE(item.has_value()) << item.error().message;
  EXPECT_EQ(item->trash_folder, own);
  struct stat st {};
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string info = read_text(item->info_path);
  // Here the Path is relative to the top of the volume: the nine characters of "/dev/shm/" are cut
  // off before encoding. The leading newline and "Path=" in the search rule out an absolute path.
  EXPECT_NE(info.find("\nPath=" +
                      files::percent_encode(file.substr(std::string("/dev/shm/").size())) + "\n"),
            std::string::npos)
      << info;
  // The home trash must not even be created when the file goes elsewhere.
  EXPECT_FALSE(exists(context.home_trash));

  ::unlink(item->info_path.c_str());
  ::unlink(item->files_path.c_str());
  if (!existed) (void)files::remove_tree(own);
}

}  // namespace trash_test

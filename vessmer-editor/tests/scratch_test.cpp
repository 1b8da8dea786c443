// Scratch folder names, the guarded removal and the sweep of old folders.
#include "vessmer-editor/src/fs_agent/scratch.hpp"
#include "platform/src/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace scratch_test {

using namespace fs_agent;
using namespace std::chrono_literals;

TEST(ScratchFolders, NamedByProcessAndHelperNumberInThePrivateBase) {
  auto base = scratch_base();
  ASSERT_TRUE(base);
  struct stat st {};
  // lstat does not follow a link, so a base that is only a link to a folder would fail the S_ISDIR
  // check below.
  ASSERT_EQ(::lstat(base->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 077 keeps the group and other bits: mode 0700 gives 0, while 0755 would leave 055 and
  // fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(scratch_dir_path(1), *base + "/vessmer-editor-fs-" + pid + "-1");
  EXPECT_EQ(scratch_dir_path(2), *base + "/vessmer-editor-fs-" + pid + "-2");
}

TEST(ScratchFolders, NumbersParseAsUnsigned32Bit) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  // 4294967295 is the largest 32-bit value; one more must give nothing instead of wrapping to 0. A
  // leading plus is accepted, which is why the sweep below also treats "+78" as a process number.
  for (const Case& c :
       {Case{"77", 77u}, Case{"+12", 12u}, Case{"4294967295", 4294967295u},
        Case{"4294967296", std::nullopt}, Case{"", std::nullopt}, Case{"+", std::nullopt},
        Case{"abc", std::nullopt}, Case{"-1", std::nullopt}}) {
    EXPECT_EQ(parse_u32(c.text), c.value) << c.text;
  }
}

class Sweep : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = platform::files::make_private_folder("fs-scratch-test");
    ASSERT_TRUE(made);
    base_ = *made;
  }
  void TearDown() override { (void)platform::files::remove_tree(base_); }

  // A folder whose last write lies `age` before `now_`.
  std::string make(const std::string& name, std::chrono::nanoseconds age) {
    const std::string path = base_ + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
    // The file goes in before the times are set, because adding an entry to a folder updates the
    // folder's own modification time and would undo the chosen age.
    std::ofstream(path + "/inside") << "x";
    const auto when = now_ - age;
    const auto since = when.time_since_epoch();
    timespec times[2];
    // Seconds and the rest below a second are stored apart. With an age of 604800s + 1ns, `when`
    // is 1799395199 s and 999999999 ns, so the one nanosecond past the limit survives.
    times[0].tv_sec = times[1].tv_sec =
        std::chrono::duration_cast<std::chrono::seconds>(since).count();
    times[0].tv_nsec = times[1].tv_nsec =
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since % 1s).count());
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }
  bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::string base_;
  // A fixed time, handed to the sweep as its clock, keeps the ages exact; with the real clock the
  // case of exactly seven days would depend on how fast the test runs.
  std::chrono::system_clock::time_point now_ =
      std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
};

TEST_F(Sweep, RemovesOnlyOldFoldersOfOtherProcesses) {
  struct Case {
    const char* name;
    std::chrono::nanoseconds age;
    bool swept;
  };
  // A folder goes only if its age is more than seven days, its prefix matches in full and a
  // process number other than the running one follows. The helper number may be missing, as in
  // "-79"; "abc" or nothing in place of the process number keeps the folder.
  const Case cases[] = {
      {"vessmer-editor-fs-77-3", 8 * 24h, true},
      {"vessmer-editor-fs-+78-1", 8 * 24h, true},
      {"vessmer-editor-fs-79", 8 * 24h, true},
      {"vessmer-editor-fs-80-1", 604800s, false},  // exactly seven days
      {"vessmer-editor-fs-81-1", 604800s + 1ns, true},
      {"vessmer-editor-fs-82-1", -1h, false},      // written in the future
      {"vessmer-editor-fs-42-1", 8 * 24h, false},  // the running process
      {"vessmer-editor-fs-abc-1", 8 * 24h, false},
      {"vessmer-editor-fs--1", 8 * 24h, false},
      {"vessmer-editor-fs-", 8 * 24h, false},
      {"vessmer-editor-f-77-1", 8 * 24h, false},
      {"other-77-1", 8 * 24h, false},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(make(c.name, c.age));
  // 42 stands in for the running process, so the result does not depend on the real process
  // number.
  sweep_scratch_dirs_in(base_, 42, now_);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(!exists(paths[i]), cases[i].swept) << cases[i].name;
  }
}

TEST_F(Sweep, RemovalChecksNameAndParent) {
  const std::string inside = make("vessmer-editor-fs-9-1", 0s);
  const std::string unprefixed = make("keep-9-1", 0s);
  // mkdir makes one level only, so "sub" has to exist before the folder nested in it.
  const std::string nested_parent = make("sub", 0s);
  const std::string nested = make("sub/vessmer-editor-fs-9-2", 0s);
  // Each call breaks one condition: the first path lies directly in the base but lacks the prefix,
  // the second has a proper name but "sub" as its parent.
  remove_scratch_dir_in(unprefixed, base_);
  remove_scratch_dir_in(nested, base_);
  EXPECT_TRUE(exists(unprefixed));
  EXPECT_TRUE(exists(nested));
  // The folder is of age zero and still goes: age counts for the sweep, not for a direct removal.
  remove_scratch_dir_in(inside, base_);
  EXPECT_FALSE(exists(inside));
  // A folder that was never made is removed silently.
  testing::internal::CaptureStderr();
  remove_scratch_dir_in(base_ + "/vessmer-editor-fs-9-3", base_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Sweep, RemovalDoesNotFollowLinks) {
  const std::string target = make("target", 0s);
  const std::string scratch = base_ + "/vessmer-editor-fs-9-4";
  ASSERT_EQ(::mkdir(scratch.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), (scratch + "/link").c_str()), 0);
  remove_scratch_dir_in(scratch, base_);
  EXPECT_FALSE(exists(scratch));
  // The file inside is checked, not just the folder, since a removal that went through the link
  // could empty the target and leave it standing.
  EXPECT_TRUE(exists(target + "/inside"));
}

TEST(ScratchFolders, HelperCreatesItsFolderFromTheEnvironment) {
  auto made = platform::files::make_private_folder("fs-scratch-env");
  ASSERT_TRUE(made);
  // Neither "a" nor "b" exists yet, so the helper is given a path whose parents are missing too.
  const std::string wanted = *made + "/a/b/vessmer-editor-fs-1-1";
  ::setenv(kScratchVariable, wanted.c_str(), 1);
  EXPECT_EQ(fs_helper::scratch_dir_from_env(), wanted);
  EXPECT_EQ(fs_helper::scratch_dir_from_env(), wanted);  // already there is fine
  ::unsetenv(kScratchVariable);
  EXPECT_EQ(fs_helper::scratch_dir_from_env(), std::nullopt);
  (void)platform::files::remove_tree(*made);
}

}  // namespace scratch_test

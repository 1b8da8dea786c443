#include "platform/src/mounts.hpp"

#include <gtest/gtest.h>

namespace mounts_test {

namespace mounts = platform::mounts;

TEST(MountTable, ReadsTheFieldsAroundOptionalOnesAndDecodesEscapes) {
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "36 22 98:0 /mnt1 /mnt/my\\040disk rw,noatime master:1 shared:4 - vfat /dev/sdb\\0401 rw\n"
      "broken line\n"
      "40 22 0:35 / /run/user rw - tmpfs tmpfs rw,mode=700\n";
  auto volumes = mounts::parse_mountinfo(text);
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0], (mounts::MountedVolume{"/", "/dev/sda1", "ext4", "/", 8, 1}));
  EXPECT_EQ(volumes[1],
            (mounts::MountedVolume{"/mnt/my disk", "/dev/sdb 1", "vfat", "/mnt1", 98, 0}));
  EXPECT_EQ(volumes[2], (mounts::MountedVolume{"/run/user", "tmpfs", "tmpfs", "/", 0, 35}));

  EXPECT_EQ(mounts::volume_of(volumes, "/mnt/my disk/a")->fs_type, "vfat");
  EXPECT_EQ(mounts::volume_of(volumes, "/mnt/my diskette")->fs_type, "ext4");
  EXPECT_EQ(mounts::volume_of(volumes, "/run/user")->fs_type, "tmpfs");
}

TEST(MountTable, EscapesAreOnlyThreeOctalDigits) {
  EXPECT_EQ(mounts::decode_octal_escapes("a\\040b\\011c\\134d"), "a b\tc\\d");
  EXPECT_EQ(mounts::decode_octal_escapes("\\08x\\12"), "\\08x\\12");
}

TEST(MountTable, TheSystemTableHasTheRoot) {
  auto volumes = mounts::mounted_volumes();
  ASSERT_TRUE(volumes.has_value()) << volumes.error().message;
  const mounts::MountedVolume* root = mounts::volume_of(*volumes, "/");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->mount_point, "/");
}

}  // namespace mounts_test

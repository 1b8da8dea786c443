/*
 * Checks the reading of mounted volumes in two stages. First the text of the mount table is parsed
 * into volumes, its escapes are decoded, and a path is matched to the volume that holds it. Then
 * labels and removable flags are gathered from device folders and applied to those volumes. Most
 * tests use fixed text or a private folder tree; the last one reads the table of the running
 * system.
 */
#include "platform/src/mounts.hpp"

#include "platform/tests/temp_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace mounts_test {

namespace mounts = platform::mounts;

TEST(MountTable, ReadsTheFieldsAroundOptionalOnesAndDecodesEscapes) {
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "36 22 98:0 /mnt1 /mnt/my\\040disk rw,noatime master:1 shared:4 - vfat /dev/sdb\\0401 rw\n"
      "broken line\n"
      "40 22 0:35 / /run/user rw - tmpfs tmpfs rw,mode=700\n";
  // Four lines give three volumes, as the malformed one is dropped without failing the rest. The
  // optional fields before the lone dash vary in number (one, two and none here), so the type and
  // source are found from the dash and not by a fixed position.
  auto volumes = mounts::parse_mountinfo(text);
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0], (mounts::MountedVolume{"/", "/dev/sda1", "ext4", "/", 8, 1, "", false}));
  EXPECT_EQ(volumes[1], (mounts::MountedVolume{"/mnt/my disk", "/dev/sdb 1", "vfat", "/mnt1", 98, 0,
                                               "", false}));
  EXPECT_EQ(volumes[2],
            (mounts::MountedVolume{"/run/user", "tmpfs", "tmpfs", "/", 0, 35, "", false}));

  EXPECT_EQ(mounts::volume_of(volumes, "/mnt/my disk/a")->fs_type, "vfat");
  // A mount point matches whole path components only. "/mnt/my diskette" begins with the text
  // "/mnt/my disk" but lies outside it, so it belongs to the root volume.
  EXPECT_EQ(mounts::volume_of(volumes, "/mnt/my diskette")->fs_type, "ext4");
  EXPECT_EQ(mounts::volume_of(volumes, "/run/user")->fs_type, "tmpfs");
}

TEST(MountTable, EscapesAreOnlyThreeOctalDigits) {
  EXPECT_EQ(mounts::decode_octal_escapes("a\\040b\\011c\\134d"), "a b\tc\\d");
  // Neither sequence is an escape: 8 is no octal digit, and "\12" ends after two digits. Both stay
  // as written.
  EXPECT_EQ(mounts::decode_octal_escapes("\\08x\\12"), "\\08x\\12");
}

TEST(DeviceFacts, UdevEscapesAreBackslashXAndTwoHexDigits) {
  EXPECT_EQ(mounts::decode_udev_escapes("My\\x20Disk\\x2fA\\x5cB"), "My Disk/A\\B");
  // Each escape gives one byte, so a UTF-8 letter takes two of them; the hex digits may be in
  // either case.
  EXPECT_EQ(mounts::decode_udev_escapes("caf\\xc3\\xA9"), "caf\xc3\xa9");
  // Too few digits, digits that are not hex, another letter and a backslash at the very end are
  // all kept unchanged.
  EXPECT_EQ(mounts::decode_udev_escapes("\\x2\\xzz\\y20\\"), "\\x2\\xzz\\y20\\");
}

// A device tree in a private folder as udev and sysfs lay it out: label links to the device
// nodes, and block device entries that lead to their disk's folder.
TEST(DeviceFacts, LabelsByTheLinkedDeviceAndRemovableByTheDisk) {
  platform::testing::TempFolder t;
  for (const char* folder :
       {"dev", "dev/mapper", "by-label", "devices", "devices/sdb", "devices/sdb/sdb1",
        "devices/vda", "devices/vda/vda1", "class", "class/dm-0"}) {
    ::mkdir((t / folder).c_str(), 0700);
  }
  for (const char* node : {"dev/vda1", "dev/sdb1", "dev/dm-0"})
    platform::testing::write_text(t / node, "");
  ::symlink("../dm-0", (t / "dev/mapper/crypt").c_str());
  ::symlink("../dev/vda1", (t / "by-label/System").c_str());
  ::symlink("../dev/sdb1", (t / "by-label/My\\x20Stick").c_str());
  ::symlink("../dev/dm-0", (t / "by-label/Vault").c_str());
  ::symlink("../dev/nothing", (t / "by-label/Dangling").c_str());
  // The removable flag sits in the disk's folder, whereas a volume names a partition. For sdb1 the
  // class link leads to devices/sdb/sdb1, whose partition file marks it as one, and the flag is
  // found one level up.
  platform::testing::write_text(t / "devices/sdb/removable", "1\n");
  platform::testing::write_text(t / "devices/sdb/sdb1/partition", "1\n");
  platform::testing::write_text(t / "devices/vda/removable", "0\n");
  platform::testing::write_text(t / "devices/vda/vda1/partition", "1\n");
  platform::testing::write_text(t / "class/dm-0/removable", "0\n");
  ::symlink("../devices/sdb/sdb1", (t / "class/sdb1").c_str());
  ::symlink("../devices/vda/vda1", (t / "class/vda1").c_str());

  // Covers a plain partition, a removable one, a mapper name that is itself a link, a second mount
  // of the first device, a source that is no device path, and a device node that does not exist.
  std::vector<mounts::MountedVolume> volumes = {
      {"/", t / "dev/vda1", "ext4", "/", 254, 1, "", false},
      {"/media/stick", t / "dev/sdb1", "vfat", "/", 8, 17, "", false},
      {"/home", t / "dev/mapper/crypt", "ext4", "/", 253, 0, "", false},
      {"/srv", t / "dev/vda1", "ext4", "/srv", 254, 1, "", false},
      {"/run", "tmpfs", "tmpfs", "/", 0, 25, "", false},
      {"/mnt", t / "dev/gone", "ext4", "/", 8, 33, "", false},
  };
  const mounts::DeviceFolders folders{t / "dev", t / "by-label", t / "class"};
  const mounts::DeviceFacts facts = mounts::read_device_facts(volumes, folders);
  // Facts are keyed by the source as the volume spells it. Vault points at dev/dm-0, yet its key
  // is dev/mapper/crypt, because both lead to the same node. The dangling label adds no entry.
  EXPECT_EQ(facts.labels, (std::map<std::string, std::string>{{t / "dev/vda1", "System"},
                                                              {t / "dev/sdb1", "My Stick"},
                                                              {t / "dev/mapper/crypt", "Vault"}}));
  EXPECT_EQ(facts.removable, std::set<std::string>{t / "dev/sdb1"});

  mounts::apply_device_facts(volumes, facts);
  EXPECT_EQ(volumes[1].label, "My Stick");
  EXPECT_TRUE(volumes[1].removable);
  // The facts belong to the device, so the second mount of vda1 gets the same label as the first.
  EXPECT_EQ(volumes[3].label, "System");
  EXPECT_FALSE(volumes[3].removable);
  EXPECT_EQ(volumes[4].label, "");
  EXPECT_EQ(volumes[5].label, "");
}

TEST(MountTable, TheSystemTableHasTheRoot) {
  auto volumes = mounts::mounted_volumes();
  ASSERT_TRUE(volumes.has_value()) << volumes.error().message;
  const mounts::MountedVolume* root = mounts::volume_of(*volumes, "/");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->mount_point, "/");
  // Whatever the system says of its devices, reading it fails nothing.
  mounts::apply_device_facts(*volumes, mounts::read_device_facts(*volumes));
}

}  // namespace mounts_test

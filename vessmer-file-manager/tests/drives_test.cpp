// The drives overview from a mount table: one drive per block device or network share, by
// mount point, named by its label or source, pseudo file systems and second mounts left out.
#include "vessmer-file-manager/src/local/drives.hpp"

#include <gtest/gtest.h>

#include "vessmer-file-manager/src/local/local_provider.hpp"

namespace drives_test {

namespace mounts = platform::mounts;

// Checks the drives overview in three stages that share one mount table. fixture_volumes() parses
// the table and lays device facts over it; the first test hands the result to list_drives, and the
// second feeds it to a LocalProvider through its volumes service and reads it back as folder
// entries. The last test lets the provider read the real system. Of the ten lines here seven
// become drives: proc and tmpfs are dropped, and so is /srv/src, a second mount of device 254:1.
constexpr const char* kMountInfo =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "30 22 0:5 / /proc rw,nosuid - proc proc rw\n"
    "31 22 0:25 / /run rw,nosuid shared:5 - tmpfs tmpfs rw,mode=755\n"
    "40 22 0:50 / /mnt/share rw,relatime - nfs4 server:/export rw,vers=4.2\n"
    "41 22 8:17 / /media/ann/STICK rw,nosuid - vfat /dev/sdb1 rw\n"
    "42 22 11:0 / /media/ann/DEMO\\040DISC ro - iso9660 /dev/sr0 ro\n"
    "43 22 254:1 /home/ann/src /srv/src rw - ext4 /dev/vda1 rw\n"
    "44 22 0:60 / /mnt/samba rw - cifs //nas/music rw\n"
    "45 22 254:2 / /data rw - ext4 /dev/vda2 rw\n"
    "46 22 0:61 / /home/ann/remote rw - fuse.sshfs ann@host:/srv rw\n";

// Labels and removability are not in the mount table, so they are applied to the parsed volumes in
// place, matched by device path. /dev/vda2 gets no label on purpose: its drive is then named by
// the mount point alone.
std::vector<mounts::MountedVolume> fixture_volumes() {
  std::vector<mounts::MountedVolume> volumes = mounts::parse_mountinfo(kMountInfo);
  mounts::DeviceFacts facts;
  facts.labels = {{"/dev/vda1", "System"}, {"/dev/sdb1", "STICK"}, {"/dev/sr0", "DEMO"}};
  facts.removable = {"/dev/sdb1"};
  mounts::apply_device_facts(volumes, facts);
  return volumes;
}

TEST(Drives, OnePerDeviceOrShareByMountPoint) {
  // Sorted by mount point, not in table order. The table's \040 is the octal escape for a space,
  // so that mount point reads "/media/ann/DEMO DISC", and the label DEMO follows it in the name.
  const std::vector<drives::DriveRecord> expected = {
      {"/", "/ System", drives::kLocalDrive},
      {"/data", "/data", drives::kLocalDrive},
      {"/home/ann/remote", "/home/ann/remote ann@host:/srv", drives::kNetworkDrive},
      {"/media/ann/DEMO DISC", "/media/ann/DEMO DISC DEMO", drives::kOpticalDrive},
      {"/media/ann/STICK", "/media/ann/STICK STICK", drives::kRemovableDrive},
      {"/mnt/samba", "/mnt/samba //nas/music", drives::kNetworkDrive},
      {"/mnt/share", "/mnt/share server:/export", drives::kNetworkDrive},
  };
  EXPECT_EQ(drives::list_drives(fixture_volumes()), expected);
}

TEST(Drives, TheOverviewListsThemAsFolders) {
  local::LocalServices services;
  services.volumes = [] {
    return platform::OsResult<std::vector<mounts::MountedVolume>>(fixture_volumes());
  };
  local::LocalProvider provider({"local"}, std::move(services));
  const provider::LocationId overview{{"local"}, "::drives"};
  auto listed = provider.list(overview);
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 7u);
  const provider::ProviderEntry& first = listed->front();
  // The id carries the bare mount point while both names carry the label too, so opening a drive
  // never depends on its label.
  EXPECT_EQ(first.id, (provider::EntryId{overview, "/"}));
  EXPECT_EQ(first.display_name, "/ System");
  EXPECT_EQ(first.name, "/ System");
  EXPECT_EQ(first.type_label, "Local drive");
  EXPECT_EQ(first.kind, provider::EntryKind::Directory);
  EXPECT_FALSE(first.size || first.modified || first.permissions || first.hidden);
  // Index 4 is the STICK entry in the sorted list above.
  EXPECT_EQ(listed->at(4).type_label, "Removable drive");

  // A drive is entered as its mount point.
  auto root = provider.open_folder(first.id);
  ASSERT_TRUE(root) << root.error().message;
  EXPECT_EQ(root->id, (provider::LocationId{{"local"}, "/"}));

  local::LocalServices broken;
  // A failing mount table must fail the listing with its own kind of error, not show an empty
  // overview.
  broken.volumes = [] {
    return platform::OsResult<std::vector<mounts::MountedVolume>>(
        platform::fail(platform::OsErrorKind::PermissionDenied, "cannot read the mount table"));
  };
  local::LocalProvider without({"local"}, std::move(broken));
  EXPECT_EQ(without.list(overview).error().kind, provider::ProviderErrorKind::PermissionDenied);
}

TEST(Drives, TheSystemsOwnOverviewNamesMountPoints) {
  local::LocalProvider provider({"local"});
  auto listed = provider.list({{"local"}, "::drives"});
  ASSERT_TRUE(listed) << listed.error().message;
  // The drives of the machine running the test are unknown, so only the shape is checked: an
  // absolute mount point as id, and a name that begins with it.
  for (const provider::ProviderEntry& entry : *listed) {
    EXPECT_TRUE(entry.id.opaque.starts_with('/')) << entry.id.opaque;
    EXPECT_TRUE(entry.name.starts_with(entry.id.opaque)) << entry.name;
  }
}

}  // namespace drives_test

// Mounted volumes, read from /proc/self/mountinfo, with the labels and removable flags udev
// and sysfs publish for their devices: what stands in for drive letters.
#pragma once

#include "platform/src/os_error.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::mounts {

struct MountedVolume {
  std::string mount_point;  // octal escapes (\040 for a space) decoded
  std::string device;       // the mount source, as "/dev/sda1" or "tmpfs"
  std::string fs_type;      // "ext4", "vfat", "fuse.sshfs"
  std::string root;         // the folder of the file system mounted there ("/" usually)
  unsigned major = 0;
  unsigned minor = 0;
  std::string label;       // the file system's label, where the device facts give one
  bool removable = false;  // the device, or the disk holding the partition, is removable
  friend bool operator==(const MountedVolume&, const MountedVolume&) = default;
};

// The mount table in its order; malformed lines are skipped. Labels and removable flags are
// the device facts' (below), read only by those who need them.
[[nodiscard]] std::vector<MountedVolume> parse_mountinfo(std::string_view text);
[[nodiscard]] OsResult<std::vector<MountedVolume>> mounted_volumes();

// "\040" and the other three-digit octal escapes of the mount table, decoded.
[[nodiscard]] std::string decode_octal_escapes(std::string_view text);

// The volume whose mount point is the longest component-wise prefix of an absolute path;
// nothing when the table has none (it always has "/" on a working system).
[[nodiscard]] const MountedVolume* volume_of(const std::vector<MountedVolume>& volumes,
                                             std::string_view absolute_path);

// What the system says of the block devices volumes are mounted from: labels by mount source
// (udev's /dev/disk/by-label) and the sources that lie on a removable device (the removable
// flag of the device, or of the disk holding the partition, in /sys/class/block).
struct DeviceFacts {
  std::map<std::string, std::string> labels;
  std::set<std::string> removable;
};

// Where the system publishes those facts.
struct DeviceFolders {
  std::string devices = "/dev";  // only sources below it are devices
  std::string by_label = "/dev/disk/by-label";
  std::string class_block = "/sys/class/block";
};

// The facts of the volumes' sources that are devices (a device node, or a link to one). Reads
// only what the folders hold; a fact that cannot be read is left out.
[[nodiscard]] DeviceFacts read_device_facts(const std::vector<MountedVolume>& volumes,
                                            const DeviceFolders& folders = {});
// Sets each volume's label and removable flag from the facts of its source.
void apply_device_facts(std::vector<MountedVolume>& volumes, const DeviceFacts& facts);

// "\x20" and the other escapes udev writes into the names of /dev/disk/by-label, decoded.
[[nodiscard]] std::string decode_udev_escapes(std::string_view name);

}  // namespace platform::mounts

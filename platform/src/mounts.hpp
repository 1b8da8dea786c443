// Mounted volumes, read from /proc/self/mountinfo: what stands in for drive letters.
#pragma once

#include "platform/src/os_error.hpp"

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
  friend bool operator==(const MountedVolume&, const MountedVolume&) = default;
};

// The mount table in its order; malformed lines are skipped.
[[nodiscard]] std::vector<MountedVolume> parse_mountinfo(std::string_view text);
[[nodiscard]] OsResult<std::vector<MountedVolume>> mounted_volumes();

// "\040" and the other three-digit octal escapes of the mount table, decoded.
[[nodiscard]] std::string decode_octal_escapes(std::string_view text);

// The volume whose mount point is the longest component-wise prefix of an absolute path;
// nothing when the table has none (it always has "/" on a working system).
[[nodiscard]] const MountedVolume* volume_of(const std::vector<MountedVolume>& volumes,
                                             std::string_view absolute_path);

}  // namespace platform::mounts

/*
 * Turns a mount table into the sorted records of the drives overview. Each volume goes through
 * describe_drive, which picks its kind and name or drops it. list_drives then keeps one record per
 * device and sorts what is left by mount point.
 */
#include "vessmer-file-manager/src/local/drives.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace drives {
namespace {

constexpr std::array<std::string_view, 5> kNetworkTypes = {"nfs", "nfs4", "cifs", "smb3",
                                                           "fuse.sshfs"};
constexpr std::array<std::string_view, 2> kOpticalTypes = {"iso9660", "udf"};

bool one_of(std::string_view value, std::span<const std::string_view> values) {
  return std::ranges::find(values, value) != values.end();
}

}  // namespace

std::optional<DriveRecord> describe_drive(const platform::mounts::MountedVolume& volume) {
  std::string_view kind;
  std::string label = volume.label;
  // Tested before the device path: a network source such as server:/export does not start with
  // /dev/ and would be dropped by the next branch.
  if (one_of(volume.fs_type, kNetworkTypes)) {
    kind = kNetworkDrive;
    label = volume.device;
  } else if (!volume.device.starts_with("/dev/")) {
    return std::nullopt;
  } else if (one_of(volume.fs_type, kOpticalTypes)) {
    kind = kOpticalDrive;
  } else if (volume.removable) {
    kind = kRemovableDrive;
  } else {
    kind = kLocalDrive;
  }
  std::string name = provider::display_text(volume.mount_point);
  if (!label.empty()) name += " " + provider::display_text(label);
  return DriveRecord{volume.mount_point, std::move(name), kind};
}

std::vector<DriveRecord> list_drives(const std::vector<platform::mounts::MountedVolume>& volumes) {
  std::vector<DriveRecord> records;
  std::set<std::string_view> devices;
  for (const platform::mounts::MountedVolume& volume : volumes) {
    auto record = describe_drive(volume);
    // A dropped mount does not claim its device. Table order decides, since sorting comes later:
    // with one device at /mnt/b and then at /mnt/a, /mnt/b is listed.
    if (!record || !devices.insert(volume.device).second) continue;
    records.push_back(std::move(*record));
  }
  std::ranges::stable_sort(records, {}, &DriveRecord::root);
  return records;
}

}  // namespace drives

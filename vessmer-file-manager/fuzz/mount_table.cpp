// The mount table the drives overview lists. Any bytes give volumes; their overview names each
// device or share once, by mount point in order, each from a device or a network file system,
// its name one line of UTF-8 that begins with the mount point as shown. Label names decoded
// from udev's escapes never grow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/local/drives.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  namespace mounts = platform::mounts;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::expect(mounts::decode_udev_escapes(bytes).size() <= bytes.size(), "decoding never grows");

  std::vector<mounts::MountedVolume> volumes = mounts::parse_mountinfo(bytes);
  mounts::DeviceFacts facts;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    facts.labels[volumes[i].device] = mounts::decode_udev_escapes(volumes[i].root);
    if (i % 2 == 1) facts.removable.insert(volumes[i].device);
  }
  mounts::apply_device_facts(volumes, facts);

  const std::vector<drives::DriveRecord> records = drives::list_drives(volumes);
  fuzz::expect(std::ranges::is_sorted(records, {}, &drives::DriveRecord::root), "by mount point");
  for (const drives::DriveRecord& record : records) {
    const auto volume = std::ranges::find_if(volumes, [&](const mounts::MountedVolume& v) {
      return v.mount_point == record.root && drives::describe_drive(v).has_value();
    });
    fuzz::expect(volume != volumes.end(), "a drive is a mount of a device or a share");
    fuzz::expect(platform::utf8::valid(record.name), "a drive's name is UTF-8");
    fuzz::expect(std::ranges::none_of(record.name, [](char c) { return c == '\n' || c == '\0'; }),
                 "a drive's name is one line");
    fuzz::expect(record.name.starts_with(provider::display_text(record.root)),
                 "a drive's name begins with its mount point");
    fuzz::expect(
        record.kind_text == drives::kLocalDrive || record.kind_text == drives::kRemovableDrive ||
            record.kind_text == drives::kNetworkDrive || record.kind_text == drives::kOpticalDrive,
        "one of the four kinds");
  }
  std::set<std::string> devices;
  for (const mounts::MountedVolume& volume : volumes)
    if (drives::describe_drive(volume)) devices.insert(volume.device);
  fuzz::expect(devices.size() == records.size(), "each device or share once");
  return 0;
}

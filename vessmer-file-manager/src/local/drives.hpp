// The drives overview ("This PC"): on this system the mounted volumes, one per mount of a
// block device or of a network file system, by mount point. Nothing is kept: every listing of
// the overview describes the volumes afresh.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/mounts.hpp"

namespace drives {

inline constexpr std::string_view kLocalDrive = "Local drive";
inline constexpr std::string_view kRemovableDrive = "Removable drive";
inline constexpr std::string_view kNetworkDrive = "Network drive";
inline constexpr std::string_view kOpticalDrive = "Optical drive";

struct DriveRecord {
  std::string root;  // the mount point's bytes
  std::string name;  // the mount point, then a space and the label where there is one
  std::string_view kind_text;
  friend bool operator==(const DriveRecord&, const DriveRecord&) = default;
};

// A network file system: its record names its source; a mount of a block device: its label
// and removable flag decide; anything else (proc, tmpfs, overlay, …) is no drive.
[[nodiscard]] std::optional<DriveRecord> describe_drive(const platform::mounts::MountedVolume&);

// The drives of a mount table, by mount point; a device mounted more than once (a bind mount,
// a second subvolume) is listed at its first mount only.
[[nodiscard]] std::vector<DriveRecord> list_drives(
    const std::vector<platform::mounts::MountedVolume>& volumes);

}  // namespace drives

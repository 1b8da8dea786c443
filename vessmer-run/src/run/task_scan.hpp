// Questions about the processes running on this computer, answered from /proc.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace run {

// Whether a live process of this user runs under the image name: the file name of its
// executable or of its argv[0] equals it, ASCII case folded. (The kernel's short name is cut at
// 15 bytes, so it is not used.) A scan that cannot be made answers false.
[[nodiscard]] bool image_running(std::string_view image);

// Whether a process other than the leader, and not a zombie, is still in the group.
[[nodiscard]] bool group_has_live_members(pid_t group, pid_t leader);

}  // namespace run

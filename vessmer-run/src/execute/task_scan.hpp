// Questions about the processes running on this computer, answered from /proc.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace run {

// The fields of /proc/<pid>/stat that the scan reads. The command name before them is set by
// the process itself (prctl, its own argv[0]) and may hold any byte, spaces and ')' included,
// so the fields are found after the last ')'. A line that cannot be read gives '?' and -1.
struct StatFields {
  char state = '?';
  long group = -1;
};
[[nodiscard]] StatFields parse_stat(std::string_view text);

// The file name of argv[0] in /proc/<pid>/cmdline bytes (arguments separated by NUL bytes).
[[nodiscard]] std::string_view command_image(std::string_view cmdline);

// Whether a live process of this user runs under the image name: the file name of its
// executable or of its argv[0] equals it, ASCII case folded. (The kernel's short name is cut at
// 15 bytes, so it is not used.) A scan that cannot be made answers false.
[[nodiscard]] bool image_running(std::string_view image);

// Whether a process other than the leader, and not a zombie, is still in the group.
[[nodiscard]] bool group_has_live_members(pid_t group, pid_t leader);

}  // namespace run

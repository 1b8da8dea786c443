// The deploy folder an Amiga emulator mounts as a volume: the executable is copied in, and
// deploy.txt tells the Amiga-side varadad which command to run. The folder is shared with the
// emulated machine, so nothing here writes through a link found in it: every file is made
// under a fresh name and renamed into place, and varadad never sees half a file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace deploy {

// The command followed by one line feed; at most 118 bytes of one non-empty line.
[[nodiscard]] std::expected<std::string, std::string> deploy_line(std::string_view command);

// Copies the executable to the destination unless both are the same file (device and inode).
// "cannot copy <executable> to <destination>: <error>".
[[nodiscard]] std::expected<void, std::string> copy_executable(
    const std::filesystem::path& executable, const std::filesystem::path& destination);

// Writes the line to deploy.txt.tmp (made afresh) and renames it over deploy.txt.
[[nodiscard]] std::expected<void, std::string> publish_deploy_file(
    const std::filesystem::path& folder, std::string_view line);

}  // namespace deploy

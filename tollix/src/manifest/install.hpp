// Installing one pinned tool: downloading its archives with curl, proving every file against
// its pinned SHA-256, unpacking, building from source where the plan says so, and putting the
// assembled tree in place so that a reader of the install folder sees the old tree or the new
// one, never a mixture, whatever moment the process is killed at.
//
// All work happens in a staging folder beside the install folder, named after the tool and the
// process. The tree is complete, its marker (the digests installed into it) written and synced
// last, before a single rename puts it in place, or, over an existing folder, before the merged
// tree is exchanged with the old one in one step.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/environment.hpp"
#include "tollix/src/manifest/mirrors.hpp"
#include "tollix/src/manifest/tool_pin.hpp"

namespace manifest {

// (byte count, phase), called by the installer on its own thread.
using ProgressReport = std::function<void(std::uint64_t, InstallPhase)>;
using InstallStep = std::expected<void, InstallError>;
using InstallResult = std::expected<std::filesystem::path, InstallError>;

// Unpacks an archive of the kind into an existing folder.
using Unpacker = std::function<InstallStep(ArchiveKind, const std::filesystem::path& archive,
                                           const std::filesystem::path& destination)>;

// Where an install looks things up: the programs (curl, the compiler, make) on the
// environment's PATH, the maker's mirror and its list. Tests point these at loopback servers.
struct InstallSources {
  platform::Environment environment = platform::Environment::current();
  // "https://host" of the maker's download server, without a trailing "/".
  std::string mirror_base;
  std::vector<MirrorArchive> mirror_list;
  Unpacker unpack;
  // curl's own limits, the only time limits of a download.
  int connect_timeout_seconds = 20;
  int max_time_seconds = 900;
  std::chrono::milliseconds poll_interval{200};
  // Called at each boundary between the steps of an install ("staged", "downloaded",
  // "verified", "unpacked", "built", "assembled", "merged", "marked", "placed"); tests stop
  // the process there.
  std::function<void(std::string_view)> at_step;
};
// The workbench's own: this process's environment, the maker's mirror and the list built in.
[[nodiscard]] InstallSources default_install_sources();

// Installs the pin into its install folder inside `tools_folder` and answers the installed
// program's path. A pin already installed there (its folder's marker names its digest and its
// member exists) answers at once without downloading anything.
[[nodiscard]] InstallResult install_tool(const ToolPin& pin,
                                         const std::filesystem::path& tools_folder,
                                         const ProgressReport& progress);
// The same with the given sources.
[[nodiscard]] InstallResult install_tool_from(const ToolPin& pin,
                                              const std::filesystem::path& tools_folder,
                                              const ProgressReport& progress,
                                              const InstallSources& sources);

// A download may pass its pinned size by this factor and slack, so a vendor's newer file
// behind a moving address still arrives to be told apart by its digest, while a server that
// sends without end is cut off.
inline constexpr std::uint64_t kDownloadFactor = 2;
inline constexpr std::uint64_t kDownloadSlack = std::uint64_t{16} << 20;
// No pinned archive comes near this.
inline constexpr std::uint64_t kDownloadCeiling = std::uint64_t{4} << 30;

// The most bytes a download pinned at `pinned_bytes` may hold: kDownloadFactor times it plus
// kDownloadSlack, at most kDownloadCeiling.
[[nodiscard]] std::uint64_t download_limit(std::uint64_t pinned_bytes);

// Downloads the address into the file with curl, reporting `Downloading` with `base` plus the
// file's size as it grows; curl's complaint, trimmed, when it fails. The file never grows past
// `download_limit(pinned_bytes)`, however the server sends it; a download cut off there fails.
[[nodiscard]] std::expected<void, std::string> curl_download(
    std::string_view url, const std::filesystem::path& file, std::uint64_t base,
    std::uint64_t pinned_bytes, const ProgressReport& progress, const InstallSources& sources);

// Two lower-case hexadecimal digits per byte.
[[nodiscard]] std::string hex_digest(std::span<const unsigned char> bytes);
// Hashes the file in 64 KiB reads and compares the digest with the pinned one.
[[nodiscard]] InstallStep verify_sha256(const std::filesystem::path& file,
                                        std::string_view expected, bool pinned_release);

// Copies a file or a whole folder over the destination, replacing what is there.
[[nodiscard]] InstallStep copy_into(const std::filesystem::path& source,
                                    const std::filesystem::path& destination);

// Staging folders in the tools folder left by installs whose process no longer runs.
void remove_dead_staging(const std::filesystem::path& tools_folder);

}  // namespace manifest

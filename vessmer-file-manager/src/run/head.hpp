// The first bytes of a host file, read to tell what kind it is.
#pragma once

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/src/os_error.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace run {

// Enough to classify a file: what Run and Run on Machine read, and what every read of a File
// Manager that owns its settings file reads (it has no editor to open text in).
inline constexpr std::size_t kKindHeadBytes = 4;
// What opening a file in the workbench's pane reads, for the plain-text test.
inline constexpr std::size_t kTextHeadBytes = 8192;

// At most `limit` bytes from the start of the file; a shorter file gives fewer, never an error.
// The open never waits and only a regular file (links followed) is read, so a FIFO or a device
// under a listed name cannot hang the job. Errors read after "Could not read NAME: ".
[[nodiscard]] platform::OsResult<std::string> read_head(const std::filesystem::path& path,
                                                        std::size_t limit);

// The run actions' blocking work: the path handed back with its head, or the failure as kind
// Other with the system's text.
[[nodiscard]] provider::ProviderResult<std::pair<std::string, std::string>> read_head_work(
    std::string path, std::uint64_t limit);

}  // namespace run

// The first bytes of a host file that decide how it is run or sent to a machine.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/src/os_error.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace run {

// At most `limit` bytes from the start of the regular file at `path`.
[[nodiscard]] platform::OsResult<std::string> read_head_bytes(const std::string& path,
                                                              std::uint64_t limit);

// The path handed back with the head, or the failure as kind Other with the system's text.
[[nodiscard]] provider::ProviderResult<std::pair<std::string, std::string>> read_head_work(
    std::string path, std::uint64_t limit);

}  // namespace run

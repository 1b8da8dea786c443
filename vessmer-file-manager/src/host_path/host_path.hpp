// Host paths inside identities. On this system a host path is a string of bytes that holds no
// NUL: any other byte string names a file, whatever its encoding, so a folder holding Latin-1
// or PETSCII names lists whole and its names' bytes serve every operation; they are shown with
// replacement characters where they are not UTF-8 (provider::display_text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/src/os_error.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace host_path {

// The host path an identity's bytes stand for; bytes holding a NUL are refused (InvalidInput,
// "Path contains a NUL: {}").
[[nodiscard]] provider::ProviderResult<std::filesystem::path> to_path(std::string_view bytes);
// The bytes of a host path for an identity; refused as to_path refuses.
[[nodiscard]] provider::ProviderResult<std::string> to_string(const std::filesystem::path& path);

// Exactly buffer.size() bytes of the open file from `offset`, by positional reads (the file's
// own position is neither used nor moved). An interrupted read is repeated; the end of the
// file before the buffer is full fails with UnexpectedEnd; other errors come unchanged.
[[nodiscard]] platform::OsResult<void> read_exact_at(int fd, std::span<char> buffer,
                                                     std::uint64_t offset);

}  // namespace host_path

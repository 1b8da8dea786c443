// Host paths inside identities. On this system a host path is a string of bytes that holds no
// NUL: any other byte string names a file, whatever its encoding, so a folder holding Latin-1
// or PETSCII names lists whole and its names' bytes serve every operation; they are shown with
// replacement characters where they are not UTF-8 (provider::display_text).
#pragma once

#include <cstddef>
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
// The same host path as the system's calls take it, without building a path on the way: what
// every operation on one file asks for.
[[nodiscard]] provider::ProviderResult<std::string> to_native(std::string_view bytes);
// The bytes of a host path for an identity; refused as to_path refuses.
[[nodiscard]] provider::ProviderResult<std::string> to_string(const std::filesystem::path& path);

// Exactly buffer.size() bytes of the open file from `offset`, by positional reads (the file's
// own position is neither used nor moved). An interrupted read is repeated; the end of the
// file before the buffer is full fails with UnexpectedEnd; other errors come unchanged.
[[nodiscard]] platform::OsResult<void> read_exact_at(int fd, std::span<char> buffer,
                                                     std::uint64_t offset);

// One positional read: the count of bytes read into `buffer`, 0 at the end of the file, or -1
// with errno set. ::pread in read_exact_at above; a stand-in shows what the system rarely does
// (an interrupted read, a short one).
using PositionalRead = std::int64_t (*)(int fd, char* buffer, std::size_t size,
                                        std::uint64_t offset);
[[nodiscard]] platform::OsResult<void> read_exact_at(int fd, std::span<char> buffer,
                                                     std::uint64_t offset, PositionalRead read);

}  // namespace host_path

// Bytes moved from one open file to another inside the kernel, from each file's position on,
// without passing through a buffer of ours.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>

namespace platform {

// Up to `limit` bytes from `from` to `to` (copy_file_range), both positions advanced; 0 at the
// end of `from`. None when the system cannot copy between these two files (another file
// system, a kind of file it does not copy): nothing was moved, and read and write take over
// where the positions stand. An interrupted call is retried; another failure is its errno.
[[nodiscard]] std::optional<std::expected<std::size_t, int>> copy_in_kernel(int from, int to,
                                                                            std::size_t limit);

}  // namespace platform

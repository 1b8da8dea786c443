// The hex viewer's read of a file: at most its first 16 MiB, and whether that is all of it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace router {
class ProviderRouter;
}  // namespace router

namespace hex {

inline constexpr std::size_t kHexLimit = 16 * 1024 * 1024;

struct HexHead {
  std::string bytes;      // at most kHexLimit
  bool complete = false;  // the bytes are the whole file
};

// Reads at most one byte past the limit to learn whether the file is longer, keeping the
// first kHexLimit; the reader is released. A failed read: "Could not read the file: {text}".
[[nodiscard]] provider::ProviderResult<HexHead> read_file_head(
    std::unique_ptr<provider::Reader> reader, std::size_t limit = kHexLimit);

// Opens the entry through the router and reads its head.
[[nodiscard]] provider::ProviderResult<HexHead> load_work(
    provider::EntryId entry, std::shared_ptr<router::ProviderRouter> router);

}  // namespace hex

/*
 * Opens an entry and gathers its first bytes in a growing buffer; a refused open passes on its own
 * error, while a failed read is reworded.
 */
#include "vessmer-file-manager/src/hex/hex_load.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "vessmer-file-manager/src/router.hpp"

namespace hex {

provider::ProviderResult<HexHead> read_file_head(std::unique_ptr<provider::Reader> reader,
                                                 std::size_t limit) {
  HexHead head;
  std::string& bytes = head.bytes;
  const std::size_t cap = limit + 1;
  std::size_t have = 0;
  while (have < cap) {
    // Grows only when full, so short reads fill the room left and the span is never empty: a 0
    // from read then means the end.
    if (have == bytes.size())
      bytes.resize(std::min(cap, std::max<std::size_t>(64 * 1024, have * 2)));
    auto got = reader->read(std::span(bytes.data() + have, bytes.size() - have));
    if (!got) {
      return provider::refuse(provider::ProviderErrorKind::Other,
                              "Could not read the file: " + got.error().message);
    }
    if (*got == 0) break;
    have += *got;
  }
  reader.reset();
  // With a limit of 16, a 17-byte file reaches 17, is incomplete and is cut to 16; a 16-byte one
  // is complete.
  head.complete = have <= limit;
  bytes.resize(std::min(have, limit));
  return head;
}

provider::ProviderResult<HexHead> load_work(provider::EntryId entry,
                                            std::shared_ptr<router::ProviderRouter> router) {
  auto reader = router->open_read(entry);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return read_file_head(std::move(*reader));
}

}  // namespace hex

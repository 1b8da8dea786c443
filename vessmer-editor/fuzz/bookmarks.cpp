// The bookmark store as the workbench reads it back: the strict JSON reader, then the records,
// which either read as a whole or not at all. What reads is written and read again to the same
// store, and gives the sidebar's rows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/bookmarks/store_json.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace bookmarks;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = read_store(text);
  if (!read) return 0;
  for (const Bookmark& b : read->entries) {
    fuzz::expect(b.id <= read->next_id, "no id is past the counter, so none is handed out again");
  }
  auto again = read_store(write_store(*read));
  fuzz::expect(again && *again == *read, "the written store reads back to itself");

  // The project root and root 1 are open; any other root is gone.
  const RootLookup lookup = [](std::uint64_t root) -> std::optional<Path> {
    if (root == kProjectRoot) return Path("/home/user/project");
    if (root == 1) return Path("/mnt/disk");
    return std::nullopt;
  };
  fuzz::expect(list_rows(*read, lookup).size() == read->entries.size(), "one row per bookmark");
  return 0;
}

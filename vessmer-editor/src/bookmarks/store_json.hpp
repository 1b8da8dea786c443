// The bookmark store as JSON: the form the workbench keeps inside its per-project record.
// Paths are written as {"Utf8": text}, or {"Wide": [UTF-16 units]} when they are not valid
// UTF-8, so every file name survives byte for byte. Kept apart from store.hpp so that users of
// the store do not pay for the JSON library.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vessmer-editor/src/bookmarks/store.hpp"

namespace bookmarks {

[[nodiscard]] nlohmann::ordered_json path_to_json(const Path& path);
// Exactly the two one-key forms; a bare string is refused.
[[nodiscard]] std::expected<Path, std::string> path_from_json(const nlohmann::ordered_json& value);

[[nodiscard]] nlohmann::ordered_json to_json(const StoredList& store);
// Fails as a whole on any fault; a relative path is checked and normalised, and `next_id` is
// raised to the largest id read.
[[nodiscard]] std::expected<StoredList, std::string> from_json(const nlohmann::ordered_json& value);

// The store as its own pretty-printed document, and back through the strict reader.
[[nodiscard]] std::string write_store(const StoredList& store);
[[nodiscard]] std::expected<StoredList, std::string> read_store(std::string_view text);

}  // namespace bookmarks

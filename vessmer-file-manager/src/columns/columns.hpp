// The listing's columns and the text of every cell: sizes, times, permission bits and kinds,
// and the two ways a text is shortened to a budget of characters (Unicode scalar values).
// Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace columns {

// Column kinds, the number the resize and visibility messages carry.
enum class Column : std::uint8_t { Name = 0, Size = 1, Modified = 2, Permissions = 3, Type = 4 };
inline constexpr std::size_t kColumnCount = 5;
inline constexpr std::array<std::string_view, kColumnCount> kTitles = {"Name", "Size", "Modified",
                                                                       "Permissions", "Type"};

// The text itself when it has at most `budget` characters; else its first budget − 1 and "…".
std::string truncate_end(std::string_view text, std::uint64_t budget);
// The text itself when it fits; else its start, "…" and its end, the start one longer when the
// two cannot be equal; a budget of 1 or 2 gives "…" alone.
std::string truncate_middle(std::string_view text, std::uint64_t budget);

// "—" without a size; bytes as "{n} B" when exact or below 1024, else one decimal of KiB to TiB.
std::string size_cell_text(std::optional<std::uint64_t> size, bool exact);
// Local "YYYY-MM-DD HH:MM"; "—" without a time or when the local conversion fails.
std::string modified_cell_text(std::optional<provider::Clock::time_point> modified);
// "rwxr-xr-x" with the set-id and sticky letters; "—" without a mode.
std::string permissions_cell_text(std::optional<std::uint32_t> mode);
// The provider's own type text, else the word for the entry's kind.
std::string_view kind_word(provider::EntryKind kind);
std::string type_cell_text(const provider::ProviderEntry& entry);

// The text of one cell of the entry's row.
std::string cell_text(const provider::ProviderEntry& entry, Column column, bool exact_size);

// The name as drawn: every control character (U+0000 to U+001F, U+007F) as its picture from
// the U+2400 block, so a row keeps one line. One character for one, so budgets still hold.
std::string control_pictures(std::string_view text);

}  // namespace columns

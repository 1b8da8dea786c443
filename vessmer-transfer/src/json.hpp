// The field extractor the C64 Ultimate's replies are read with. The replies are small JSON
// objects, searched as text rather than parsed: the rules below (first matches, escapes) are
// those the device's answers are known to satisfy, and nothing beyond them is promised.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// The value of `"key": "…"`: the first occurrence of the quoted key followed by a colon
// decides; its value must start with a quote and runs verbatim (escapes not read) to the next
// quote.
[[nodiscard]] std::optional<std::string_view> string_field(std::string_view text,
                                                           std::string_view key);

// The strings of `"key": [ … ]`, from the first occurrence of the quoted key only. The list
// ends at the first "]"; strings in it read \n and \t, and a backslash keeps any other
// character. No string in the list gives an empty list, no such list gives nothing.
[[nodiscard]] std::optional<std::vector<std::string>> string_list_field(std::string_view text,
                                                                        std::string_view key);

}  // namespace json

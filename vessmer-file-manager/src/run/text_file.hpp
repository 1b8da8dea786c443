// Two tests the run actions make before they treat a host file as text: one on its name, one
// on its first bytes. Neither touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace run {

// The extension of the name's final component (the text after its last full stop; a
// component whose only full stop is its first character has none), ASCII letters lower-cased
// and other bytes kept. Nothing when there is none or it is not UTF-8; a name ending in a full
// stop has an empty one.
[[nodiscard]] std::optional<std::string> lower_extension(std::string_view name);

// The name's extension (after the last full stop of its final component; a leading full stop
// starts no extension) is one of the known binary ones, ASCII letters compared without case.
[[nodiscard]] bool has_binary_extension(std::string_view name);

// No control byte but tab, line feed and carriage return, and UTF-8 throughout, a sequence cut
// short by the end of the bytes allowed (they are only the head of a file).
[[nodiscard]] bool is_plain_text(std::string_view head);

}  // namespace run

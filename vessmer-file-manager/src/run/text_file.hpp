// Two tests the run actions make before they treat a host file as text: one on its name, one
// on its first bytes. Neither touches the file system.
#pragma once

#include <string_view>

namespace run {

// The name's extension (after the last full stop of its final component; a leading full stop
// starts no extension) is one of the known binary ones, ASCII letters compared without case.
[[nodiscard]] bool has_binary_extension(std::string_view name);

// No control byte but tab, line feed and carriage return, and UTF-8 throughout, a sequence cut
// short by the end of the bytes allowed (they are only the head of a file).
[[nodiscard]] bool is_plain_text(std::string_view head);

}  // namespace run

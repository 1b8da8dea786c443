// What a file's bytes are: binary or text, and whether a text is already its own decoded form.
#pragma once

#include <cstdint>
#include <string_view>

namespace editor_io {

// At least 1% control bytes (0-8, 11, 12, 14-31, 127), or any zero byte. Empty is text.
[[nodiscard]] bool looks_binary(std::string_view content);

// What a file's bytes are, from one pass over them on this thread: binary as `looks_binary`
// says, text that is its own decoded form (UTF-8 with line feeds only, which
// `vessmer_text::codec::decode_owned_text` keeps as it is), or text to decode.
enum class ContentKind : std::uint8_t { Binary, PlainText, Text };
[[nodiscard]] ContentKind content_kind(std::string_view content);

}  // namespace editor_io

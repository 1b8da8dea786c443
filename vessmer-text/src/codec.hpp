// Bytes of a file to document text and back, byte for byte: UTF-8 when the bytes are
// valid UTF-8, else Latin-1; every CR LF and lone CR becomes LF and the record says what
// each break was, so encoding writes the file's own forms back.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vessmer-text/src/metadata.hpp"
#include "vessmer-text/src/text_error.hpp"

namespace vessmer_text {

class Rope;

// Valid UTF-8 free of U+000D and the record of the file it came from.
struct DecodedText {
  std::string text;
  TextMetadata metadata;
  friend bool operator==(const DecodedText&, const DecodedText&) = default;
};

namespace codec {

// File bytes (any sequence) to text. Never fails: bytes that are not UTF-8 are Latin-1.
DecodedText decode_text(std::string_view bytes);
// The same for bytes the caller gives up: UTF-8 with LF breaks only (the usual file) becomes
// the text without being copied.
DecodedText decode_owned_text(std::string bytes);

// Text to the bytes of its file.
std::expected<std::string, FormatError> encode_text(std::string_view text,
                                                    const TextMetadata& metadata);
// The same, reading the text chunk by chunk out of a rope.
std::expected<std::string, FormatError> encode_rope(const Rope& text, const TextMetadata& metadata);

// Whether the text holds U+000D (byte by byte below 16 bytes, a byte search above).
bool has_carriage_return(std::string_view text);

}  // namespace codec
}  // namespace vessmer_text

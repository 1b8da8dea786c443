// A file's bytes as the editor loads them, and the save that writes them back: decoding never
// fails, the text holds no CR and is UTF-8, and encoding with the record the decoder made gives
// the very bytes of the file, from a string or from a rope.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-text/src/codec.hpp"
#include "vessmer-text/src/rope.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace vessmer_text;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const DecodedText decoded = codec::decode_text(bytes);
  // The loader's form, which skips the copy for plain UTF-8, decodes alike.
  fuzz::expect(codec::decode_owned_text(std::string(bytes)) == decoded,
               "the loader's decoding gives the same text and record");
  fuzz::expect(!codec::has_carriage_return(decoded.text) && platform::utf8::valid(decoded.text),
               "the text is UTF-8 without CR");

  const auto encoded = codec::encode_text(decoded.text, decoded.metadata);
  fuzz::expect(encoded && *encoded == bytes, "encoding gives back the file's bytes");
  const auto from_rope = codec::encode_rope(Rope::from_utf8(decoded.text), decoded.metadata);
  fuzz::expect(from_rope && *from_rope == bytes, "encoding a rope gives back the file's bytes");
  return 0;
}

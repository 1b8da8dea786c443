// A file's bytes as the editor and Search in Files tell them apart: the one-pass kind agrees
// with the binary test, with a count of the control bytes one by one, and with what decoding
// keeps, wherever the bytes fall in the scan's blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-editor/src/io/content.hpp"
#include "vessmer-text/src/codec.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t controls = 0;
  bool zero = false;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    zero = zero || b == 0;
    controls += (b <= 8 || b == 11 || b == 12 || (b >= 14 && b <= 31) || b == 127) ? 1 : 0;
  }
  const bool binary = zero || (controls != 0 && controls * 100 >= size);
  fuzz::expect(editor_io::looks_binary(bytes) == binary, "the binary test counts every byte");
  const editor_io::ContentKind kind = editor_io::content_kind(bytes);
  fuzz::expect((kind == editor_io::ContentKind::Binary) == binary,
               "the kind says binary exactly when the binary test does");
  if (!binary) {
    const bool kept = vessmer_text::codec::decode_owned_text(std::string(bytes)).text == bytes;
    fuzz::expect(kept == (kind == editor_io::ContentKind::PlainText),
                 "plain text is exactly the text decoding keeps as it is");
  }
  return 0;
}

// A device reply searched for its fields: the first byte picks the key ("version", "errors"
// or a key made of the next bytes), the rest is the reply's text. The reply and what the
// fields hold are also made fit to show, as a status line shows them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-transfer/src/json.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"

namespace {

void shown_on_one_line(std::string_view text) {
  const std::string shown = unicode_text::one_line(text);
  fuzz::expect(unicode_text::is_utf8(shown), "a shown text is UTF-8");
  for (std::size_t at = 0; at < shown.size();) {
    const unicode_text::Decoded d = unicode_text::decode(shown, at);
    fuzz::expect(d.c >= 0x20 && (d.c < 0x7F || d.c > 0x9F) && d.c != 0x2028 && d.c != 0x2029,
                 "a shown text holds no control character and no line break");
    at += d.length;
  }
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view key = data[0] % 3 == 0 ? "version" : data[0] % 3 == 1 ? "errors" : "";
  if (key.empty()) {
    const std::size_t length = std::min<std::size_t>(data[0] / 3 % 8, text.size());
    key = text.substr(0, length);
    text.remove_prefix(length);
  }
  if (const auto value = json::string_field(text, key)) {
    fuzz::expect(
        value->data() >= text.data() && value->data() + value->size() <= text.data() + text.size(),
        "a field's value is a piece of the text");
    fuzz::expect(value->find('"') == std::string_view::npos, "a value ends at the first quote");
    shown_on_one_line(*value);
  }
  if (const auto list = json::string_list_field(text, key)) {
    std::size_t total = 0;
    for (const std::string& item : *list) {
      total += item.size();
      shown_on_one_line(item);
    }
    fuzz::expect(total <= text.size(), "the strings come from the list's own text");
  }
  shown_on_one_line(text);
  return 0;
}

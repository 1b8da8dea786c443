// The hosted tool manifest as the manifest check reads it, after its signature: any bytes
// either read as a whole or fail with one position inside the text, the same way every time.
// A read manifest has one pin per element of its pins array, and reads the same with white
// space after it but not with any other byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "tollix/src/manifest/manifest_records.hpp"

namespace {

void check_error(std::string_view text, const zqm::json::Error& error) {
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  fuzz::expect(error.line >= 1 && error.line <= lines, "an error's line lies in the text");
  fuzz::expect(!error.message.empty(), "an error has a message");
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = manifest::read_manifest(text);
  const auto again = manifest::read_manifest(text);
  fuzz::expect(read == again, "the reader keeps no state");
  if (!read) {
    check_error(text, read.error());
    return 0;
  }

  const auto document = zqm::json::parse(text);
  fuzz::expect(document.has_value(), "a read manifest is JSON");
  const zqm::json::Node& root = document->root;
  const zqm::json::Node* pins = nullptr;
  if (root.kind == zqm::json::Node::Kind::Array) {
    pins = &root.items[3];
  } else {
    // The last of a repeated key would have been refused, so the one "pins" member is it.
    for (std::size_t i = 0; i < root.keys.size(); ++i)
      if (root.keys[i].text == "pins") pins = &root.items[i];
  }
  fuzz::expect(pins != nullptr && pins->items.size() == read->pins.size(),
               "one pin per element of the pins array");

  const std::string spaced = std::string(text) + " \t\r\n";
  fuzz::expect(manifest::read_manifest(spaced) == read, "white space after the value is nothing");
  const auto trailed = manifest::read_manifest(std::string(text) + "x");
  fuzz::expect(!trailed && trailed.error().message == "trailing characters",
               "any other byte after the value is refused");
  return 0;
}

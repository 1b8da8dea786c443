// Stored files arrive from outside (a project file comes with every git clone): any bytes
// either parse or fail with a position inside the text, and what parses writes out in a form
// that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace {

void check_error(std::string_view text, const zqm::json::Error& error) {
  fuzz::expect(error.line >= 1, "lines count from 1");
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  fuzz::expect(error.line <= lines, "an error's line lies in the text");
  fuzz::expect(!error.text().empty(), "an error has a text");
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto refused = zqm::json::parse(text, zqm::json::RepeatedKeys::Refuse);
  const auto kept = zqm::json::parse(text);
  if (!kept) {
    check_error(text, kept.error());
    fuzz::expect(!refused, "refusing repeated keys accepts no more than keeping them");
    return 0;
  }
  if (!refused) check_error(text, refused.error());
  const std::string written = zqm::json::write_pretty(zqm::json::Reader::general(kept->root));
  const auto again = zqm::json::parse(written, zqm::json::RepeatedKeys::Refuse);
  fuzz::expect(again.has_value(), "the writer's text parses, without repeated keys");
  if (again) {
    fuzz::expect(zqm::json::write_pretty(zqm::json::Reader::general(again->root)) == written,
                 "written text reads back to itself");
  }
  return 0;
}

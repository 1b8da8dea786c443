// What ping prints, read for the connection test's result. The first byte says whether ping
// exited with success; the rest is its standard output, then a NUL and its standard error. A
// reply is exactly a successful run that printed "ttl="; otherwise the reason is "no reply" or
// one trimmed, non-empty line that came from one of the two streams.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/machines/connection_test.hpp"
#include "zqm-core/src/unicode.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool success = (data[0] & 1) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.find('\0');
  const std::string_view output = rest.substr(0, split);
  const std::string_view error =
      split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
  const machines::ConnectionTestResult result = machines::ping_result(success, output, error);
  const bool reply = success && output.find("ttl=") != std::string_view::npos;
  if (const auto* answered = std::get_if<machines::connection_result::Answered>(&result)) {
    fuzz::expect(reply, "a reply only from a successful run that printed a ttl");
    fuzz::expect(answered->text == "a ping reply", "a reply says so");
    return 0;
  }
  fuzz::expect(!reply, "a successful run that printed a ttl is a reply");
  const auto* no_answer = std::get_if<machines::connection_result::NoAnswer>(&result);
  fuzz::expect(no_answer != nullptr, "anything else is no answer");
  const std::string& text = no_answer->text;
  fuzz::expect(platform::utf8::valid(text), "the reason is text");
  if (text == "no reply") return 0;
  fuzz::expect(!text.empty(), "no empty reason");
  fuzz::expect(text.find('\n') == std::string::npos, "one line");
  fuzz::expect(zqm::unicode::trim(text) == text, "trimmed");
  const std::string out = platform::utf8::lossy(output);
  const std::string err = platform::utf8::lossy(error);
  fuzz::expect(out.find(text) != std::string::npos || err.find(text) != std::string::npos,
               "a line of what ping printed");
  return 0;
}
